/*
 * Builds encoded test input: uuencode, base64 and yEnc bodies, whole yEnc files and numbered parts
 * with their CRCs, and news article headers. The line helpers cut input into fixed chunks and
 * encode each; yEnc goes through YencWriter, which keeps its column between calls so a body can be
 * fed in pieces and closed with finish.
 */
#include "EncodedTextWriter.h"

#include "components/EncodedText.h"

#include <QHashFunctions>

namespace EncodedTextWriter {

// A length character, then four characters per three bytes, a short last group padded with zero
// bits; e.g. "Cat" (0x43 0x61 0x74) gives '#' and the groups 16, 54, 5, 52 as "0V%T". The value 0
// is written as `zero`.
QByteArray uuLine(QByteArrayView bytes, char zero)
{
    const auto six = [zero](quint32 v) { return v == 0 ? zero : char(32 + v); };
    QByteArray line(1, six(quint32(bytes.size())));
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        quint32 v = 0;
        for (qsizetype k = 0; k < 3; ++k)
            v = v << 8 | (i + k < bytes.size() ? uchar(bytes[i + k]) : 0);
        for (int shift = 18; shift >= 0; shift -= 6)
            line += six((v >> shift) & 63);
    }
    return line;
}

QByteArray uuLines(QByteArrayView bytes, char zero, QByteArrayView eol)
{
    QByteArray out;
    // 45 bytes make one 61-character line; the extra room covers a short last line.
    out.reserve(bytes.size() / 45 * (62 + eol.size()) + 70);
    for (qsizetype at = 0; at < bytes.size(); at += 45) {
        out += uuLine(bytes.sliced(at, std::min<qsizetype>(45, bytes.size() - at)), zero);
        out += eol;
    }
    return out;
}

QByteArray uuFile(QByteArrayView bytes, QByteArrayView name, char zero, QByteArrayView eol)
{
    // The lone `zero` line is the zero-length line that closes the data before "end".
    return "begin 644 " + name.toByteArray() + eol.toByteArray() + uuLines(bytes, zero, eol) + zero
        + eol.toByteArray() + "end" + eol.toByteArray();
}

QByteArray base64Lines(QByteArrayView bytes, QByteArrayView eol)
{
    QByteArray out;
    // 57 is a multiple of three, so only the last chunk can carry padding and each full line is 76
    // characters.
    for (qsizetype at = 0; at < bytes.size(); at += 57) {
        out += bytes.sliced(at, std::min<qsizetype>(57, bytes.size() - at))
                   .toByteArray()
                   .toBase64();
        out += eol;
    }
    return out;
}

YencWriter::YencWriter(int lineLength, QByteArrayView eol)
    : m_lineLength(lineLength)
    , m_eol(eol.toByteArray())
{
}

void YencWriter::encode(QByteArrayView bytes, QByteArray &out)
{
    for (char byte : bytes) {
        // Bytes shift by 42 modulo 256; e.g. 0xD6 becomes 0, which is escaped as "=@".
        const char c = char(uchar(byte) + 42);
        const bool lineEnd = m_column + 1 >= m_lineLength;
        const bool critical = c == '\0' || c == '\n' || c == '\r' || c == '=';
        // Tab and space are escaped at the first or last place of a line, a dot only at the first.
        const bool edge = ((m_column == 0 || lineEnd) && (c == '\t' || c == ' '))
            || (m_column == 0 && c == '.');
        if (critical || edge) {
            out += '=';
            out += char(c + 64);
            // An escape takes two columns, so a line can end one character past lineLength.
            m_column += 2;
        } else {
            out += c;
            ++m_column;
        }
        if (m_column >= m_lineLength) {
            out += m_eol;
            m_column = 0;
        }
    }
}

void YencWriter::finish(QByteArray &out)
{
    if (m_column > 0)
        out += m_eol;
    m_column = 0;
}

QByteArray yencLines(QByteArrayView bytes, int lineLength, QByteArrayView eol)
{
    QByteArray out;
    YencWriter writer(lineLength, eol);
    writer.encode(bytes, out);
    writer.finish(out);
    return out;
}

QByteArray yencSingle(QByteArrayView file, QByteArrayView name, int lineLength)
{
    // The CRC is written as eight lowercase hex digits, zero-padded.
    return QByteArray("=ybegin line=%1 size=%2 name=")
               .replace("%1", QByteArray::number(lineLength))
               .replace("%2", QByteArray::number(file.size()))
        + name.toByteArray() + "\r\n" + yencLines(file, lineLength)
        + "=yend size=" + QByteArray::number(file.size()) + " crc32="
        + QByteArray::number(EncodedText::crc32(file), 16).rightJustified(8, '0') + "\r\n";
}

QByteArray yencPart(QByteArrayView file, QByteArrayView name, int part, int total, qint64 first,
    qint64 last, int lineLength)
{
    // first and last are 1-based and inclusive: first 1, last 100 takes bytes 0 to 99.
    const QByteArrayView data = file.sliced(first - 1, last - first + 1);
    const auto hex = [](quint32 crc) { return QByteArray::number(crc, 16).rightJustified(8, '0'); };
    QByteArray out = "=ybegin part=" + QByteArray::number(part)
        + " total=" + QByteArray::number(total) + " line=" + QByteArray::number(lineLength)
        + " size=" + QByteArray::number(file.size()) + " name=" + name.toByteArray() + "\r\n"
        + "=ypart begin=" + QByteArray::number(first) + " end=" + QByteArray::number(last) + "\r\n"
        + yencLines(data, lineLength) + "=yend size=" + QByteArray::number(data.size())
        + " part=" + QByteArray::number(part) + " pcrc32=" + hex(EncodedText::crc32(data));
    // Only the last part carries the whole file's CRC; the begin line's size is the file's, the
    // end line's the part's.
    if (part == total)
        out += " crc32=" + hex(EncodedText::crc32(file));
    return out + "\r\n";
}

QByteArray articleHeaders(QByteArrayView subject)
{
    // The Message-ID comes from the subject's hash; Lines stays 1000 whatever the body.
    return "Path: news.example.org!not-for-mail\r\n"
           "From: Poster <poster@example.org>\r\n"
           "Newsgroups: alt.binaries.test\r\n"
           "Subject: "
        + subject.toByteArray()
        + "\r\n"
          "Message-ID: <"
        + QByteArray::number(qHash(subject.toByteArray()), 16)
        + "@example.org>\r\n"
          "Lines: 1000\r\n"
          "\r\n";
}

} // namespace EncodedTextWriter
