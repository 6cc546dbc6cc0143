/*
 * Reads a web-server folder-listing page by walking from each "<a" anchor to the next with
 * findTag, passing the anchor's href through hrefOf and childOf to decide whether it names a
 * direct child of the page's folder. For each child, the visible words between the anchor's close
 * and the end of its row are scanned for a size, "<dir>" or "-", skipping date-like words. If
 * nothing at all follows the link, the words before it (back to rowStart) are tried instead.
 * Entries stay in page order, one per name, through a hash from name to index. Entity decoding is
 * shared by hrefs, row text and the title.
 */
#include "crawl/HttpListing.h"

#include "components/Utf8Text.h"

#include <QHash>
#include <QVarLengthArray>

#include <cstring>

namespace {

char lower(char c)
{
    // ASCII-only lowering with no locale: bytes above 0x7F pass through unchanged, so tag and
    // attribute names match in any letter case.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Whether `tag` (lower case, without "<") starts at data[pos], followed by a blank, ">" or
// "/" so that "<a" never matches "<abbr".
bool tagAt(QByteArrayView data, qsizetype pos, const char *tag)
{
    const qsizetype n = qsizetype(std::strlen(tag));
    if (pos + n > data.size())
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (lower(data[pos + i]) != tag[i])
            return false;
    }
    // A tag name that reaches the very end of the data still counts as a match, as in a page cut
    // off right after "<a".
    if (pos + n == data.size())
        return true;
    const char next = data[pos + n];
    return isBlank(next) || next == '>' || next == '/';
}

// Position of the next "<tag" from `from`, or -1. memchr does the walking.
qsizetype findTag(QByteArrayView data, qsizetype from, const char *tag)
{
    const char *begin = data.data();
    while (from < data.size()) {
        // memchr jumps from one '<' to the next. A '<' that does not open the wanted tag is
        // stepped past by one byte, so an "<abbr" before "<a href" is skipped.
        const void *hit = std::memchr(begin + from, '<', size_t(data.size() - from));
        if (!hit)
            return -1;
        const qsizetype lt = static_cast<const char *>(hit) - begin;
        if (tagAt(data, lt + 1, tag))
            return lt;
        from = lt + 1;
    }
    return -1;
}

// Where a listing row that goes on after `from` ends: a line end, <br>, <tr> or </tr>, or
// `limit`.
qsizetype rowEnd(QByteArrayView data, qsizetype from, qsizetype limit)
{
    // The scan never passes `limit` (the next anchor), so a row cannot take the following entry's
    // columns.
    for (qsizetype i = from; i < limit; ++i) {
        const char c = data[i];
        if (c == '\n')
            return i;
        if (c == '<' && (tagAt(data, i + 1, "br") || tagAt(data, i + 1, "tr")
                            || tagAt(data, i + 1, "/tr")))
            return i;
    }
    return limit;
}

// Where the row that holds `to` begins, not before `limit`.
qsizetype rowStart(QByteArrayView data, qsizetype to, qsizetype limit)
{
    for (qsizetype i = to - 1; i >= limit; --i) {
        const char c = data[i];
        if (c == '\n')
            return i + 1;
        if (c == '>') {
            // The end of a <br>, <tr> or </tr> tag: look back for its "<".
            qsizetype lt = i;
            // Looks back at most 64 bytes and never before `limit`. A '>' of some other tag, such
            // as "</td>", does not end the row, so the outer scan goes on.
            while (lt > limit && data[lt] != '<' && i - lt < 64)
                --lt;
            if (data[lt] == '<' && (tagAt(data, lt + 1, "br") || tagAt(data, lt + 1, "tr")
                                       || tagAt(data, lt + 1, "/tr")))
                return i + 1;
        }
    }
    return limit;
}

// The few entities listings use, and numeric ones.
QByteArray decodeEntities(QByteArrayView text)
{
    // Without any '&' the text is returned as a plain copy.
    if (!text.contains('&'))
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&') {
            out += c;
            continue;
        }
        const qsizetype semi = text.indexOf(';', i);
        // A ';' more than 10 bytes away means this is no entity: the '&' is kept as text, as in
        // "AT&T".
        if (semi < 0 || semi - i > 10) {
            out += c;
            continue;
        }
        // Names are compared in lower case, so "&AMP;" decodes like "&amp;".
        const QByteArray name = text.sliced(i + 1, semi - i - 1).toByteArray().toLower();
        QByteArray replacement;
        if (name == "amp")
            replacement = "&";
        else if (name == "lt")
            replacement = "<";
        else if (name == "gt")
            replacement = ">";
        else if (name == "quot")
            replacement = "\"";
        else if (name == "apos")
            replacement = "'";
        else if (name == "nbsp")
            replacement = " ";
        else if (name.startsWith('#')) {
            bool ok = false;
            const uint code = name.startsWith("#x") ? name.mid(2).toUInt(&ok, 16)
                                                    : name.mid(1).toUInt(&ok, 10);
            // A numeric no-break space becomes a plain space, the same as "&nbsp;", so words still
            // split at it.
            if (ok && code == 0xA0) {
                replacement = " ";
            } else if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t ch = char32_t(code);
                replacement = QString::fromUcs4(&ch, 1).toUtf8();
            }
        }
        // A null replacement means no branch matched, as with "&copy;": the '&' is copied and the
        // rest follows as ordinary text.
        if (replacement.isNull()) {
            out += c;
            continue;
        }
        out += replacement;
        // Jumps to the ';'; the loop's ++i then steps past it.
        i = semi;
    }
    return out;
}

// The visible words of a piece of a row: tags dropped, entities decoded, split at blanks.
// The words are views of `text`, which moves with them.
struct Words
{
    QString text;
    QVarLengthArray<QStringView, 8> list;
};

Words words(QByteArrayView html)
{
    Words words;
    // Latin-1: the words read here are digits, units and dates. An nginx row has neither
    // tags nor entities after its link and goes straight through.
    if (!html.contains('<') && !html.contains('&')) {
        words.text = QString::fromLatin1(html);
    } else {
        QByteArray text;
        text.reserve(html.size());
        bool inTag = false;
        // Each whole tag is replaced by one space, so "12K</td><td>2023-01-15" yields two words
        // instead of one.
        for (const char c : html) {
            if (c == '<')
                inTag = true;
            else if (c == '>' && inTag) {
                inTag = false;
                text += ' ';
            } else if (!inTag)
                text += c;
        }
        // Tags are stripped before entities are decoded. An escaped "&lt;dir&gt;" therefore
        // survives as the word "<dir>", while a real tag never does.
        words.text = QString::fromLatin1(decodeEntities(text));
    }
    const QStringView all = words.text;
    qsizetype i = 0;
    while (i < all.size()) {
        while (i < all.size() && all[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < all.size() && !all[i].isSpace())
            ++i;
        if (i > start)
            words.list.append(all.sliced(start, i - start));
    }
    return words;
}

bool isDateLike(QStringView token)
{
    // A lone "AM" or "PM" is skipped as part of a date, as in IIS's "10:22 PM".
    if (token.compare(u"AM", Qt::CaseInsensitive) == 0 || token.compare(u"PM", Qt::CaseInsensitive) == 0)
        return true;
    // A token needs both a digit and a separator. A bare "-" has no digit, so parse can read it as
    // an empty size column.
    bool digit = false;
    bool separator = false;
    for (const QChar c : token) {
        if (c.isDigit())
            digit = true;
        else if (c == u'-' || c == u'/' || c == u':' || c == u'.')
            separator = true;
    }
    // "2023-01-15", "15-Jan-2023", "2023-Jan-15", "1/15/2023", "10:22", "10:22AM". A size
    // with a decimal point ("4.2M") has a letter suffix and is tried as a size first.
    return digit && separator;
}

// The href of an <a …> tag, entities decoded; null when it has none.
QByteArray hrefOf(QByteArrayView tag)
{
    // Starts at 2, just past "<a", and requires a blank before the 'h', so an attribute like
    // "data-href" is not taken.
    for (qsizetype i = 2; i + 4 < tag.size(); ++i) {
        if (lower(tag[i]) != 'h' || !isBlank(tag[i - 1]))
            continue;
        if (lower(tag[i + 1]) != 'r' || lower(tag[i + 2]) != 'e' || lower(tag[i + 3]) != 'f')
            continue;
        qsizetype p = i + 4;
        while (p < tag.size() && isBlank(tag[p]))
            ++p;
        if (p >= tag.size() || tag[p] != '=')
            continue;
        ++p;
        while (p < tag.size() && isBlank(tag[p]))
            ++p;
        // "href=" with nothing after it gives null, the same as no href.
        if (p >= tag.size())
            return {};
        qsizetype end;
        if (tag[p] == '"' || tag[p] == '\'') {
            const char quote = tag[p++];
            end = tag.indexOf(quote, p);
            if (end < 0)
                return {};
        } else {
            end = p;
            while (end < tag.size() && !isBlank(tag[end]) && tag[end] != '>')
                ++end;
        }
        QByteArray href = decodeEntities(tag.sliced(p, end - p));
        // An empty href, as in href="", comes back empty but non-null, so the caller sees an href.
        // childOf then rejects it.
        return href.isNull() ? QByteArray("") : href;
    }
    return {};
}

QString decodedSegment(QByteArrayView segment)
{
    // Percent escapes are decoded before the text is read, so "%C3%A9" becomes a single "é".
    if (!segment.contains('%'))
        return Utf8Text::decodeOrLatin1(segment);
    return Utf8Text::decodeOrLatin1(QByteArray::fromPercentEncoding(segment.toByteArray()));
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &u) { return u.scheme() == u"https" ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// The child a link names, or nothing: `folder` is set for "name/". The common relative
// forms ("name", "name/", "./name") are read directly; everything else is resolved against
// the page and must land in the page's own folder.
bool childOf(const QByteArray &href, const QUrl &pageUrl, const QString &pageFolder,
             QString *name, bool *folder)
{
    // Fragment-only links and links with a query never name a child.
    if (href.isEmpty() || href.startsWith('#') || href.contains('?'))
        return false;
    QByteArray link = href;
    if (const qsizetype hash = link.indexOf('#'); hash >= 0)
        link.truncate(hash);
    const qsizetype colon = link.indexOf(':');
    const qsizetype slash = link.indexOf('/');
    // A colon before any slash marks a scheme, as in "http:" or "mailto:". A colon after a slash,
    // as in "a/b:c", stays part of a relative path.
    const bool hasScheme = colon >= 0 && (slash < 0 || colon < slash);
    // A ".." segment anywhere, even one that resolves back into this folder.
    if (link.contains("..") || link.contains("%2e") || link.contains("%2E")) {
        for (const QByteArray &segment : link.split('/')) {
            if (QByteArray::fromPercentEncoding(segment) == "..")
                return false;
        }
    }
    // Example: "./sub/" becomes "sub/", sets folder and yields the name "sub". "sub/file" still
    // holds a '/' after the chop and is rejected.
    if (!hasScheme && !link.startsWith('/')) {
        if (link.startsWith("./"))
            link.remove(0, 2);
        *folder = link.endsWith('/');
        if (*folder)
            link.chop(1);
        if (link.isEmpty() || link.contains('/') || link == ".")
            return false;
        *name = decodedSegment(link);
        // A decoded "%2F" would put '/' inside the name, so such a link is refused.
        return !name->contains(u'/');
    }
    const QUrl target = pageUrl.resolved(QUrl::fromEncoded(link));
    if (!target.isValid() || !sameOrigin(target, pageUrl))
        return false;
    // Both the resolved path and pageFolder are fully encoded, so prefixes are compared with the
    // same escaping. Example: folder "/pub/" and href "/pub/x.iso" leave "x.iso".
    QString path = target.path(QUrl::FullyEncoded);
    if (!path.startsWith(pageFolder))
        return false;
    path.remove(0, pageFolder.size());
    *folder = path.endsWith(u'/');
    if (*folder)
        path.chop(1);
    // A link to the folder itself leaves an empty path and is not an entry.
    if (path.isEmpty() || path.contains(u'/') || path == u".")
        return false;
    *name = decodedSegment(path.toLatin1());
    return !name->contains(u'/');
}

QString titleOf(QByteArrayView page)
{
    const qsizetype open = findTag(page, 0, "title");
    if (open < 0)
        return {};
    // The title text runs from the '>' of the opening tag to the next "</title".
    const qsizetype start = page.indexOf('>', open);
    const qsizetype close = start < 0 ? -1 : findTag(page, start, "/title");
    if (close < 0)
        return {};
    const QByteArray text = decodeEntities(page.sliced(start + 1, close - start - 1));
    return Utf8Text::decodeOrLatin1(text).simplified();
}

} // namespace

namespace HttpListing {

bool parseSize(QStringView token, qint64 *size, bool *rounded)
{
    if (token.isEmpty())
        return false;
    qsizetype digits = 0;
    while (digits < token.size() && token[digits].isDigit())
        ++digits;
    if (digits == 0)
        return false;
    // Plain digits, or digits followed by "B" as in "512B", are an exact byte count.
    if (digits == token.size() || (digits + 1 == token.size() && token[digits] == u'B')) {
        bool ok = false;
        const qint64 value = token.first(digits).toLongLong(&ok);
        // toLongLong fails on overflow, so a too-long number is not a size.
        if (!ok)
            return false;
        *size = value;
        *rounded = false;
        return true;
    }
    qsizetype end = digits;
    // Only one decimal part, directly after the digits: "4.2M" gives the number "4.2" and the
    // suffix "M".
    if (token[end] == u'.') {
        ++end;
        while (end < token.size() && token[end].isDigit())
            ++end;
    }
    const QStringView number = token.first(end);
    QStringView suffix = token.sliced(end);
    // "MiB" and "MB" (or "kb") are reduced to their single unit letter. Anything longer or other
    // is refused below.
    if (suffix.endsWith(u"iB", Qt::CaseInsensitive))
        suffix.chop(2);
    else if (suffix.size() == 2 && suffix.endsWith(u'B', Qt::CaseInsensitive))
        suffix.chop(1);
    if (suffix.size() != 1)
        return false;
    static const QString units = QStringLiteral("KMGTP");
    // K is power 0 and is multiplied once by 1024. Example: "4.2M" is 4.2 × 1024 × 1024 =
    // 4404019.2, which rounds to 4404019.
    const qsizetype power = units.indexOf(suffix[0].toUpper());
    if (power < 0)
        return false;
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return false;
    double bytes = value;
    for (qsizetype i = 0; i <= power; ++i)
        bytes *= 1024.0;
    // Values above 9e18 are refused, keeping the result under qint64's maximum.
    if (bytes > 9.0e18)
        return false;
    *size = qint64(bytes + 0.5);
    *rounded = true;
    return true;
}

Page parse(QByteArrayView page, const QUrl &pageUrl)
{
    Page result;
    result.title = titleOf(page);
    QString pageFolder = pageUrl.path(QUrl::FullyEncoded);
    // The folder is the path up to and including its last '/': "/pub/index.html" gives "/pub/". An
    // empty path ends up as "/".
    pageFolder.truncate(pageFolder.lastIndexOf(u'/') + 1);
    if (pageFolder.isEmpty())
        pageFolder = QStringLiteral("/");

    QHash<QString, qsizetype> byName;
    // End of the previous anchor's text. rowStart never looks back past it, so one entry's
    // trailing columns are not read as leading columns of the next.
    qsizetype previousEnd = 0;
    qsizetype pos = findTag(page, 0, "a");
    while (pos >= 0) {
        const qsizetype tagEnd = page.indexOf('>', pos);
        if (tagEnd < 0)
            break;
        const qsizetype next = findTag(page, tagEnd + 1, "a");
        const qsizetype limit = next < 0 ? page.size() : next;
        // The search is confined to the bytes before the next anchor, so a later anchor's "</a>"
        // is never taken as this one's close.
        qsizetype close = findTag(page.first(limit), tagEnd + 1, "/a");
        qsizetype afterAnchor = tagEnd + 1;
        if (close >= 0) {
            // "</a" whose ">" lies beyond the next anchor: the row stops at that anchor.
            const qsizetype closeEnd = page.indexOf('>', close);
            afterAnchor = closeEnd < 0 || closeEnd >= limit ? limit : closeEnd + 1;
        }

        QString name;
        bool folder = false;
        const QByteArray href = hrefOf(page.sliced(pos, tagEnd - pos + 1));
        if (!href.isNull() && childOf(href, pageUrl, pageFolder, &name, &folder)) {
            ListingEntry entry;
            entry.name = name;
            entry.folder = folder;
            // Size and date follow the link (Apache, nginx, lighttpd) or come before it
            // on the same row (IIS).
            const qsizetype end = rowEnd(page, afterAnchor, limit);
            const Words after = words(page.sliced(afterAnchor, end - afterAnchor));
            bool read = false;
            // The first word that is not date-like decides. A size, "<dir>" or "-" (an empty size
            // column) counts as read; any other word stops the scan unread. A lone "/" is skipped.
            for (const QStringView token : after.list) {
                if (token == u"/")
                    continue;
                if (parseSize(token, &entry.size, &entry.sizeRounded)) {
                    read = true;
                    break;
                }
                if (token.compare(u"<dir>", Qt::CaseInsensitive) == 0) {
                    entry.folder = true;
                    read = true;
                    break;
                }
                if (!isDateLike(token)) {
                    read = token == u"-";
                    break;
                }
            }
            // Looks before the link only when nothing follows it on the row. A following word that
            // was not read, such as a description, does not trigger the look-back.
            if (!read && after.list.isEmpty()) {
                const qsizetype start = rowStart(page, pos, previousEnd);
                const Words before = words(page.sliced(start, pos - start));
                if (!before.list.isEmpty()) {
                    const QStringView last = before.list.last();
                    bool rounded = false;
                    qint64 size = -1;
                    if (last.compare(u"<dir>", Qt::CaseInsensitive) == 0)
                        entry.folder = true;
                    else if (parseSize(last, &size, &rounded) && !rounded) // IIS: bytes
                        entry.size = size;
                }
            }
            if (entry.folder) {
                // Folders carry no size, even when a size was read for them.
                entry.size = -1;
                entry.sizeRounded = false;
            }
            // A repeated name keeps its first position. The later link only supplies a size when
            // the first one had none.
            const auto known = byName.constFind(entry.name);
            if (known == byName.constEnd()) {
                byName.insert(entry.name, result.entries.size());
                result.entries.append(std::move(entry));
            } else if (ListingEntry &first = result.entries[*known]; first.size < 0) {
                // Apache's IconsAreLinks: the icon's link comes first, the sized one after.
                first.size = entry.size;
                first.sizeRounded = entry.sizeRounded;
            }
        }
        // Set for every anchor, including ones that are not entries, so each row's look-back stops
        // at the previous link.
        previousEnd = afterAnchor;
        pos = next;
    }
    return result;
}

} // namespace HttpListing
