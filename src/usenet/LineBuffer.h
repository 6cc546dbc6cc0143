#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Cuts the text of a news transfer into lines, however the pieces that arrive split them:
// in the middle of a line, between CR and LF, inside a UTF-8 sequence, or exactly at a
// line end. A line ends at LF; a CR right before it is dropped, so CR LF (what servers
// send) and a bare LF both end a line. Text after the last line end waits for the next
// piece; a transfer that ends without one leaves it unread, since a line a server did not
// finish may be cut short anywhere (a group name missing its end is another group).
//
// Each line is decoded on its own, UTF-8 when valid and else byte for byte, so a piece
// that splits a character never garbles it.
//
// Linear in the bytes fed, however small the pieces and however long the lines: the
// search for a line end resumes where the last one stopped. A line longer than
// kMaxLineBytes is dropped whole and its bytes are not kept while it lasts, so a server
// that never ends a line cannot fill the memory.
class LineBuffer
{
public:
    static constexpr qsizetype kMaxLineBytes = 1 << 20;

    // Forgets everything, for a new transfer.
    void clear();
    void append(QByteArrayView piece);
    // The next complete line without its line end, or nothing until more arrives.
    std::optional<QString> takeLine();
    // Bytes received and not yet given out as lines.
    qsizetype pendingBytes() const { return m_data.size() - m_start; }
    // Lines dropped for being longer than kMaxLineBytes since the last clear().
    int droppedLines() const { return m_dropped; }

private:
    void compact();

    QByteArray m_data;
    qsizetype m_start = 0; // first byte not yet given out
    qsizetype m_scanned = 0; // bytes from m_start on known to hold no LF
    bool m_skipping = false; // inside an over-long line whose bytes are thrown away
    int m_dropped = 0;
};
