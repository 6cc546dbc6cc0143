/*
 * Reads XHDR/HDR answer lines and writes them into item lists, and derives the names of a group's
 * cache files. classify parses the article number, drops picture subjects and lines without a part
 * marker, and marks first parts as postings. addHeaderLine runs classify and then inserts the line
 * into whichever of the given lists are set. cacheBaseName turns a group name into one ASCII file
 * name by escaping UTF-8 bytes and shortening it with a SHA-256 mark past kMaxBaseBytes;
 * cacheFiles joins that base to the install folder.
 */
#include "usenet/HeaderLines.h"

#include "components/ItemList.h"
#include "usenet/SubjectRules.h"

#include <QCryptographicHash>

#include <limits>

using namespace Qt::StringLiterals;

namespace HeaderLines {

namespace {

constexpr char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// Whether `text` holds `word` (upper-case ASCII) ignoring the case of ASCII letters.
bool containsUpper(QStringView text, QLatin1StringView word)
{
    const qsizetype last = text.size() - word.size();
    // Testing the first character alone rejects most positions cheaply; the full comparison then
    // resumes at index 1. Every call here passes a non-empty word such as "JPG".
    const char16_t first = char16_t(word.front().unicode());
    for (qsizetype at = 0; at <= last; ++at) {
        if (asciiUpper(text[at].unicode()) != first)
            continue;
        qsizetype i = 1;
        while (i < word.size() && asciiUpper(text[at + i].unicode()) == word[i].unicode())
            ++i;
        if (i == word.size())
            return true;
    }
    return false;
}

bool isSafeFileNameCharacter(char16_t c)
{
    // Printable ASCII except the path separators, the escape character itself and "_",
    // which stands for the dots.
    return c > 0x20 && c < 0x7f && c != u'/' && c != u'\\' && c != u'%' && c != u'_';
}

} // namespace

QString fieldName(Field field)
{
    return field == Field::Subject ? u"Subject"_s : u"Message-ID"_s;
}

std::optional<qint32> articleNumber(QStringView line)
{
    const qsizetype space = line.indexOf(u' ');
    // Zero means the line starts with a space, so the number would be empty; negative means there
    // is no space at all.
    if (space <= 0)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : line.first(space)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Checked after each digit, so a long run of digits stops before the qint64 can overflow:
        // "2147483648 x" gives nothing.
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    // Only an all-zero number gets here below 1, as in "000 subject"; leading zeros before other
    // digits are accepted.
    if (value < 1)
        return std::nullopt;
    return qint32(value);
}

bool isSkippedSubject(QStringView line)
{
    // "123 pic.jpg (1/2)" is skipped for "JPG", and "123 readme" is skipped for having no "/".
    return containsUpper(line, "JPG"_L1) || containsUpper(line, "GIF"_L1) || line.contains(u"(0/")
        || !line.contains(u'/');
}

bool isFirstPartSubject(QStringView line)
{
    // The digit must be followed directly by the slash, so "(11/5)" matches none of these, while
    // "(1/5)" and "[001/9]" match.
    for (const QStringView marker : { u"(1/", u"(01/", u"(001/", u"[1/", u"[01/", u"[001/" }) {
        if (line.contains(marker))
            return true;
    }
    return false;
}

LineRows classify(QStringView line, Field field)
{
    LineRows rows;
    const std::optional<qint32> article = articleNumber(line);
    if (!article)
        return rows;
    // Subject rules apply only to subject lines; a Message-ID line with a valid number is always
    // Listed.
    if (field == Field::Subject && isSkippedSubject(line))
        return rows;
    rows.article = *article;
    rows.kind = LineRows::Kind::Listed;
    // Only subject lines can become postings; article 4711 gives the tag "4711" and the cleaned
    // subject as the row text.
    if (field == Field::Subject && isFirstPartSubject(line)) {
        rows.kind = LineRows::Kind::Posting;
        rows.resultText = SubjectRules::CleanSubject(line);
        rows.resultTag = QString::number(*article);
    }
    return rows;
}

LineRows addHeaderLine(const QString &line, Field field, const MessageLists &lists)
{
    const LineRows rows = classify(line, field);
    // A skipped line writes nothing to any list.
    if (rows.kind == LineRows::Kind::Skipped)
        return rows;
    if (field == Field::MessageId) {
        // Each list pointer may be null, and then that list is simply not written.
        if (lists.messageIds)
            lists.messageIds->insertItem(lists.messageIds->count(), line);
        return rows;
    }
    if (lists.subjects)
        lists.subjects->insertItem(lists.subjects->currentIndex(), line, kSubjectTag);
    // The subject row has already been inserted above, so a posting adds a second row here, at the
    // end of results.
    if (rows.kind == LineRows::Kind::Posting && lists.results) {
        lists.results->insertItem(
            lists.results->count(), rows.resultText, rows.resultTag, 0, lists.resultPicture);
    }
    return rows;
}

void SetMessageIcons(ItemList &results, int picture)
{
    // The earlier redraw setting is restored afterwards, so a caller that had already turned
    // drawing off keeps it off.
    const bool redraw = results.redraw();
    results.setRedraw(false);
    for (int i = 0; i < results.count(); ++i)
        results.setPicture(i, picture);
    results.setRedraw(redraw);
}

QString cacheBaseName(QStringView group)
{
    QString base;
    base.reserve(group.size());
    // Works on UTF-8 bytes, so every byte of a non-ASCII character is escaped separately: "é"
    // becomes "%C3%A9".
    const QByteArray utf8 = group.toUtf8();
    for (const char byte : utf8) {
        const auto c = char16_t(uchar(byte));
        // Dots become "_", which is why a real "_" is escaped as "%5F": "a_b" gives "a%5Fb", which
        // stays apart from "a_b" for "a.b".
        if (c == u'.')
            base += u'_';
        else if (isSafeFileNameCharacter(c))
            base += QChar(c);
        else
            base += u'%' + QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
    }
    // Everything is ASCII now, so characters and bytes agree.
    if (base.size() > kMaxBaseBytes) {
        // The hash covers the whole name, so two long names that share the kept start still get
        // different bases.
        const QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
        const QString mark = u'~' + QString::fromLatin1(digest.toHex().left(16));
        // The mark is 17 characters, so 231 characters of the start are kept and the result is
        // exactly kMaxBaseBytes long.
        base = base.left(kMaxBaseBytes - mark.size()) + mark;
    }
    return base;
}

CacheFiles cacheFiles(const QString &installFolder, QStringView group)
{
    // The base holds no separator and no dot, so it is one plain name inside the folder
    // (never "." or "..", never absolute). Joined by hand: QDir::filePath gives the folder
    // itself for an empty name, which would put the files beside the folder.
    QString base = installFolder;
    // The separator is added only when missing, so "/opt/app/" and "/opt/app" give the same paths.
    if (!base.endsWith(u'/'))
        base += u'/';
    base += cacheBaseName(group);
    // The order follows CacheFiles: results, subjects, then messageIds.
    return { base + u"_1.~tmp"_s, base + u"_2.~tmp"_s, base + u"_3.~tmp"_s };
}

} // namespace HeaderLines
