#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Encoders for uuencode, Base64 and yEnc written from the formats, independently of the
// decoder, for tests and the decoding benchmark. Lines end with CR LF unless eol says other.
namespace EncodedTextWriter {

// One uuencode data line of up to 63 bytes; `zero` stands for the six bits 0 ("`" or " ").
QByteArray uuLine(QByteArrayView bytes, char zero = '`');
// Data lines of 45 bytes (the last one shorter), no begin / end lines.
QByteArray uuLines(QByteArrayView bytes, char zero = '`', QByteArrayView eol = "\r\n");
// "begin 644 NAME", the data lines, the zero-length line, "end".
QByteArray uuFile(
    QByteArrayView bytes, QByteArrayView name, char zero = '`', QByteArrayView eol = "\r\n");

// Base64 lines of 76 characters.
QByteArray base64Lines(QByteArrayView bytes, QByteArrayView eol = "\r\n");

// yEnc data lines of `lineLength` characters (an escape may make one a character longer),
// kept across calls so a large file is encoded piece by piece. NUL, LF, CR and "=" are
// escaped, and TAB and blank at the start or end of a full line and "." at its start.
class YencWriter
{
public:
    explicit YencWriter(int lineLength = 128, QByteArrayView eol = "\r\n");
    void encode(QByteArrayView bytes, QByteArray &out);
    void finish(QByteArray &out); // ends an unfinished line

private:
    int m_lineLength;
    QByteArray m_eol;
    int m_column = 0;
};

QByteArray yencLines(QByteArrayView bytes, int lineLength = 128, QByteArrayView eol = "\r\n");

// A single-part yEnc file: =ybegin, data, =yend with size= and crc32=.
QByteArray yencSingle(QByteArrayView file, QByteArrayView name, int lineLength = 128);

// Part `part` of `total`: bytes first..last (from 1) of the file, =yend with pcrc32= and,
// on the last part, crc32= of the whole file.
QByteArray yencPart(QByteArrayView file, QByteArrayView name, int part, int total, qint64 first,
    qint64 last, int lineLength = 128);

// The headers of a news article and the empty line after them.
QByteArray articleHeaders(QByteArrayView subject);

} // namespace EncodedTextWriter
