#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Cuts the anchors out of one page as its pieces arrive: the link scan of one
// connection slot. Works on the page's bytes; link and anchor text are decoded per
// anchor (UTF-8 when they are valid UTF-8, else one character per byte).
//
// The rules, for the unscanned text of the page:
// - find the first "HREF" (any case); without one, the whole unscanned text stays;
// - the text after the first "=" that follows, without leading double quotes and spaces,
//   starts the link; the link ends before the first ">", the anchor text runs from there
//   to the first "</A>" (any case) after that ">";
// - an anchor whose "=", ">" or "</A>" has not arrived yet is incomplete: the scan stops
//   and keeps the text from its "HREF" on, so the next piece completes it;
// - an anchor text of one character becomes empty; a link holding a blank or a double
//   quote loses its trailing blanks and quotes, then every link loses leading and
//   trailing double quotes and apostrophes;
// - the next anchor is looked for right after this anchor's "=".
//
// Each search remembers how far it got, and so does the skip after "=", so a long page
// without the text it looks for is read once, not once per piece or per anchor.
class LinkScanner
{
public:
    // Longer links are no addresses (servers refuse far shorter ones); they are skipped
    // without being copied. Longer anchor texts are cut: a result's text is a name, and
    // anchors that share one far "</A>" must not each copy the page.
    static constexpr qsizetype kMaxLink = 16 * 1024;
    static constexpr qsizetype kMaxText = 4096;

    enum class Outcome {
        Finished,    // no complete anchor is left
        Interrupted, // `stop` said so; the scan goes on where it was at the next call
    };

    // The page's next document begins: everything is forgotten.
    void reset();
    void append(QByteArrayView piece);

    // Hands every complete anchor with a non-empty link to `found(link, text)`, in page
    // order. `stop()` is asked before each anchor.
    template<typename Found, typename Stop>
    Outcome scan(Found &&found, Stop &&stop);

    // The unscanned text: what the next pieces continue.
    QByteArrayView unscanned() const { return QByteArrayView(m_buffer).sliced(m_pos); }

    // Bytes the searches and skips have read since the page began: a measure of the scan's
    // work that does not depend on the machine, for tests and benchmarks.
    qint64 bytesRead() const { return m_bytesRead; }

private:
    // One text being looked for, with what is known of where it next occurs.
    struct Finder
    {
        qsizetype from = 0;     // start of the last search
        qsizetype hit = -1;     // first occurrence at or after `from`, -1 for none yet
        qsizetype searched = 0; // the last search read the buffer up to here
    };

    enum class Needle { Href, Equals, Greater, EndAnchor };

    // Next anchor as positions in the buffer; false when it is not complete yet.
    struct Anchor
    {
        qsizetype equals = 0;
        qsizetype linkStart = 0;
        qsizetype linkEnd = 0;
        qsizetype textEnd = 0;
    };
    bool nextAnchor(Anchor &anchor);
    qsizetype find(Needle needle, qsizetype start);
    qsizetype search(Needle needle, qsizetype start) const;
    void compact();
    // Decodes the anchor's link and text into m_link and m_text.
    void emitAnchor(const Anchor &anchor);

    QByteArray m_buffer;
    qsizetype m_pos = 0;
    Finder m_finders[4];
    // Where the skip of blanks and quotes after an anchor's "=" stopped: an anchor that
    // waits for its ">" goes on from there when the next piece arrives.
    qsizetype m_skipEquals = -1;
    qsizetype m_skipEnd = 0;
    qint64 m_bytesRead = 0;
    // The last anchor's link and text. They are handed out as shared copies: once the
    // receiver has let go of them, the next anchor is decoded into the same memory.
    QString m_link;
    QString m_text;
};

template<typename Found, typename Stop>
LinkScanner::Outcome LinkScanner::scan(Found &&found, Stop &&stop)
{
    Anchor anchor;
    Outcome outcome = Outcome::Finished;
    while (true) {
        if (stop()) {
            outcome = Outcome::Interrupted;
            break;
        }
        if (!nextAnchor(anchor))
            break;
        m_pos = anchor.equals + 1;
        if (anchor.linkEnd - anchor.linkStart > kMaxLink)
            continue;
        emitAnchor(anchor);
        if (!m_link.isEmpty())
            found(QString(m_link), m_text.size() == 1 ? QString() : QString(m_text));
    }
    compact();
    return outcome;
}
