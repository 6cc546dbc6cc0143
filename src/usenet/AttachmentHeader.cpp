#include "usenet/AttachmentHeader.h"

#include "components/Utf8Text.h"
#include "download/LinkParts.h"
#include "usenet/SubjectRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace AttachmentHeader {

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// First position of `needle` (upper case) in `text` at or after `from`, ignoring the
// letter case of ASCII letters; -1 when absent.
qsizetype findNoCase(QByteArrayView text, QByteArrayView needle, qsizetype from = 0)
{
    if (from < 0 || needle.isEmpty() || text.size() - from < needle.size())
        return -1;
    const auto it = std::search(text.begin() + from, text.end(), needle.begin(), needle.end(),
        [](char a, char b) { return upper(a) == b; });
    return it == text.end() ? -1 : it - text.begin();
}

qsizetype lineEnd(QByteArrayView text, qsizetype from)
{
    const qsizetype cr = text.indexOf('\r', from);
    const qsizetype lf = text.indexOf('\n', from);
    if (cr < 0)
        return lf < 0 ? text.size() : lf;
    return lf < 0 ? cr : std::min(cr, lf);
}

bool atLineStart(QByteArrayView text, qsizetype pos)
{
    return pos == 0 || text.at(pos - 1) == '\n';
}

// The value of a MIME parameter that starts at `pos` (right after "filename=" or "name="):
// inside double quotes when it starts with one, else to the line's end.
QByteArray parameterValue(QByteArrayView text, qsizetype pos)
{
    const qsizetype end = lineEnd(text, pos);
    QByteArrayView value = text.sliced(pos, end - pos);
    if (const qsizetype quote = value.indexOf('"'); quote >= 0) {
        value = value.sliced(quote + 1);
        if (const qsizetype close = value.indexOf('"'); close >= 0)
            value = value.first(close);
    }
    return value.trimmed().toByteArray();
}

Found scanBase64(QByteArrayView text, qsizetype encodingHeader)
{
    Found found;
    found.encoding = Encoding::Base64;
    static constexpr QByteArrayView kFileName = "filename=";
    static constexpr QByteArrayView kBlankLine = "\r\n\r\n";
    if (const qsizetype at = text.indexOf(kFileName); at >= 0) {
        const qsizetype value = at + kFileName.size();
        found.rawName = parameterValue(text, value);
        const qsizetype blank = text.indexOf(kBlankLine, value);
        // No empty line after the name: the old rule drops three characters, which leaves
        // the decoder to find the data.
        found.dataStart = blank >= 0 ? blank + kBlankLine.size() : std::min(text.size(), value + 3);
        return found;
    }
    // No "filename=": the part's header block may still name it with "name=". The block
    // runs from the empty line before the encoding header to the one after it.
    const qsizetype before = text.first(encodingHeader).lastIndexOf(kBlankLine);
    const qsizetype blockStart = before < 0 ? 0 : before + kBlankLine.size();
    qsizetype blockEnd = text.indexOf(kBlankLine, encodingHeader);
    if (blockEnd < 0)
        blockEnd = text.size();
    const QByteArrayView block = text.sliced(blockStart, blockEnd - blockStart);
    for (qsizetype from = 0; (from = findNoCase(block, "NAME=", from)) >= 0; from += 5) {
        // "name=" itself, not the end of "filename=" or of another word.
        if (from > 0 && (std::isalnum(uchar(block.at(from - 1))) || block.at(from - 1) == '-'))
            continue;
        found.rawName = parameterValue(block, from + 5);
        break;
    }
    // The decoder reads the header block itself from the encoding's line on.
    qsizetype lineStart = encodingHeader;
    while (lineStart > 0 && text.at(lineStart - 1) != '\n')
        --lineStart;
    found.dataStart = lineStart;
    return found;
}

std::optional<Found> scanYenc(QByteArrayView text)
{
    static constexpr QByteArrayView kBegin = "=ybegin ";
    for (qsizetype at = 0; (at = text.indexOf(kBegin, at)) >= 0; at += kBegin.size()) {
        if (!atLineStart(text, at))
            continue;
        const qsizetype end = lineEnd(text, at);
        const QByteArrayView line = text.sliced(at, end - at);
        Found found;
        found.encoding = Encoding::Yenc;
        // name= is the last keyword and runs to the line's end, blanks included.
        if (const qsizetype name = line.indexOf(" name="); name >= 0)
            found.rawName = line.sliced(name + 6).trimmed().toByteArray();
        return found;
    }
    return std::nullopt;
}

std::optional<Found> scanUuencode(QByteArrayView text)
{
    // "begin", a separator and the mode's first digit, at the start of a line: a "begin"
    // inside a header or a sentence ("Beginning of file ...") is no begin line.
    for (qsizetype at = 0; (at = findNoCase(text, "BEGIN", at)) >= 0; at += 5) {
        if (!atLineStart(text, at) || at + 6 >= text.size())
            continue;
        const char digit = text.at(at + 6);
        if (digit < '0' || digit > '9')
            continue;
        const qsizetype end = lineEnd(text, at);
        QByteArrayView rest = text.sliced(at + 6, end - at - 6);
        if (const qsizetype space = rest.indexOf(' '); space >= 0)
            rest = rest.sliced(space + 1);
        Found found;
        found.encoding = Encoding::Uuencode;
        found.rawName = rest.toByteArray();
        return found;
    }
    return std::nullopt;
}

} // namespace

Found scan(QByteArrayView article)
{
    if (const qsizetype header = findNoCase(article, "CONTENT-TRANSFER-ENCODING: BASE64");
        header >= 0)
        return scanBase64(article, header);
    if (std::optional<Found> found = scanYenc(article))
        return *found;
    if (std::optional<Found> found = scanUuencode(article))
        return *found;
    return {};
}

QByteArrayView cutAfterUuEnd(QByteArrayView text)
{
    static constexpr QByteArrayView kEnd = "\r\nend";
    const qsizetype at = text.indexOf(kEnd);
    return at < 0 ? text : text.first(at + kEnd.size());
}

QString localName(QByteArrayView rawName)
{
    QByteArrayView name = rawName;
    for (char stop : { '\n', '\v', '\r' }) {
        if (const qsizetype at = name.indexOf(stop); at >= 0)
            name = name.first(at);
    }
    QString text = Utf8Text::decodeOrLatin1(name);
    for (QChar separator : { u'\\', u'/', u':' }) {
        if (const qsizetype at = text.lastIndexOf(separator); at >= 0)
            text = text.mid(at + 1);
    }
    auto isQuote = [](QChar c) { return c == u'"' || c == u'\''; };
    while (!text.isEmpty() && isQuote(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isQuote(text.back()))
        text.chop(1);
    if (text.trimmed().isEmpty())
        return {};
    return LinkParts::localFileName(text);
}

QString subjectName(const QString &subjectLine)
{
    QString name = SubjectRules::CleanSubject(subjectLine);
    if (const SubjectRules::MarkerPositions marker = SubjectRules::scanPartMarker(name);
        marker.isMarker())
        name = name.left(marker.opening - 1);
    name.replace(u'/', u'_').replace(u'\\', u'_');
    return LinkParts::safeLocalName(name.trimmed());
}

QString tempFileName(double fraction)
{
    const double clamped = std::clamp(fraction, 0.0, std::nextafter(1.0, 0.0));
    return QString::number(100000 + qint64(255996 * clamped)) + QStringLiteral(".tmp");
}

} // namespace AttachmentHeader
