/*
 * Turns raw FTP directory listings into ListingEntry values. parse splits the data into lines
 * ending in LF or CRLF, skips blank ones, and hands each to the MLSD fact parser or, for LIST
 * output, to parseListLine, which picks EPLF, DOS or Unix form by the first character. Every entry
 * passes through entryLine, which rejects empty names and names containing "/" and drops "." and
 * "..". Lines classed unreadable are kept as text for the caller, while ignored lines such as
 * totals, devices and the folder's own entries disappear.
 */
#include "crawl/FtpListing.h"

#include "components/Utf8Text.h"

#include <QRegularExpression>

#include <array>
#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(QByteArrayView text)
{
    // Empty text is not a number, so number("") gives -1.
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// Digits only, up to 18 of them (no overflow); -1 otherwise.
qint64 number(QByteArrayView text)
{
    // Example: "10240" gives 10240; "12a", "" and a 19-digit word give -1.
    if (!allDigits(text) || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

struct Token
{
    qsizetype start;
    qsizetype end;
};

bool isMonth(QByteArrayView word)
{
    static const std::array<const char *, 12> months = {"jan", "feb", "mar", "apr", "may",
        "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() != 3)
        return false;
    char low[3];
    for (int i = 0; i < 3; ++i)
        low[i] = char(word[i] | 0x20);
    for (const char *m : months) {
        if (std::memcmp(low, m, 3) == 0)
            return true;
    }
    return false;
}

// "10:22" or "2023" (the year of an older file).
bool isTimeOrYear(QByteArrayView word)
{
    if (word.size() == 4 && allDigits(word))
        return true;
    const qsizetype colon = word.indexOf(':');
    // The colon must sit at 1 or 2 with digits on both sides: "9:05" and "10:22" pass, ":22",
    // "100:22" and "10:" fail.
    return colon > 0 && colon <= 2 && allDigits(word.first(colon))
        && allDigits(word.sliced(colon + 1));
}

bool isDay(QByteArrayView word)
{
    // At most two digits, value 1 to 31: "0", "32" and "015" fail.
    const qint64 day = word.size() <= 2 ? number(word) : -1;
    return day >= 1 && day <= 31;
}

// "2023-01-15" of `ls --time-style=long-iso`.
bool isIsoDate(QByteArrayView word)
{
    return word.size() == 10 && word[4] == '-' && word[7] == '-' && allDigits(word.first(4))
        && allDigits(word.sliced(5, 2)) && allDigits(word.sliced(8, 2));
}

bool isPermissions(QByteArrayView word)
{
    // The first letter is the file type; the next nine are the permission letters.
    if (word.size() < 10 || !std::strchr("-dlcbpsD", word[0]))
        return false;
    for (qsizetype i = 1; i < 10; ++i) {
        if (!std::strchr("rwxsStTlL-", word[i]))
            return false;
    }
    // ACL "+", SELinux "." or macOS "@" after the nine letters.
    return word.size() == 10 || (word.size() == 11 && std::strchr("+.@", word[10]));
}

QString text(QByteArrayView bytes)
{
    return Utf8Text::decodeOrLatin1(bytes);
}

FtpListing::Line ignored()
{
    return {FtpListing::LineKind::Ignored, {}};
}

FtpListing::Line unreadable()
{
    return {};
}

FtpListing::Line entryLine(ListingEntry entry)
{
    // A "/" in a name would break the paths built from it, so such a line is unreadable.
    if (entry.name.isEmpty() || entry.name.contains(u'/'))
        return unreadable();
    if (entry.name == u"." || entry.name == u"..")
        return ignored();
    return {FtpListing::LineKind::Entry, std::move(entry)};
}

// "-rw-r--r--   1 owner group   10240 Jan 15 10:22 name" and the same without the group
// column: the date is found first (month, day, time or year), the size is the word before
// it, the name is everything after the date's single blank.
FtpListing::Line parseUnix(QByteArrayView line)
{
    // Only the first 12 words are split; the name is cut from the raw line later, so names with
    // blanks survive.
    Token tokens[12];
    int count = 0;
    qsizetype i = 0;
    while (i < line.size() && count < 12) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        const qsizetype start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        tokens[count++] = {start, i};
    }
    const auto word = [&](int n) {
        return line.sliced(tokens[n].start, tokens[n].end - tokens[n].start);
    };
    // At least six words: permissions, size, three date words and a name.
    if (count < 6 || !isPermissions(word(0)))
        return unreadable();

    // The date: "Jan 15 10:22", "Jan 15  2023", or "2023-01-15 10:22". Links, owner and
    // group come before it, so it is at word 3 at the earliest (no group, no links count).
    int dateEnd = -1; // index of the date's last word
    int sizeIndex = -1;
    // Example: "-rw-r--r-- 1 owner group 10240 Jan 15 10:22 name" matches at word 5 ("Jan"), so
    // the date ends at word 7 and the size is word 4.
    for (int m = 3; m + 1 < count; ++m) {
        if (m + 2 < count && isMonth(word(m)) && isDay(word(m + 1)) && isTimeOrYear(word(m + 2))) {
            dateEnd = m + 2;
            sizeIndex = m - 1;
            break;
        }
        if (isIsoDate(word(m)) && isTimeOrYear(word(m + 1))) {
            dateEnd = m + 1;
            sizeIndex = m - 1;
            break;
        }
    }
    if (dateEnd < 0)
        return unreadable();
    const char type = word(0)[0];
    if (type == 'c' || type == 'b' || type == 'p' || type == 's' || type == 'D')
        return ignored(); // devices ("1, 3" where the size goes), pipes, sockets, doors
    // The name starts one byte after the date's last word, so any further blanks belong to the
    // name.
    const qsizetype nameStart = tokens[dateEnd].end + 1;
    if (nameStart >= line.size())
        return unreadable();
    // The word before the date must be a number even for folders and links, whose sizes are then
    // not used.
    const qint64 size = number(word(sizeIndex));
    if (size < 0)
        return unreadable();

    ListingEntry entry;
    QByteArrayView name = line.sliced(nameStart);
    if (type == 'l') {
        entry.symlink = true;
        // The first " -> " splits the link name from its target.
        const qsizetype arrow = name.indexOf(" -> ");
        if (arrow >= 0) {
            entry.linkTarget = text(name.sliced(arrow + 4));
            name = name.first(arrow);
        }
        // The size shown is the link's own (its target's length), not the file's.
    } else {
        entry.folder = type == 'd';
        if (!entry.folder)
            entry.size = size;
    }
    entry.name = text(name);
    return entryLine(std::move(entry));
}

// "01-15-23  10:22PM       <DIR>          name" / "01-15-2023  10:22AM   4404019 name".
FtpListing::Line parseDos(QByteArrayView line)
{
    // Month-day-year with a two- or four-digit year, a time with optional AM/PM, then "<DIR>" or a
    // size, then the rest of the line as the name.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+"
        "(<DIR>|\\d+)\\s+(.+)$"));
    // Decoded before matching, so the name capture is already text.
    const QString lineText = text(line);
    const QRegularExpressionMatch match = form.match(lineText);
    if (!match.hasMatch())
        return unreadable();
    ListingEntry entry;
    entry.name = match.captured(8);
    if (match.captured(7) == u"<DIR>") {
        entry.folder = true;
    } else {
        bool ok = false;
        entry.size = match.capturedView(7).toLongLong(&ok);
        if (!ok)
            return unreadable();
    }
    return entryLine(std::move(entry));
}

// "+i8388621.48594,m825718503,r,s280,\tdjb.html" (EPLF): facts up to the tab, then the
// name; "r" a file that can be fetched, "/" a folder.
FtpListing::Line parseEplf(QByteArrayView line)
{
    const qsizetype tab = line.indexOf('\t');
    if (tab < 0)
        return unreadable();
    ListingEntry entry;
    bool file = false;
    // The facts lie between the leading "+" and the tab, separated by commas.
    for (const QByteArray &fact : line.sliced(1, tab - 1).toByteArray().split(',')) {
        if (fact == "r")
            file = true;
        else if (fact == "/")
            entry.folder = true;
        else if (fact.startsWith('s'))
            entry.size = number(fact.sliced(1));
    }
    // An entry that is neither fetchable nor a folder is ignored.
    if (!file && !entry.folder)
        return ignored();
    if (entry.folder)
        entry.size = -1;
    entry.name = text(line.sliced(tab + 1));
    return entryLine(std::move(entry));
}

} // namespace

namespace FtpListing {

Line parseMlsdLine(QByteArrayView line)
{
    // "type=file;size=10240;modify=20230115102200; name": facts end at the first blank.
    const qsizetype blank = line.indexOf(' ');
    // Needs at least one fact before the first blank and an "=" somewhere; otherwise the line is
    // unreadable.
    if (blank <= 0 || !line.contains('='))
        return unreadable();
    ListingEntry entry;
    QByteArray type;
    for (const QByteArray &fact : line.first(blank).toByteArray().split(';')) {
        const qsizetype equals = fact.indexOf('=');
        // Facts without a key, such as the empty one after a trailing ";", are skipped.
        if (equals <= 0)
            continue;
        // Keys and the type value are compared in lowercase.
        const QByteArray key = fact.first(equals).toLower();
        const QByteArray value = fact.sliced(equals + 1);
        if (key == "type") {
            type = value.toLower();
        } else if (key == "size" || key == "sizd") {
            entry.size = number(value);
        }
    }
    if (type.isEmpty())
        return unreadable();
    // cdir and pdir name the listed folder and its parent.
    if (type == "cdir" || type == "pdir")
        return ignored();
    if (type == "dir") {
        entry.folder = true;
        entry.size = -1;
    } else if (type.startsWith("os.unix=slink") || type == "os.unix=symlink") {
        entry.symlink = true;
        entry.size = -1;
        const QByteArray facts = line.first(blank).toByteArray();
        // Lowercasing keeps the length, so the offset found in the copy applies to the original;
        // example "type=OS.unix=slink:/pub/x;size=5; name" gives target "/pub/x".
        const qsizetype at = facts.toLower().indexOf("=slink:");
        if (at >= 0) {
            const qsizetype end = facts.indexOf(';', at);
            entry.linkTarget = text(facts.mid(at + 7, end < 0 ? -1 : end - at - 7));
        }
    } else if (type != "file") {
        return ignored(); // OS.unix=chr-1/3 and other kinds that are no files
    }
    // The name is everything after the first blank, blanks included.
    entry.name = text(line.sliced(blank + 1));
    return entryLine(std::move(entry));
}

Line parseListLine(QByteArrayView line)
{
    if (line.isEmpty())
        return ignored();
    // The "total 1234" header of ls output is ignored.
    if (line.startsWith("total ") && allDigits(line.sliced(6).trimmed()))
        return ignored();
    if (line[0] == '+')
        return parseEplf(line);
    // A leading digit is taken as the DOS form; anything else is tried as Unix form.
    if (isDigit(line[0]))
        return parseDos(line);
    return parseUnix(line);
}

Listing parse(QByteArrayView data, bool mlsd)
{
    Listing listing;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        // A last line without a newline is read to the end of the data.
        if (end < 0)
            end = data.size();
        QByteArrayView line = data.sliced(start, end - start);
        start = end + 1;
        // CRLF line ends lose their CR here, so parsers see only the line's text.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        Line parsed = mlsd ? parseMlsdLine(line) : parseListLine(line);
        if (parsed.kind == LineKind::Entry)
            listing.entries.append(std::move(parsed.entry));
        else if (parsed.kind == LineKind::Unreadable)
            listing.unreadable.append(Utf8Text::decodeOrLatin1(line));
    }
    return listing;
}

} // namespace FtpListing
