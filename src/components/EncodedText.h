#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// The three ways binary files travel inside news articles and mail — uuencode, Base64 (MIME)
// and yEnc — as pure functions over lines and chunks of bytes. AttachmentDecoder streams a
// file through them. None of them reads outside the view it is given, and the decoders write
// into a buffer the caller sized (the bound is given with each), so a whole file never has
// to be in memory and no byte costs an allocation.
//
// A "line" is the text between two LFs, without the LF; a CR at its end is no data in any of
// the three forms and is ignored by every function here.
namespace EncodedText {

// ---- CRC32 (zlib's: the one of yEnc, PKZIP and PNG) ----

quint32 crc32(QByteArrayView data, quint32 crc = 0);
// The CRC32 of A followed by B, from the CRC32 of each and the length of B; so parts that
// arrive in any order give the CRC of the whole file without reading it again.
quint32 crc32Combine(quint32 crcA, quint32 crcB, qint64 lengthB);

// The line without a CR at its end.
QByteArrayView withoutCr(QByteArrayView line);

// ---- uuencode ----
//
// "begin MODE NAME", data lines, a zero-length line ("`" or a space), "end". A data line is
// a length character (32 + n, or "`" for 0) and n bytes in groups of three, each group four
// characters 32 + six bits (space and "`" both stand for 0).

struct UuBegin
{
    QByteArray mode; // three or four octal digits, as written
    QByteArray name; // the rest of the line, blanks at its end removed; raw, maybe a path
};

// "begin" (any letter case) at the start of the line, blanks, a mode of three or four octal
// digits, blanks, the name. "Beginning of file" or "begin-base64" are no begin lines.
std::optional<UuBegin> parseUuBegin(QByteArrayView line);

// "end", blanks after it allowed.
bool isUuEnd(QByteArrayView line);

// How far a data line may disagree with its length character: up to this many characters
// missing (read as zero: mail and news servers strip blanks at line ends, and some encoders
// leave the last group short) or extra (a checksum character some encoders add).
inline constexpr int kUuLengthSlack = 2;
// The most bytes one line can hold (length character "_").
inline constexpr int kUuMaxLineBytes = 63;

// Decodes one data line into out (kUuMaxLineBytes bytes at least) and returns the number of
// bytes, 0 for the zero-length line. -1 when the line is no data line: empty, a character
// outside 32..96, or a length the characters disagree with by more than kUuLengthSlack.
int decodeUuLine(QByteArrayView line, char *out);
QByteArray decodeUuLine(QByteArrayView line, bool *isData);

// ---- Base64 (MIME) ----

// Where a Base64 stream stands between chunks: up to three characters of an unfinished
// group, and whether padding ("=") ended the data.
struct Base64State
{
    quint32 bits = 0;
    int count = 0; // characters of the unfinished group
    bool finished = false; // padding seen: nothing after it is data
    qint64 groups = 0; // characters taken so far, for telling a stream from nothing
};

// Decodes a chunk of a stream: characters of the alphabet are data, "=" ends the data, every
// other byte (line breaks, blanks, junk) is skipped. Returns the bytes written to out, which
// must hold chunk.size() / 4 * 3 + 3 bytes.
qsizetype decodeBase64(QByteArrayView chunk, Base64State &state, char *out);

// The bytes a stream still owes at its end: an unfinished group of two or three characters
// (an encoder that left out the padding) gives one or two bytes into out (2 bytes at
// least); returns -1 when one character is left over, which no encoder writes: the stream
// was cut off.
int finishBase64(Base64State &state, char *out);

// A line of the data: only alphabet characters, then at most two "=", blanks around
// allowed. An empty line is not one.
bool isBase64Line(QByteArrayView line);

// The line decoded as part of the stream when isBase64Line(line); -1 (and the state left
// alone) when it is not. After the padding (state.finished) a data line gives 0 bytes.
// out as for decodeBase64.
qsizetype decodeBase64Line(QByteArrayView line, Base64State &state, char *out);

// "Content-Transfer-Encoding: base64" in any letter case, blanks around the value allowed.
bool isBase64TransferEncoding(QByteArrayView headerLine);

// The value of a MIME parameter (such as filename or name) in a header line or its folded
// continuation: found after ";" or a blank, "=" right after the name; a quoted value loses
// its quotes (and "\" escapes), a bare one ends at ";" or a blank. Raw bytes, maybe a path.
std::optional<QByteArray> mimeParameter(QByteArrayView headerLine, QByteArrayView name);

// ---- yEnc ----
//
// "=ybegin part=N total=T line=L size=S name=NAME", for a part "=ypart begin=B end=E" (the
// part's first and last byte in the file, from 1), data lines, "=yend size=Z part=N
// pcrc32=H crc32=H". Each byte is (b + 42) mod 256; NUL, LF, CR and "=" (and, by choice of
// the encoder, others) are written "=" then (b + 42 + 64) mod 256.

struct YencBegin
{
    qint64 size = -1; // of the whole file
    int part = 0; // 0 when the line has no part=: a single-part posting
    int total = 0;
    int line = 0;
    QByteArray name; // the rest of the line after "name=", raw, maybe a path
};

struct YencPart
{
    qint64 begin = 0;
    qint64 end = 0;
};

struct YencEnd
{
    qint64 size = -1;
    int part = 0;
    std::optional<quint32> partCrc; // pcrc32=
    std::optional<quint32> fileCrc; // crc32=
};

// Each gives nothing when the line is not its keyword line or lacks a required value:
// =ybegin needs size= and name=, =ypart both begin= and end= with 1 <= begin <= end,
// =yend size=. A number that does not fit, or a CRC that is not 1 to 8 hex digits, makes
// the line unusable too.
std::optional<YencBegin> parseYbegin(QByteArrayView line);
std::optional<YencPart> parseYpart(QByteArrayView line);
std::optional<YencEnd> parseYend(QByteArrayView line);

// Where a yEnc stream stands between chunks.
struct YencState
{
    bool lineStart = true; // the next byte begins a line
    bool escape = false; // an "=" was the last byte: the next data byte is escaped
};

struct YencStep
{
    qsizetype consumed = 0; // bytes of the chunk used
    qsizetype written = 0; // bytes written to out
    bool atKeyword = false; // stopped at the start of a line beginning "=y"
};

// Decodes data lines from a chunk that may cut lines anywhere. CR and LF are skipped; it
// stops before a line that begins "=y" (=yend, or the next =ybegin), which the caller reads
// as a line. Without endOfInput it may leave the last byte unconsumed when it cannot
// yet tell what they are (a line start that may become "=y"); pass them again with more.
// An "=" at the end of a line escapes the next line's first byte, as lenient decoders do.
// out must hold chunk.size() + 8 bytes.
YencStep decodeYenc(QByteArrayView chunk, YencState &state, char *out, bool endOfInput);

// One data line decoded on its own.
QByteArray decodeYencLine(QByteArrayView line);

} // namespace EncodedText
