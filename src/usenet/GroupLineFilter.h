#pragma once

#include "usenet/LineBuffer.h"

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

// FilterGroupLines: turns a LIST answer into the binary groups the user may browse, as
// its pieces arrive. A server's full list runs to hundreds of thousands of lines, so each
// line is filtered once, on arrival, and the work stays linear however the pieces split
// the lines (LineBuffer).
//
// A line's group is the text before its first space; a line without a space (the closing
// "." among them) gives none. The answer's first line is the server's reply ("215 ...")
// and is skipped when it looks like one (three digits, then a space or the end): the
// filter then works whether or not the news client passes the reply line on, and a reply
// line could never pass the filter anyway.
class GroupLineFilter
{
public:
    enum class Listing {
        // Every binary group: the upper-cased name holds ".BINA" and none of ".PICTURE",
        // ".IMAG" and "FIDO".
        Complete,
        // The groups a beginner wants: the upper-cased name holds ".BINARIES.MULTIMEDIA",
        // ".SOUNDS", ".MPEG" or ".MP3", and not "FIDO".
        Beginner,
    };

    explicit GroupLineFilter(Listing listing);

    // Whether a group name passes the listing's filter (ASCII letters in any case).
    static bool accepts(QStringView groupName, Listing listing);
    // The group a listing line names: the text before its first space; empty for a line
    // without a space.
    static QStringView groupName(QStringView line);

    Listing listing() const { return m_listing; }
    // For a new listing: forgets any half line and expects the reply line again.
    void clear();
    // Adds a piece of the answer and returns the accepted groups of the lines it
    // completed, in order. Call it once more with an empty piece when the transfer ends
    // (nothing new comes out then: a last line without its line end is never taken).
    QStringList feed(QByteArrayView piece);

private:
    Listing m_listing;
    LineBuffer m_lines;
    bool m_firstLine = true;
};
