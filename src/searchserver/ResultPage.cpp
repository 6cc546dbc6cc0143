#include "searchserver/ResultPage.h"

#include "websearch/LinkScanner.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include <vector>

using namespace Qt::StringLiterals;

namespace ResultPage {

namespace {

void appendCode(QString &out, char16_t c)
{
    out += u'%';
    if (c > 0xFF) {
        out += QString::number(c, 16).toUpper();
        return;
    }
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    out += QChar(kHex[c >> 4]); // two digits, no string made for them: this runs per '%'
    out += QChar(kHex[c & 0xF]);
}

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

// A word the client's scan reacts to, and where inside it a break goes.
struct Trigger
{
    std::string_view upper; // ASCII
    qsizetype breakAt;
};

// "HREF" starts an anchor for the scan wherever it stands; "SONGPREVIEW" and
// "PREVIEWPREVIEW" turn a whole result into "Preview"; "</A>" ends an anchor text.
constexpr Trigger kWordTriggers[] = {
    {"HREF", 1},
    {"SONGPREVIEW", 4},
    {"PREVIEWPREVIEW", 7},
};

// Positions (in `text`) before which a break must go so none of `triggers` is left.
std::vector<bool> breakPositions(const QString &text, const std::initializer_list<Trigger> &extra,
                                 bool words)
{
    std::vector<bool> at(size_t(text.size()) + 1, false);
    // Every word trigger holds an "R", and only "r" and "R" upper-case to it: most names
    // need no upper-cased copy at all.
    if (extra.size() == 0
        && !text.contains(u'r', Qt::CaseSensitive) && !text.contains(u'R', Qt::CaseSensitive))
        return at;
    const QString upper = text.toUpper();
    if (upper.size() != text.size())
        return at; // a letter that grows when upper-cased: no ASCII trigger lines up anyway
    const auto mark = [&](const Trigger &trigger) {
        qsizetype from = 0;
        const QLatin1StringView needle(trigger.upper.data(), qsizetype(trigger.upper.size()));
        while ((from = upper.indexOf(needle, from)) >= 0) {
            at[size_t(from + trigger.breakAt)] = true;
            from += 1;
        }
    };
    if (words) {
        for (const Trigger &trigger : kWordTriggers)
            mark(trigger);
    }
    for (const Trigger &trigger : extra)
        mark(trigger);
    return at;
}

// A title as the scan keeps it raw: controls become blanks, trigger words and the given
// markers get an invisible break.
QString breakTitle(QString title, const std::initializer_list<Trigger> &markers)
{
    // No "<" reaches the page: a browser would read a tag, the client's scan may too, and
    // neither decodes an entity in a title. The nearest look-alike stands in.
    for (QChar &c : title) {
        if (isControl(c.unicode()))
            c = u' ';
        else if (c == u'<')
            c = QChar(0x2039);
    }
    if (title.size() > kMaxTitle)
        title.truncate(kMaxTitle);
    const std::vector<bool> at = breakPositions(title, markers, true);
    QString out;
    out.reserve(title.size() + 4);
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (at[size_t(i)])
            out += kBreak;
        out += title.at(i);
    }
    return out;
}

// Marks the index of every character of `needle` occurrences at `offset`, matching
// `upper` (an upper-cased copy of the text) when `caseless`, else the text itself.
void markOccurrences(const QString &text, QStringView needle, qsizetype offset, bool caseless,
                     std::vector<bool> &marks)
{
    // Only "b" and "B" upper-case to "B" (the one caseless needle starts with it): a text
    // without either needs no upper-cased copy.
    if (caseless && needle.startsWith(u'B') && !text.contains(u'b') && !text.contains(u'B'))
        return;
    const QString hay = caseless ? text.toUpper() : text;
    if (hay.size() != text.size())
        return;
    qsizetype from = 0;
    while ((from = hay.indexOf(needle, from)) >= 0) {
        marks[size_t(from + offset)] = true;
        from += 1;
    }
}

// A file address as the scan decodes it back (see the header).
QString filePart(const QString &address)
{
    std::vector<bool> buycd(size_t(address.size()) + 1, false);
    std::vector<bool> ftpColon(size_t(address.size()) + 1, false);
    markOccurrences(address, u"BUYCD", 0, true, buycd);
    markOccurrences(address, u"ftp://:@:", 6, false, ftpColon);
    QString out;
    out.reserve(address.size() + 16);
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char16_t c = address.at(i).unicode();
        if (buycd[size_t(i)] || ftpColon[size_t(i)] || isControl(c))
            appendCode(out, c);
        else if (c == u'%' || c == u'~' || c == u'?' || c == u'=' || c == u' ' || c == u'"'
                 || c == u'<' || c == u'>')
            appendCode(out, c);
        else
            out += QChar(c);
    }
    return out;
}

// A site address after a marker: the scan never decodes it, so only what would cut or
// redirect the link is written as an (equivalent) %-code; "%64" would become "@", so it
// goes as the "d" it stands for.
QString sitePart(const QString &address, bool siteMarker)
{
    std::vector<bool> marks(size_t(address.size()) + 1, false);
    markOccurrences(address, u"BUYCD", 0, true, marks);
    markOccurrences(address, u"ftp://:@:", 7, false, marks);
    if (siteMarker) {
        markOccurrences(address, u"@@@", 0, false, marks);
        markOccurrences(address, u"@@@", 1, false, marks);
        markOccurrences(address, u"@@@", 2, false, marks);
    }
    QString out;
    out.reserve(address.size() + 8);
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char16_t c = address.at(i).unicode();
        if (c == u'%' && QStringView(address).sliced(i).startsWith(u"%64")) {
            out += u'd';
            i += 2;
        } else if (marks[size_t(i)] || isControl(c) || c == u' ' || c == u'"' || c == u'<'
                   || c == u'>') {
            appendCode(out, c);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

// A file name as the scan decodes it back (see the header).
QString namePart(const QString &name)
{
    const std::vector<bool> breaks = breakPositions(name, {}, true);
    const bool anyBreak = std::find(breaks.begin(), breaks.end(), true) != breaks.end();
    QString out;
    out.reserve(name.size() + 16);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (breaks[size_t(i)])
            out += u"<>"_s;
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'%' || c == u'~' || c == u'=' || isControl(c))
            appendCode(out, c);
        else if (c == u'<')
            out += u"%3C"_s;
        else if (c == u'>' && anyBreak)
            out += u"%3E"_s;
        else
            out += QChar(c);
    }
    return out;
}

// A site entry's title: "&amp;" and tags are undone by the scan, nothing else.
QString siteTitlePart(const SiteHit &hit)
{
    QString title = hit.title.trimmed();
    if (title.isEmpty())
        title = hit.address; // an empty title would match every entry and be dropped
    title = breakTitle(title, {{"~~~", 2}, {"@@@", 2}});
    QString out;
    out.reserve(title.size() + 8);
    for (const QChar c : title) {
        if (c == u'&')
            out += u"&amp;"_s;
        else
            out += c;
    }
    return out;
}

// The keyword text inside a follow-up address: as typed where the client's HTTP component
// sends it unchanged, %-coded where it would change the query's meaning.
QString keywordPart(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const auto hex = [&text](qsizetype at) {
            const char16_t h = text.at(at).unicode();
            return (h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F');
        };
        const bool codeFollows = c == u'%' && i + 2 < text.size() && hex(i + 1) && hex(i + 2);
        if (codeFollows || c == u'#' || c == u'&' || c == u'+' || c == u'"' || c == u'<'
            || c == u'>' || isControl(c))
            appendCode(out, c);
        else
            out += QChar(c);
    }
    return out;
}

} // namespace

QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

namespace {

// What a value becomes on the page, with its length in UTF-16 units (the client's measure
// of a link).
struct Encoded
{
    QByteArray utf8;
    qsizetype length = 0;
};

Encoded encoded(const QString &text)
{
    return {text.toUtf8(), text.size()};
}

// The site half of a file's anchor is the same for every file of that site, and a page
// lists many files of few sites: each thread keeps what it wrote, up to a bound.
template<typename Make>
const Encoded &memo(QHash<QString, Encoded> &cache, const QString &key, Make &&make)
{
    constexpr qsizetype kMaxKept = 4096;
    auto at = cache.find(key);
    if (at == cache.end()) {
        if (cache.size() >= kMaxKept)
            cache.clear();
        at = cache.insert(key, make());
    }
    return *at;
}

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (quint8(c) >= 0x80)
            return false;
    }
    return true;
}

bool isControlByte(char c)
{
    return quint8(c) < 0x20 || c == 0x7F;
}

void appendCodeByte(QByteArray &out, char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[quint8(c) >> 4];
    out += kHex[quint8(c) & 0xF];
}

// The bytes of an address or a name that may be written otherwise (candidates for a mark
// are checked where they stand).
constexpr std::array<bool, 256> byteTable(std::string_view special)
{
    std::array<bool, 256> table {};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = true;
    table[0x7F] = true;
    for (const char c : special)
        table[quint8(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kAddressBytes = byteTable("%~?= \"<>bB:");
constexpr std::array<bool, 256> kNameBytes = byteTable("&%~=<");

bool startsCaseless(std::string_view text, size_t at, std::string_view upper)
{
    if (text.size() - at < upper.size())
        return false;
    for (size_t i = 0; i < upper.size(); ++i) {
        char c = text[at + i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

// Most names and addresses are plain ASCII, where upper-casing is the ASCII rule and every
// character is one byte and one UTF-16 unit: those are written from their bytes. Any other
// text takes the general rules above, through a QString.

// filePart of UTF-8 `address`, appended; returns its UTF-16 length.
qsizetype appendFilePart(QByteArray &out, std::string_view address)
{
    if (!isAscii(address)) {
        const QString part = filePart(QString::fromUtf8(address.data(), qsizetype(address.size())));
        out += part.toUtf8();
        return part.size();
    }
    const qsizetype start = out.size();
    size_t run = 0; // bytes from here on are copied as they are, in one piece
    for (size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        if (!kAddressBytes[quint8(c)])
            continue;
        if (c == 'b' || c == 'B') {
            if (!startsCaseless(address, i, "BUYCD"))
                continue;
        } else if (c == ':') {
            if (i < 6 || !address.substr(i - 6).starts_with("ftp://:@:"))
                continue;
        }
        out.append(address.data() + run, qsizetype(i - run));
        appendCodeByte(out, c);
        run = i + 1;
    }
    out.append(address.data() + run, qsizetype(address.size() - run));
    return out.size() - start;
}

// namePart of UTF-8 `name`, appended.
void appendNamePart(QByteArray &out, std::string_view name)
{
    if (!isAscii(name)) {
        out += namePart(QString::fromUtf8(name.data(), qsizetype(name.size()))).toUtf8();
        return;
    }
    // Every word trigger holds an "R": most names need no search for them.
    thread_local std::vector<bool> breaks;
    bool anyBreak = false;
    if (name.find_first_of("rR") != std::string_view::npos) {
        breaks.assign(name.size() + 1, false);
        for (const Trigger &trigger : kWordTriggers) {
            for (size_t i = 0; i < name.size(); ++i) {
                if (startsCaseless(name, i, trigger.upper)) {
                    breaks[i + size_t(trigger.breakAt)] = true;
                    anyBreak = true;
                }
            }
        }
    }
    size_t run = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool breakHere = anyBreak && breaks[i];
        if (!breakHere && !kNameBytes[quint8(c)] && !(c == '>' && anyBreak))
            continue;
        out.append(name.data() + run, qsizetype(i - run));
        run = i + 1;
        if (breakHere)
            out += "<>";
        if (c == '&')
            out += "&amp;";
        else if (c == '%' || c == '~' || c == '=' || isControlByte(c))
            appendCodeByte(out, c);
        else if (c == '<')
            out += "%3C";
        else if (c == '>' && anyBreak)
            out += "%3E";
        else
            out += c;
    }
    out.append(name.data() + run, qsizetype(name.size() - run));
}

constexpr char kPageHead[] = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                             "<title>Haulwave! search results</title></head><body>\n";
constexpr char kPageTail[] = "</body></html>\n";

void appendNextLink(QByteArray &out, const QString &nextLink)
{
    if (!nextLink.isEmpty())
        out += "<p><a href=\"" + nextLink.toUtf8() + "\">here</a></p>\n";
}

} // namespace

QString siteLink(const SiteHit &hit, const QString &extra)
{
    return sitePart(hit.address, true) + u"@@@"_s + keywordPart(extra);
}

QString siteText(const SiteHit &hit, const QString &extra)
{
    return siteTitlePart(hit) + u"@@@"_s + extra.toHtmlEscaped();
}

QString nextPageLink(const SearchRequest &request, const QString &host, int page)
{
    if (page > SearchRequest::kMaxPages || request.keywordText.contains(u'>')
        || request.keywordText.contains(u'"'))
        return {};
    QString link = u"http://"_s + host + u"/search.asp?T1="_s + keywordPart(request.keywordText)
        + u"&V=3.1&P=M&"_s;
    switch (request.kind) {
    case SearchRequest::Kind::Files:
        if (request.filter == LinkFilter::FtpOnly)
            link += u"FTP=1&"_s;
        else if (request.filter == LinkFilter::HttpOnly)
            link += u"HTTP=1&"_s;
        if (request.matchFolders)
            link += u"ADV=1&"_s;
        switch (request.types) {
        case FileQuery::Types::All: link += u"ALL=1&"_s; break;
        case FileQuery::Types::Audio: link += u"Audio=1&"_s; break;
        case FileQuery::Types::Video: link += u"Video=1&"_s; break;
        case FileQuery::Types::Single: link += request.typeCode + u"=1&"_s; break;
        }
        break;
    case SearchRequest::Kind::Websites:
        link += u"H=1&"_s;
        break;
    default:
        return {};
    }
    return link + u"PG="_s + QString::number(page);
}

QString safeHost(const QByteArray &hostHeader, const QString &fallback)
{
    static const QRegularExpression plain(
        uR"(^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]{0,252})|\[[0-9A-Fa-f:.]{2,45}\])(?::[0-9]{1,5})?$)"_s);
    const QString host = QString::fromLatin1(hostHeader.trimmed());
    return plain.match(host).hasMatch() ? host : fallback;
}

QByteArray filesPage(const QVector<FileHit> &hits, const QString &nextLink)
{
    std::vector<QByteArray> texts;
    texts.reserve(size_t(hits.size()) * 2);
    std::vector<FileHitText> views;
    views.reserve(size_t(hits.size()));
    for (const FileHit &hit : hits) {
        const QByteArray &address = texts.emplace_back(hit.address.toUtf8());
        const QByteArray &name = texts.emplace_back(hit.name.toUtf8());
        views.push_back({std::string_view(address.constData(), size_t(address.size())), {},
                         std::string_view(name.constData(), size_t(name.size())),
                         &hit.siteAddress, &hit.siteTitle});
    }
    return filesPage(views, nextLink);
}

QByteArray filesPage(const std::vector<FileHitText> &hits, const QString &nextLink)
{
    thread_local QHash<QString, Encoded> sites;
    thread_local QHash<QString, Encoded> titles;
    thread_local std::string address;
    QByteArray out;
    out.reserve(qsizetype(hits.size()) * 220 + 400);
    out += kPageHead;
    for (const FileHitText &hit : hits) {
        const Encoded &site = memo(sites, *hit.siteAddress,
                                   [&] { return encoded(sitePart(*hit.siteAddress, false)); });
        const Encoded &title = memo(titles, *hit.siteTitle, [&] {
            return encoded(breakTitle(hit.siteTitle->trimmed(), {}));
        });
        const qsizetype anchor = out.size();
        out += "<a href=\"";
        address.assign(hit.addressHead).append(hit.addressTail);
        if (appendFilePart(out, address) + 3 + site.length > LinkScanner::kMaxLink) {
            out.truncate(anchor); // the client skips such links unread
            continue;
        }
        out += "~~~";
        out += site.utf8;
        out += "\">";
        appendNamePart(out, hit.name);
        out += "~~~";
        out += title.utf8;
        out += "</a><br>\n";
    }
    appendNextLink(out, nextLink);
    out += kPageTail;
    return out;
}

QByteArray sitesPage(const QVector<SiteHit> &hits, const QString &countWord,
                     const QString &nextLink)
{
    QString body;
    for (const SiteHit &hit : hits) {
        const QString extra = QString::number(hit.fileCount) + u' ' + countWord;
        body += u"<a href=\""_s + siteLink(hit, QString::number(hit.fileCount)) + u"\">"_s + siteText(hit, extra)
            + u"</a><br>\n"_s;
    }
    QByteArray out = kPageHead + body.toUtf8();
    appendNextLink(out, nextLink);
    return out + kPageTail;
}

QByteArray emptyPage()
{
    return QByteArray(kPageHead) + kPageTail;
}

QByteArray discoveryReply(const QString &publicHost)
{
    return (publicHost + u"<br>"_s).toUtf8();
}

QByteArray messagePage(const QString &heading, const QString &text)
{
    return (u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"_s
            + heading.toHtmlEscaped() + u"</title></head><body>\n<h1>"_s
            + heading.toHtmlEscaped() + u"</h1>\n<p>"_s + text.toHtmlEscaped()
            + u"</p>\n</body></html>\n"_s)
        .toUtf8();
}

} // namespace ResultPage
