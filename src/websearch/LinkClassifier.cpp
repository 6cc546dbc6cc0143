/*
 * Sorts each anchor found on a result page into one of four outcomes: a wanted media file becomes
 * a result row in the tree list, with its site columns in the html list; a Usenet link becomes a
 * Usenet result; a link that may be a further result page is recorded in the visited list and
 * possibly queued; an "@@@" site entry becomes a site result. Anything else is dropped. `begin`
 * must run first, since it sets the options and the upper-cased keywords. AddtoTree then resyncs
 * the indexes that mirror the lists and reuses upper-case buffers across anchors. Each text is
 * scanned once for marker characters so the rules can skip searches that cannot match.
 */
#include "websearch/LinkClassifier.h"

#include "catalogue/ResultList.h"
#include "components/HexDigit.h"
#include "components/ItemList.h"
#include "websearch/PageQueue.h"
#include "websearch/ShortText.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Stored as both site title and site address for results that carry no "~~~" site part.
const QString kNone = u"None"_s;

// Puts the text upper-cased into `out`, reusing its memory; plain ASCII, which nearly
// every link is, goes without the Unicode tables.
void upperInto(QStringView text, QString &out)
{
    // Resizing only on a size change keeps the buffer's memory from one anchor to the next.
    if (out.size() != text.size())
        out.resize(text.size());
    if (!ShortText::upperAscii(text, reinterpret_cast<char16_t *>(out.data())))
        out = text.toString().toUpper(); // letters outside ASCII need the Unicode tables
}

// Case-sensitive search for a short needle in a short text (links and anchor texts).
bool has(QStringView text, QStringView needle)
{
    return ShortText::contains(text, needle);
}

// Which of the characters that steer the rules a text holds, found in one pass; the rules
// test these before they search, since most links hold none of them. A text that was only
// shortened since keeps a superset, which is still a safe "may hold".
enum Mark : unsigned {
    Percent = 1,
    Quote = 2,
    LineFeed = 4,
    Question = 8,
    Ampersand = 16,
    Tilde = 32,
    Less = 64,
    At = 128,
    Vee = 256, // "v" or "V": nothing else upper-cases to the "V" of "PREVIEW"
};

// Bits for ASCII characters only; any code of 128 or more adds nothing. For example, "a?b&c" gives
// Question|Ampersand, which is 24.
unsigned marksOf(QStringView text)
{
    static constexpr auto kTable = [] {
        std::array<unsigned short, 128> table {};
        table['%'] = Percent;
        table['"'] = Quote;
        table['\n'] = LineFeed;
        table['?'] = Question;
        table['&'] = Ampersand;
        table['~'] = Tilde;
        table['<'] = Less;
        table['@'] = At;
        table['v'] = Vee;
        table['V'] = Vee;
        return table;
    }();
    unsigned marks = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        marks |= u < 128 ? kTable[u] : 0;
    }
    return marks;
}

bool upperStartsWith(QStringView text, QLatin1StringView upperPrefix)
{
    // The comparison ignores case, so `text` need not be upper-cased first; the prefix is written
    // in upper case.
    return text.startsWith(upperPrefix, Qt::CaseInsensitive);
}

bool onlySpaces(QStringView text)
{
    for (const QChar c : text) {
        if (c != u' ')
            return false;
    }
    // An empty text counts as only spaces, so an empty link is dropped and an empty anchor text is
    // replaced by the link.
    return true;
}

// Which schemes an upper-cased text names anywhere: "FTP://", and "HTTP://" or, today,
// "HTTPS://" (both count as HTTP). One pass over the "://" it holds.
struct Schemes
{
    bool ftp = false;
    bool http = false;
};

Schemes schemesIn(QStringView upper)
{
    Schemes found;
    const char16_t *text = upper.utf16();
    const auto endsWith = [text](qsizetype at, QStringView word) {
        return at >= word.size() && QStringView(text + at - word.size(), word.size()) == word;
    };
    for (qsizetype at = 0; at + 3 <= upper.size(); ++at) {
        if (text[at] != u':' || text[at + 1] != u'/' || text[at + 2] != u'/')
            continue;
        found.ftp = found.ftp || endsWith(at, u"FTP");
        found.http = found.http || endsWith(at, u"HTTP") || endsWith(at, u"HTTPS");
    }
    return found;
}

// The characters ConvertHexCodes decodes, by code; 0 for codes it leaves alone.
char16_t decodedCharacter(int code)
{
    // No listed code maps to 0, so 0 can safely mean "leave the %-code as it is".
    switch (code) {
    case 0x25: return u'%';
    case 0x2C: return u',';
    case 0x20: return u' ';
    case 0x28: return u'(';
    case 0x5F: return u'_';
    case 0x21: return u'!';
    case 0x29: return u')';
    case 0x3A: return u':';
    case 0x3D: return u'=';
    case 0x5E: return u'^';
    case 0x2F: return u'/';
    case 0x3F: return u'?';
    case 0x7E: return u'~';
    case 0x2E: return u'.';
    case 0x5B: return u'[';
    case 0x2D: return u'-';
    case 0x5C: return u'\\';
    case 0x5D: return u']';
    default: return 0;
    }
}

// Engine redirect addresses that carry the real link; the first form that fits wins.
bool unwrapRedirect(QString &link, QString &text, unsigned linkMarks)
{
    // Every form holds a "?" or a "&"; most links hold neither.
    if (!(linkMarks & (Question | Ampersand)))
        return false;
    if (has(link, u"download.cgi?")) {
        link = link.mid(link.indexOf(u'?') + 1);
    } else if (has(link, u"&url=http") || has(link, u"&url=ftp")) {
        // 5 is the length of "&url=", so the link starts at the address right after it.
        link = link.mid(link.indexOf(u"&url=") + 5);
    } else if (has(link, u"/NO?")) {
        link = link.mid(link.indexOf(u'?') + 1);
    } else if (has(link, u"&qs=http%3a//")) {
        // Only this form also rewrites the text, to the last path segment, so only it returns true
        // and makes the caller recompute the text marks.
        link.replace(u"%3a"_s, u":"_s);
        const qsizetype start = link.indexOf(u"http://", link.indexOf(u"&qs="));
        link = link.mid(start);
        const qsizetype amp = link.indexOf(u'&');
        if (amp >= 0)
            link.truncate(amp);
        text = link.mid(link.lastIndexOf(u'/') + 1);
        return true;
    }
    return false;
}

// Removes every "<...>" from the front of the text on, as long as a "<" comes before
// the first ">".
void removeTags(QString &text)
{
    // For example, "<b>Song</b>" becomes "Song". In "a>b<c>" the first ">" comes before the first
    // "<", so the text stays as it is.
    while (text.contains(u'<')) {
        const qsizetype open = text.indexOf(u'<');
        const qsizetype close = text.indexOf(u'>');
        if (open < 0 || close < 0 || open > close)
            return;
        text.remove(open, close - open + 1);
    }
}

// Text from the link's last "." on, upper-cased, into `out` (empty without a "."). No
// extension of the catalogue is longer than ".MOVIE", so a longer tail is "other" without
// upper-casing it.
void upperExtension(const QString &link, QString &out)
{
    // The dot is part of the tail: "a.mp3" gives ".MP3". A tail longer than 8 characters becomes
    // just ".".
    const qsizetype dot = link.lastIndexOf(u'.');
    if (dot < 0) {
        out.clear();
        return;
    }
    const QStringView tail = QStringView(link).sliced(dot);
    if (tail.size() > 8)
        out = u"."_s;
    else
        upperInto(tail, out);
}

} // namespace

// The tag index answers its lookups by calling back into the tree list, so it never stores the tag
// strings itself.
LinkClassifier::LinkClassifier(ItemList &lstTree, ItemList &lstHTML, ItemList &lstVisited,
                               PageQueue &queue)
    : m_tree(lstTree)
    , m_html(lstHTML)
    , m_visited(lstVisited)
    , m_queue(queue)
    , m_tags([this](int id, QStringView link) { return m_tree.tagContains(id, link); })
{
}

// Keywords are split on single spaces and empty parts are kept. "a  b" gives "A", "", "B", and
// empty keywords give one empty part; `keywordsFound` rejects every link while an empty part
// exists.
void LinkClassifier::begin(const SearchOptions &options)
{
    m_options = options;
    m_upperKeywords = options.keywords.toUpper();
    m_upperKeywordParts = m_upperKeywords.split(u' ', Qt::KeepEmptyParts);
    m_progress = {};
    m_tags.clear();
    m_texts.clear();
    m_visitedIndex.clear();
    syncIndexes();
}

// A change is detected only by comparing counts. The texts index is cleared when it holds more
// entries than the list, and `resultTexts` refills it later.
void LinkClassifier::syncIndexes()
{
    if (m_tags.count() != m_tree.count()) {
        m_tags.clear();
        m_texts.clear();
        for (int i = 0; i < m_tree.count(); ++i)
            m_tags.add(m_tree.tag(i));
    }
    if (m_texts.count() > m_tree.count())
        m_texts.clear();
    if (m_visitedIndex.count() != m_visited.count()) {
        m_visitedIndex.clear();
        for (int i = 0; i < m_visited.count(); ++i)
            m_visitedIndex.add(m_visited.text(i));
    }
}

SubstringIndex &LinkClassifier::resultTexts()
{
    // Only the rows added since the last call are appended, starting at the index's own count.
    for (int i = int(m_texts.count()); i < m_tree.count(); ++i)
        m_texts.add(m_tree.text(i));
    return m_texts;
}

void LinkClassifier::AddtoTree(QString link, QString text, const QString &slotAddress,
                               const QString &slotLabel)
{
    syncIndexes();
    unsigned linkMarks = marksOf(link);
    if (linkMarks & Percent) {
        link.replace(u"%64"_s, u"@"_s);
        // The replacement can add an "@" and remove the last "%", so the marks are recomputed.
        linkMarks = marksOf(link);
    }
    // The exact, case-sensitive text "here" skips every other rule and goes straight to the
    // follow-up check.
    if (text == u"here")
    {
        upperInto(link, m_upperLink);
        return followUp(link, m_upperLink, text, true, MediaCatalogue::ExtensionKind::None,
                        slotAddress, slotLabel);
    }
    unsigned textMarks = marksOf(text);
    // Only a text containing a "v" can contain "PREVIEW" once upper-cased, so the upper-casing is
    // skipped otherwise.
    if (textMarks & Vee) {
        upperInto(text, m_upperText);
        if (has(m_upperText, u"PREVIEW")
            && (has(m_upperText, u"PREVIEWPREVIEW") || has(m_upperText, u"SONGPREVIEW"))) {
            text = u"Preview"_s;
            textMarks = marksOf(text);
        }
    }

    // Usenet postings found by the maker's index.
    if (m_options.nntpLinks && has(link, u"nntp://") && !resultTexts().anyEquals(text)) {
        appendResult(text, link, ResultList::kUsenetIndexPicture, kNone, kNone);
        return;
    }

    // The link is cut at its first double quote.
    const qsizetype quote = (linkMarks & Quote) ? link.indexOf(u'"') : -1;
    if (quote >= 0)
        link.truncate(quote);
    if (onlySpaces(link))
        return;
    if (linkMarks & LineFeed)
        link.remove(u'\n');
    if (unwrapRedirect(link, text, linkMarks))
        textMarks = marksOf(text);
    QString &upperLink = m_upperLink;
    upperInto(link, upperLink);
    if (((linkMarks & At) && has(link, u"ftp://:@:")) || has(upperLink, u"BUYCD"))
        return;

    // "file~~~site" links of the maker's server name the site that carries the file.
    bool hasSite = false;
    QString siteTitle;
    QString siteAddress;
    const qsizetype textMarker = (textMarks & Tilde) ? text.indexOf(u"~~~") : -1;
    if (textMarker >= 0) {
        hasSite = true;
        const qsizetype linkMarker = link.indexOf(u"~~~");
        if (linkMarker >= 0) {
            siteAddress = link.mid(linkMarker + 3);
            link.truncate(linkMarker);
            // The link was shortened, so its upper-case copy must be rebuilt for the later tests.
            upperInto(link, upperLink);
        }
        siteTitle = text.mid(textMarker + 3);
        text.truncate(textMarker);
    }

    upperExtension(link, m_upperExtension);
    const MediaCatalogue::ExtensionClass kind = MediaCatalogue::classifyExtension(m_upperExtension);
    // `kind.type` is dereferenced only when the kind is Media.
    const bool wanted = kind.kind == MediaCatalogue::ExtensionKind::Media
        && MediaCatalogue::isWanted(*kind.type, m_options.types);

    if (textMarks & Ampersand)
        text.replace(u"&amp;"_s, u"&"_s, Qt::CaseInsensitive);
    if (textMarks & Less)
        removeTags(text);
    if (!wanted)
        return followUp(link, upperLink, text, false, kind.kind, slotAddress, slotLabel);

    bool linkChanged = false;
    if (linkMarks & Percent) {
        link = ConvertHexCodes(link);
        linkChanged = true;
    }
    if (textMarks & Percent)
        text = ConvertHexCodes(text);
    if (link.startsWith(u'/')) {
        QString base = slotAddress.left(slotAddress.indexOf(u'/', 8));
        if (base.endsWith(u'.'))
            base.chop(1);
        link = base + u'/' + link.mid(1);
        linkChanged = true;
    }
    if (linkChanged)
        upperInto(link, upperLink);
    const Schemes schemes = schemesIn(upperLink);
    // The scheme test runs on the finished link, so a link with no scheme of an enabled kind is
    // dropped here.
    if (!((schemes.ftp && m_options.ftpLinks) || (schemes.http && m_options.httpLinks)))
        return;

    if (text.startsWith(u'\n'))
        text.remove(0, 1);
    if (onlySpaces(text))
        text = link;
    QString &upperText = m_upperText;
    upperInto(text, upperText);
    if (const Schemes named = schemesIn(upperText); named.ftp || named.http) {
        text = text.mid(text.lastIndexOf(u'/') + 1);
        upperInto(text, upperText);
    }
    if (!keywordsFound(upperLink, upperText))
        return;
    // A link already present as a tag in the tree list is not added again.
    if (m_tags.anyContains(link))
        return;
    appendResult(text, link, kind.type->pictureSlot, hasSite ? siteTitle : kNone,
                 hasSite ? siteAddress : kNone);
}

bool LinkClassifier::keywordsFound(const QString &upperLink, const QString &upperText) const
{
    // Each part must appear in the upper-cased link or the upper-cased text; one empty part
    // rejects the link.
    for (const QString &part : m_upperKeywordParts) {
        if (part.isEmpty())
            return false;
        if (!has(upperLink, part) && !has(upperText, part))
            return false;
    }
    return true;
}

void LinkClassifier::followUp(QString link, const QString &upperLink, const QString &text,
                              bool fromHere, MediaCatalogue::ExtensionKind kind,
                              const QString &slotAddress, const QString &slotLabel)
{
    bool completed = false;
    if (!fromHere) {
        // A candidate page must have no file extension, hold both "?" and "&", contain the whole
        // keyword string and contain none of these words. Links that are not candidates may still
        // be site entries.
        static const QStringView excluded[] = {u"TARGET", u"SHOW=NO", u"FTP", u"SORT", u"OQUERY"};
        bool candidate = kind == MediaCatalogue::ExtensionKind::None && link.contains(u'?')
            && link.contains(u'&') && has(upperLink, m_upperKeywords);
        for (const QStringView word : excluded)
            candidate = candidate && !has(upperLink, word);
        if (!candidate)
            return addSite(link, text);

        // A page address relative to the page it was found on; a page fetched over
        // https gives https addresses.
        if (!upperLink.startsWith(u"HTTP://") && !upperLink.startsWith(u"HTTPS://")) {
            completed = true;
            if (link.startsWith(u'/')) {
                const bool secure = upperStartsWith(slotAddress, "HTTPS://"_L1);
                const qsizetype hostStart = secure ? 8 : 7;
                const qsizetype hostEnd = slotAddress.indexOf(u'/', hostStart);
                const QString host = hostEnd < 0 ? slotAddress.mid(hostStart)
                                                 : slotAddress.mid(hostStart, hostEnd - hostStart);
                link = (secure ? u"https://"_s : u"http://"_s) + host + link;
            } else {
                link = slotAddress.left(slotAddress.lastIndexOf(u'/') + 1) + link;
            }
        }
    }
    // A link that was already visited, is already queued, or is the page itself stops here.
    if (m_visitedIndex.anyContains(link) || m_queue.anyLabelContains(link) || link == slotAddress)
        return;
    // The value rises only while it is below the maximum, so the bar never passes its end.
    if (m_progress.maximum > m_progress.value)
        ++m_progress.value;
    if (completed)
        upperInto(link, m_upperLink); // the caller's upper-cased link is this buffer
    // Every link that reaches this point is recorded as visited, but only one containing the whole
    // keyword string is queued for fetching.
    if (has(completed ? m_upperLink : upperLink, m_upperKeywords)) {
        m_queue.append(slotLabel, link, 1);
        // The maximum is the queue's length plus one.
        m_progress.maximum = m_queue.count() + 1;
    }
    m_visited.insertItem(-1, link);
    m_visitedIndex.add(link);
}

void LinkClassifier::addSite(const QString &link, const QString &text)
{
    // A site entry has the form "title@@@..." in its text and "address@@@..." in its link.
    if (!text.contains(u'@') || !link.contains(u'@'))
        return; // no site entry: most links end here
    const qsizetype textMarker = text.indexOf(u"@@@");
    const qsizetype linkMarker = link.indexOf(u"@@@");
    if (text.isEmpty() || textMarker < 0 || linkMarker < 0)
        return;
    const QString title = text.left(textMarker);
    // No site result is added if its title appears within any result text.
    if (resultTexts().anyContains(title))
        return;
    m_tree.insertItem(-1, title, link.left(linkMarker), 0, kSitePicture);
    m_tags.add(link.left(linkMarker));
}

void LinkClassifier::appendResult(const QString &text, const QString &tag, int picture,
                                  const QString &siteTitle, const QString &siteAddress)
{
    // The tag is indexed so that later anchors with the same link are rejected.
    m_tree.insertItem(-1, text, tag, 0, picture);
    m_tags.add(tag);
    m_html.insertItem(-1, siteTitle, siteAddress);
}

QString LinkClassifier::ConvertHexCodes(const QString &text)
{
    const qsizetype firstPercent = text.indexOf(u'%');
    if (firstPercent < 0)
        return text;
    QString out;
    out.reserve(text.size());
    // Everything before the first "%" is copied in one piece.
    out.append(QStringView(text).first(firstPercent));
    const qsizetype size = text.size();
    for (qsizetype i = firstPercent; i < size; ++i) {
        const QChar c = text.at(i);
        // The test `i + 2 < size` ensures both digit characters exist; a "%" near the end stays as
        // it is.
        if (c == u'%' && i + 2 < size) {
            const int high = hexDigitValue(text.at(i + 1).unicode());
            const int low = hexDigitValue(text.at(i + 2).unicode());
            if (high >= 0 && low >= 0) {
                // For example, "a%20b%zz%41" becomes "a b%zz%41". The decoded output is never
                // rescanned, so "%2541" becomes "%41".
                if (const char16_t decoded = decodedCharacter(high * 16 + low)) {
                    out.append(QChar(decoded));
                    i += 2;
                    continue;
                }
            }
        }
        out.append(c);
    }
    return out;
}
