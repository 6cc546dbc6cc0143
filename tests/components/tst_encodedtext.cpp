/*
 * Checks the EncodedText decoders for CRC-32, uuencode, Base64 and yEnc through Qt Test
 * data-driven slots: each `_data` slot fills a table and its partner fetches a row, calls the
 * library and compares every expected column. Helpers in the anonymous namespace supply inputs and
 * oracles: all 256 byte values, seeded random bytes, a chunked Base64 driver that carries one
 * Base64State across pieces, a bit-by-bit CRC-32 and a byte-at-a-time yEnc decoder. The streaming
 * tests cut text into pieces and feed any unconsumed bytes back into the next call. This checks
 * that the decoders give the same bytes, and stop at the same place, however the input is split.
 * Encoded samples come from a second encoder and from EncodedTextWriter's uuLine and yencLines.
 */
#include "EncodedTextWriter.h"
#include "components/EncodedText.h"

#include <QRandomGenerator>
#include <QTest>

using namespace EncodedText;
using EncodedTextWriter::uuLine;
using EncodedTextWriter::yencLines;

// QTest columns and QTEST need these types registered as metatypes; mimeParameter_data and
// parseYend_data store std::optional values in their tables.
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// Bytes 0 to 255 in ascending order; char(i) keeps the bit pattern even where char is signed, so
// the array holds every byte value once.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

// Same seed, same bytes, so a failing row reproduces on every run; bounded(256) yields 0 to 255.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator random(seed);
    // Qt::Uninitialized skips a fill that the loop below would overwrite anyway.
    QByteArray bytes(n, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The same bytes as uuenview 0.5.20 wrote them (yEnc, uuencode, Base64) for the file
// `allBytes() + kSampleTail`: an encoder this project did not write.
const QByteArray kSampleTail = "Haulwave test data, all bytes above.\n";

// yEnc text with its LF line breaks left in; decodeYencLine_data passes all of it to
// decodeYencLine as one line and expects the breaks to be skipped.
const QByteArray kUuenviewYenc
    = "*+,-./0123456789:;<=}>\x3f@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz"
      "{|}~\x7f\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f\x90\x91\x92\x93"
      "\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\n"
      "\xa9\xaa\xab\xac\xad\xae\xaf\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbd\xbe"
      "\xbf\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf\xd0\xd1\xd2\xd3\xd4"
      "\xd5\xd6\xd7\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea"
      "\xeb\xec\xed\xee\xef\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff=@"
      "\x01\x02\x03\x04\x05\x06\x07\x08=I=J\x0b\x0c=M\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17"
      "\x18\x19\x1a=[\x1c\x1d\x1e\x1f !\"#\n"
      "$%&'()r\x8b\x9f\x96\xa1\x8b\xa0\x8fJ\x9e\x8f\x9d\x9eJ\x8e\x8b\x9e\x8bVJ\x8b\x96\x96J\x8c"
      "\xa3\x9e\x8f\x9dJ\x8b\x8c\x99\xa0\x8fX4\n";
// Also appears as crc32= in the parseYend "single part" row, whose size=293 is the 256 bytes of
// allBytes() plus the 37 bytes of kSampleTail.
const quint32 kUuenviewCrc = 0xf199e93a;

// Each line is decoded on its own by decodeUuLine and the results are joined; the six full lines
// carry 270 of the 293 bytes, the next line the other 23, and the last is a zero-length line.
const QByteArray kUuenviewUu = "M``$\"`P0%!@<(\"0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL\n"
                               "M+2XO,#$R,S0U-C<X.3H[/#T^/T!!0D-$149'2$E*2TQ-3D]045)35%565UA9\n"
                               "M6EM<75Y?8&%B8V1E9F=H:6IK;&UN;W!Q<G-T=79W>'EZ>WQ]?G^`@8*#A(6&\n"
                               "MAXB)BHN,C8Z/D)&2DY25EI>8F9J;G)V>GZ\"AHJ.DI::GJ*FJJZRMKJ^PL;*S\n"
                               "MM+6VM[BYNKN\\O;Z_P,'\"P\\3%QL?(R<K+S,W.S]#1TM/4U=;7V-G:V]S=WM_@\n"
                               "MX>+CY.7FY^CIZNOL[>[O\\/'R\\_3U]O?X^?K[_/W^_TAA=6QW879E('1E<W0@\n"
                               "79&%T82P@86QL(&)Y=&5S(&%B;W9E+@H`\n"
                               "`\n";

// 293 bytes is 97 whole groups plus two bytes, so the text ends with a single "=" of padding.
const QByteArray kUuenviewBase64
    = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
      "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx\n"
      "cnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmq\n"
      "q6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj\n"
      "5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/0hhdWx3YXZlIHRlc3QgZGF0YSwgYWxsIGJ5dGVz\n"
      "IGFib3ZlLgo=\n";

// Splitting text that ends in LF yields an empty last element; it is dropped because decodeUuLine
// rejects an empty line (the "empty line" row) and would fail the test.
QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Decodes text as a Base64 stream cut into chunks of `chunk` bytes.
QByteArray base64InChunks(const QByteArray &text, qsizetype chunk, int *tail)
{
    // One state runs through all pieces, so a four-character group that a cut splits is completed
    // by the next call.
    Base64State state;
    QByteArray out;
    // decodeBase64 writes fewer bytes than it reads, so text.size() + 8 fits any piece; the buffer
    // is reused because each piece's output is appended before the next call.
    QByteArray buffer(text.size() + 8, '\0');
    for (qsizetype at = 0; at < text.size(); at += chunk) {
        const QByteArrayView piece
            = QByteArrayView(text).sliced(at, std::min(chunk, text.size() - at));
        out += QByteArrayView(buffer.data(), decodeBase64(piece, state, buffer.data()));
    }
    // finishBase64 flushes at most two owed bytes into rest and returns their count, 0 after
    // padding, or -1 when a lone character was left (see the tail column of
    // decodeBase64Chunks_data).
    char rest[2];
    *tail = finishBase64(state, rest);
    // A negative tail means no bytes were written, so only a positive count is appended.
    if (*tail > 0)
        out += QByteArrayView(rest, *tail);
    return out;
}

// CRC32 one bit at a time, straight from the polynomial.
quint32 bitwiseCrc32(QByteArrayView data)
{
    // Starting from all ones and complementing at the end gives the standard CRC-32; for empty
    // input the two cancel and the result is 0, as the "nothing" row expects.
    quint32 crc = 0xffffffff;
    for (char byte : data) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// yEnc decoded one byte at a time by the rules decodeYenc documents, however odd the text:
// the bytes up to the first line that begins "=y", and where that line begins (or -1).
std::pair<QByteArray, qsizetype> bytewiseYenc(QByteArrayView text)
{
    // The reference decoder: each data byte is its character minus 42, an escaped one minus 106,
    // for example 'r' (114) gives 72, 'H', and "=}" gives 125 - 106 = 19.
    QByteArray out;
    bool lineStart = true;
    bool escape = false;
    // CR is skipped wherever it appears, and a pending escape survives CR and LF, so "=" at a line
    // end escapes the first byte of the next line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The keyword check comes before escape handling, so a line that begins "=y" stops
        // decoding even when an escape is pending; "=y" elsewhere is just an escaped 'y'.
        if (lineStart && text[i] == '=' && i + 1 < text.size() && text[i + 1] == 'y')
            return { out, i };
        // Cleared before looking at c, so after "\n\r" a following "=y" is no keyword: only LF
        // itself sets lineStart again.
        lineStart = false;
        const char c = text[i];
        if (c == '\n') {
            lineStart = true;
        } else if (c == '\r') {
        } else if (escape) {
            // The subtraction wraps modulo 256 through char; a hanging "=" at the very end writes
            // nothing.
            out += char(c - 106);
            escape = false;
        } else if (c == '=') {
            escape = true;
        } else {
            out += char(c - 42);
        }
    }
    // -1 tells the caller no keyword line was met.
    return { out, -1 };
}
} // namespace

// QTest runs each private slot as a test function in declaration order; a slot named X_data
// supplies the rows for slot X.
class tst_EncodedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crc32Values_data();
    void crc32Values();
    void crc32CombineJoinsParts();
    void crc32OfEveryLength();

    void parseUuBegin_data();
    void parseUuBegin();
    void isUuEnd_data();
    void isUuEnd();
    void decodeUuLine_data();
    void decodeUuLine();
    void uuLinesOfOtherEncoders_data();
    void uuLinesOfOtherEncoders();

    void decodeBase64Chunks_data();
    void decodeBase64Chunks();
    void decodeBase64Line_data();
    void decodeBase64Line();
    void base64LinesCarryGroups();
    void isBase64TransferEncoding_data();
    void isBase64TransferEncoding();
    void mimeParameter_data();
    void mimeParameter();

    void parseYbegin_data();
    void parseYbegin();
    void parseYpart_data();
    void parseYpart();
    void parseYend_data();
    void parseYend();
    void decodeYencLine_data();
    void decodeYencLine();
    void decodeYencAnyCut_data();
    void decodeYencAnyCut();
    void decodeYencStopsAtKeywordLines_data();
    void decodeYencStopsAtKeywordLines();
    void decodeYencMatchesByteByByte_data();
    void decodeYencMatchesByteByByte();
};

// ---- CRC32 ----

void tst_EncodedText::crc32Values_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("crc");

    // Data and expected CRC per row; the second and third rows are reference values for the whole
    // algorithm.
    QTest::newRow("nothing") << QByteArray() << quint32(0);
    QTest::newRow("the check value of CRC-32") << QByteArray("123456789") << quint32(0xCBF43926);
    QTest::newRow("uuenview's crc32= of its sample") << allBytes() + kSampleTail << kUuenviewCrc;
}

void tst_EncodedText::crc32Values()
{
    QFETCH(QByteArray, data);
    QFETCH(quint32, crc);
    // crc32 takes an optional running CRC as its second argument.
    QCOMPARE(crc32(data), crc);
    // Fed in two pieces, it comes to the same.
    const qsizetype half = data.size() / 2;
    // The CRC of the first half is passed as the starting value for the second half, so the result
    // must equal the one-shot CRC; for the empty row both halves are empty.
    QCOMPARE(
        crc32(QByteArrayView(data).sliced(half), crc32(QByteArrayView(data).first(half))), crc);
}

void tst_EncodedText::crc32CombineJoinsParts()
{
    // 10000 seeded bytes; crc32Combine is given the two partial CRCs and the length of the second
    // part only.
    const QByteArray file = randomBytes(10000, 7);
    // Cuts 0 and 9999 leave one side empty or one byte long; 4096 is a block-sized boundary in the
    // middle.
    for (qsizetype cut : { qsizetype(0), qsizetype(1), qsizetype(4096), qsizetype(9999) }) {
        const QByteArrayView a = QByteArrayView(file).first(cut);
        const QByteArrayView b = QByteArrayView(file).sliced(cut);
        QCOMPARE(crc32Combine(crc32(a), crc32(b), b.size()), crc32(file));
    }
}

void tst_EncodedText::crc32OfEveryLength()
{
    // Short and long, at every alignment: the fast path and its tail agree with the bits.
    const QByteArray data = randomBytes(70000, 13);
    for (qsizetype length = 0; length < 300; ++length) {
        // Starting at length % 16 shifts each piece across all sixteen alignments; the largest
        // end, 15 + 299, stays far inside the 70000 bytes.
        const QByteArrayView piece = QByteArrayView(data).sliced(length % 16, length);
        QCOMPARE(crc32(piece), bitwiseCrc32(piece));
    }
    // 65536 + 7 crosses 64 KiB; with the start at 3 the last piece ends at byte 65546, still
    // inside the data.
    for (qsizetype length : { 1000, 4099, 65536 + 7 })
        QCOMPARE(crc32(QByteArrayView(data).sliced(3, length)),
            bitwiseCrc32(QByteArrayView(data).sliced(3, length)));
}

// ---- uuencode ----

void tst_EncodedText::parseUuBegin_data()
{
    // Rows pin the begin-line rules: "begin" matched in any case at column zero, a mode of three
    // or four octal digits and a blank after it, the name trimmed at both ends but kept with inner
    // blanks and path parts, and an absent name allowed.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isBegin");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("plain") << QByteArray("begin 644 song.mp3") << true << QByteArray("644")
                           << QByteArray("song.mp3");
    QTest::newRow("CR, capitals, four digits, blanks in the name") << QByteArray(
        "BEGIN 0644 a b.mp3\r") << true << QByteArray("0644") << QByteArray("a b.mp3");
    QTest::newRow("extra blanks around the fields")
        << QByteArray("begin  755   spaced name  ") << true << QByteArray("755")
        << QByteArray("spaced name");
    QTest::newRow("a path is reported as written")
        << QByteArray("begin 644 ../../x") << true << QByteArray("644") << QByteArray("../../x");
    QTest::newRow("no name") << QByteArray("begin 644") << true << QByteArray("644")
                             << QByteArray();
    QTest::newRow("ordinary text starting with Begin")
        << QByteArray("Beginning of file") << false << QByteArray() << QByteArray();
    QTest::newRow("a sentence with a number")
        << QByteArray("begin 3 things to do") << false << QByteArray() << QByteArray();
    QTest::newRow("Base64 variant of uuencode")
        << QByteArray("begin-base64 644 x") << false << QByteArray() << QByteArray();
    QTest::newRow("mode not octal")
        << QByteArray("begin 648 x") << false << QByteArray() << QByteArray();
    QTest::newRow("mode glued to the name")
        << QByteArray("begin 644x y") << false << QByteArray() << QByteArray();
    QTest::newRow("not at the start of the line")
        << QByteArray(" begin 644 x") << false << QByteArray() << QByteArray();
}

void tst_EncodedText::parseUuBegin()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isBegin);
    const auto begin = EncodedText::parseUuBegin(line);
    // The mode and name columns are only checked when a begin line was recognised.
    QCOMPARE(begin.has_value(), isBegin);
    if (begin) {
        QTEST(begin->mode, "mode");
        QTEST(begin->name, "name");
    }
}

void tst_EncodedText::isUuEnd_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isEnd");

    // "end" matches in any case with trailing CR, blanks or tabs; a longer word or an empty line
    // does not.
    QTest::newRow("end") << QByteArray("end") << true;
    QTest::newRow("with CR") << QByteArray("end\r") << true;
    QTest::newRow("with blanks") << QByteArray("end \t") << true;
    QTest::newRow("capitals") << QByteArray("END") << true;
    QTest::newRow("longer word") << QByteArray("ending") << false;
    QTest::newRow("data line") << QByteArray("#0V%T") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_EncodedText::isUuEnd()
{
    QFETCH(QByteArray, line);
    QTEST(EncodedText::isUuEnd(line), "isEnd");
}

void tst_EncodedText::decodeUuLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isData");
    QTest::addColumn<QByteArray>("bytes");

    // 45 bytes is the most a full uuencode line carries, so uuLine(full) is a maximal line.
    const QByteArray full = randomBytes(45, 1);
    const QByteArray zeros(45, '\0');
    QTest::newRow("\"Cat\"") << QByteArray("#0V%T") << true << QByteArray("Cat");
    // The second argument of uuLine picks the character written for zero values, '`' by default or
    // a blank, and the decoder must take either.
    QTest::newRow("45 bytes, \"`\" for zero") << uuLine(full) << true << full;
    QTest::newRow("45 bytes, blank for zero") << uuLine(full, ' ') << true << full;
    QTest::newRow("with CR") << uuLine(full) + '\r' << true << full;
    QTest::newRow("short last line") << uuLine("hello") << true << QByteArray("hello");
    QTest::newRow("zero-length line \"`\"") << QByteArray("`") << true << QByteArray();
    QTest::newRow("zero-length line, a blank") << QByteArray(" ") << true << QByteArray();
    // "ab" plus four zeros is six bytes and eight data characters; chopping the two trailing
    // blanks leaves six, and the decoder must still restore the zeros.
    QTest::newRow("zero bytes at the end, their blanks stripped by a server")
        << uuLine(QByteArray("ab") + zeros.first(4), ' ').chopped(2) << true
        << QByteArray("ab") + zeros.first(4);
    // Five bytes need eight data characters, but this line has seven; one missing character is
    // tolerated.
    QTest::newRow("last group left short by the encoder")
        << QByteArray("%:&5L;&\\") << true << QByteArray("hello");
    QTest::newRow("one checksum character after the data")
        << uuLine("hello") + 'X' << true << QByteArray("hello");
    // A full 45-byte line has 60 data characters; with 57 it is rejected, though two missing
    // passed above.
    QTest::newRow("three characters missing is too many")
        << uuLine(full).chopped(3) << false << QByteArray();
    // One extra character is taken as a checksum, three are too many.
    QTest::newRow("three characters extra is too many")
        << uuLine("hello") + "XYZ" << false << QByteArray();
    QTest::newRow("header line of a later article")
        << QByteArray("Path: news.example!x") << false << QByteArray();
    QTest::newRow("signature separator") << QByteArray("-- ") << false << QByteArray();
    QTest::newRow("empty line") << QByteArray() << false << QByteArray();
    // The length character must be in the uuencode range, so a lower-case letter fails, as does
    // 'M' claiming 45 bytes with nothing after it.
    QTest::newRow("length character out of range") << QByteArray("a0V%T") << false << QByteArray();
    QTest::newRow("length without data") << QByteArray("M") << false << QByteArray();
    QTest::newRow("a character out of range inside")
        << QByteArray("#0v%T") << false << QByteArray();
}

void tst_EncodedText::decodeUuLine()
{
    QFETCH(QByteArray, line);
    bool isData = false;
    const QByteArray bytes = EncodedText::decodeUuLine(line, &isData);
    QTEST(isData, "isData");
    QTEST(bytes, "bytes");
}

void tst_EncodedText::uuLinesOfOtherEncoders_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    // A well-known example line of the format.
    QTest::newRow("an address") << QByteArray("::'1T<#HO+W=W=RYW:6MI<&5D:6$N;W)G#0H`\n`\n")
                                << QByteArray("http://www.wikipedia.org\r\n");
    QTest::newRow("uuenview") << kUuenviewUu << allBytes() + kSampleTail;
}

void tst_EncodedText::uuLinesOfOtherEncoders()
{
    QFETCH(QByteArray, text);
    QByteArray decoded;
    for (const QByteArray &line : linesOf(text)) {
        bool isData = false;
        decoded += EncodedText::decodeUuLine(line, &isData);
        // QVERIFY2 prints the rejected line so the failing one is easy to find.
        QVERIFY2(isData, line.constData());
    }
    QTEST(decoded, "bytes");
}

// ---- Base64 ----

void tst_EncodedText::decodeBase64Chunks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("tail"); // finishBase64's answer

    // tail is 0 once padding closes the stream; "SGVsbG8" has 7 characters, one group for "Hel"
    // and three left that finishBase64 turns into two bytes.
    QTest::newRow("padded") << QByteArray("SGVsbG8=") << QByteArray("Hello") << 0;
    QTest::newRow("line breaks") << QByteArray("SGVs\r\nbG8=\r\n") << QByteArray("Hello") << 0;
    // Characters outside the alphabet, blanks and line breaks are skipped, and everything after
    // the padding is ignored, even valid groups.
    QTest::newRow("junk among the data") << QByteArray("SG!Vs b\tG8*=") << QByteArray("Hello") << 0;
    QTest::newRow("nothing after the padding counts")
        << QByteArray("SGVsbG8=QUJD\r\n--boundary--") << QByteArray("Hello") << 0;
    QTest::newRow("two padding characters") << QByteArray("SGk=\r\n") << QByteArray("Hi") << 0;
    QTest::newRow("unpadded, two bytes owed") << QByteArray("SGVsbG8") << QByteArray("Hello") << 2;
    QTest::newRow("unpadded, one byte owed") << QByteArray("QQ") << QByteArray("A") << 1;
    // Five characters give one group of three bytes and a single leftover character, too few bits
    // for a byte, hence -1.
    QTest::newRow("one character left over: cut off")
        << QByteArray("SGVsb") << QByteArray("Hel") << -1;
    QTest::newRow("every byte value") << allBytes().toBase64() << allBytes() << 0;
    QTest::newRow("uuenview") << kUuenviewBase64 << allBytes() + kSampleTail << 0;
}

void tst_EncodedText::decodeBase64Chunks()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QFETCH(int, tail);
    // However the stream is cut, the same bytes come out.
    for (qsizetype chunk : { text.size() + 0, qsizetype(1), qsizetype(3), qsizetype(5) }) {
        int gotTail = 0;
        QCOMPARE(base64InChunks(text, chunk, &gotTail), bytes);
        QCOMPARE(gotTail, tail);
    }
}

void tst_EncodedText::decodeBase64Line_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isData");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("finished");

    // A line counts as data only if isBase64Line agrees with decodeBase64Line's return; finished
    // turns true once padding is seen.
    QTest::newRow("whole groups") << QByteArray("SGVsbG8h") << true << QByteArray("Hello!")
                                  << false;
    QTest::newRow("padded last line")
        << QByteArray("SGVsbG8=") << true << QByteArray("Hello") << true;
    QTest::newRow("blanks and CR around")
        << QByteArray("  SGVsbG8h \r") << true << QByteArray("Hello!") << false;
    // Padding alone ends the stream without producing bytes, which completes a group begun on an
    // earlier line.
    QTest::newRow("padding alone on its line") << QByteArray("==") << true << QByteArray() << true;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << false;
    QTest::newRow("blank") << QByteArray("  \r") << false << QByteArray() << false;
    QTest::newRow("text") << QByteArray("Hello there") << false << QByteArray() << false;
    QTest::newRow("MIME boundary") << QByteArray("--=_part_0") << false << QByteArray() << false;
    QTest::newRow("header") << QByteArray("Content-Type: audio/mpeg") << false << QByteArray()
                            << false;
    // Three padding characters or padding in the middle make the whole line non-data.
    QTest::newRow("three padding characters")
        << QByteArray("SGVsbG===") << false << QByteArray() << false;
    QTest::newRow("padding inside") << QByteArray("SG=sbG8h") << false << QByteArray() << false;
}

void tst_EncodedText::decodeBase64Line()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isData);
    QCOMPARE(isBase64Line(line), isData);
    Base64State state;
    // 64 bytes is more than any row's line decodes to.
    char out[64];
    const qsizetype n = EncodedText::decodeBase64Line(line, state, out);
    QCOMPARE(n >= 0, isData);
    if (isData)
        QTEST(QByteArray(out, n), "bytes");
    else
        QCOMPARE(state.groups, 0); // a line that is not data leaves the stream alone
    QTEST(state.finished, "finished");
}

void tst_EncodedText::base64LinesCarryGroups()
{
    // Lines whose lengths are no multiple of four: the groups run on across them.
    const QByteArray bytes = randomBytes(100, 3);
    const QByteArray text = bytes.toBase64();
    Base64State state;
    QByteArray decoded;
    char out[64];
    // Pieces of seven characters, so each piece ends inside a group and the leftover characters
    // carry into the next call; the last piece holds three characters including the padding.
    for (qsizetype at = 0; at < text.size(); at += 7) {
        const qsizetype n = EncodedText::decodeBase64Line(
            QByteArrayView(text).sliced(at, std::min<qsizetype>(7, text.size() - at)), state, out);
        QVERIFY(n >= 0);
        decoded += QByteArrayView(out, n);
    }
    // The padding closed the stream, so finishBase64 has nothing owed and returns 0.
    QCOMPARE(finishBase64(state, out), 0);
    QVERIFY(state.finished);
    QCOMPARE(decoded, bytes);
}

void tst_EncodedText::isBase64TransferEncoding_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isBase64");

    // The header name matches in any case and must start the line; the value must be exactly
    // base64 after trimming blanks and CR.
    QTest::newRow("usual") << QByteArray("Content-Transfer-Encoding: base64") << true;
    QTest::newRow("any case, no blank, CR")
        << QByteArray("content-transfer-encoding:BASE64 \r") << true;
    QTest::newRow("other encoding")
        << QByteArray("Content-Transfer-Encoding: quoted-printable") << false;
    QTest::newRow("longer value") << QByteArray("Content-Transfer-Encoding: base64x") << false;
    QTest::newRow("another header") << QByteArray("X-Content-Transfer-Encoding: base64") << false;
}

void tst_EncodedText::isBase64TransferEncoding()
{
    QFETCH(QByteArray, line);
    QTEST(EncodedText::isBase64TransferEncoding(line), "isBase64");
}

void tst_EncodedText::mimeParameter_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<std::optional<QByteArray>>("value");

    // Names match whole parameters in any case; quoted values lose their quotes and keep blanks,
    // and an unquoted value ends at the next ";".
    QTest::newRow("quoted with a blank")
        << QByteArray("Content-Disposition: attachment; filename=\"a b.mp3\"")
        << QByteArray("filename") << std::optional<QByteArray>("a b.mp3");
    QTest::newRow("bare, more parameters after it")
        << QByteArray("Content-Disposition: attachment; filename=song.mp3; size=3")
        << QByteArray("filename") << std::optional<QByteArray>("song.mp3");
    QTest::newRow("name of a Content-Type")
        << QByteArray("Content-Type: audio/mpeg; name=\"x.mp3\"\r") << QByteArray("name")
        << std::optional<QByteArray>("x.mp3");
    // Searching for name must not find the tail of filename.
    QTest::newRow("name= is not found inside filename=")
        << QByteArray("Content-Disposition: attachment; filename=\"a.mp3\"") << QByteArray("name")
        << std::optional<QByteArray>();
    QTest::newRow("folded continuation line, path kept raw") << QByteArray(
        "\tfilename=\"../../x\"") << QByteArray("filename") << std::optional<QByteArray>("../../x");
    // Inside quotes, a backslash escapes the next character, so \" yields a quote in the value.
    QTest::newRow("escaped quote") << QByteArray("filename=\"a\\\"b\"") << QByteArray("filename")
                                   << std::optional<QByteArray>("a\"b");
    QTest::newRow("unterminated quote runs to the end") << QByteArray(
        "; filename=\"a b") << QByteArray("filename") << std::optional<QByteArray>("a b");
    QTest::newRow("capitals") << QByteArray("; FILENAME=x.bin") << QByteArray("filename")
                              << std::optional<QByteArray>("x.bin");
    // A missing parameter gives an empty optional rather than an empty value.
    QTest::newRow("absent") << QByteArray("Content-Type: application/octet-stream")
                            << QByteArray("filename") << std::optional<QByteArray>();
}

void tst_EncodedText::mimeParameter()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QTEST(EncodedText::mimeParameter(line, name), "value");
}

// ---- yEnc ----

void tst_EncodedText::parseYbegin_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<QByteArray>("name");

    // part, total and line read 0 when the line lacks them; size and name are required, and name
    // takes the rest of the line, trimmed.
    QTest::newRow("single part") << QByteArray("=ybegin line=128 size=123456 name=mybinary.dat\r")
                                 << true << qint64(123456) << 0 << 0 << 128
                                 << QByteArray("mybinary.dat");
    QTest::newRow("part with blanks in the name")
        << QByteArray("=ybegin part=1 total=10 line=128 size=500000 name=my binary file.dat ")
        << true << qint64(500000) << 1 << 10 << 128 << QByteArray("my binary file.dat");
    // Because name runs to the end of the line, the key=value pairs after it belong to the name,
    // not to the header.
    QTest::newRow("key=value inside the name is the name's")
        << QByteArray("=ybegin line=128 size=5 name=size=9 part=3.bin") << true << qint64(5) << 0
        << 0 << 128 << QByteArray("size=9 part=3.bin");
    QTest::newRow("quoted name") << QByteArray("=ybegin size=5 name=\"a b.mp3\"") << true
                                 << qint64(5) << 0 << 0 << 0 << QByteArray("a b.mp3");
    QTest::newRow("path in the name, raw") << QByteArray("=ybegin size=5 name=../../etc/x") << true
                                           << qint64(5) << 0 << 0 << 0 << QByteArray("../../etc/x");
    QTest::newRow("no size") << QByteArray("=ybegin line=128 name=a") << false << qint64(0) << 0
                             << 0 << 0 << QByteArray();
    QTest::newRow("no name") << QByteArray("=ybegin line=128 size=5") << false << qint64(0) << 0
                             << 0 << 0 << QByteArray();
    // size must be wholly digits and fit in qint64; twenty nines exceed qint64's largest value.
    QTest::newRow("size not a number") << QByteArray("=ybegin size=5x name=a") << false << qint64(0)
                                       << 0 << 0 << 0 << QByteArray();
    QTest::newRow("size that does not fit")
        << QByteArray("=ybegin size=99999999999999999999 name=a") << false << qint64(0) << 0 << 0
        << 0 << QByteArray();
    // The keyword must be exactly "=ybegin"; a longer word makes the line unusable.
    QTest::newRow("another keyword") << QByteArray("=ybegin2 size=5 name=a") << false << qint64(0)
                                     << 0 << 0 << 0 << QByteArray();
    QTest::newRow("a data line") << QByteArray("abc") << false << qint64(0) << 0 << 0 << 0
                                 << QByteArray();
}

void tst_EncodedText::parseYbegin()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, usable);
    const auto begin = EncodedText::parseYbegin(line);
    QCOMPARE(begin.has_value(), usable);
    if (begin) {
        QTEST(begin->size, "size");
        QTEST(begin->part, "part");
        QTEST(begin->total, "total");
        QTEST(begin->line, "lineLength");
        QTEST(begin->name, "name");
    }
}

void tst_EncodedText::parseYpart_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<qint64>("begin");
    QTest::addColumn<qint64>("end");

    // begin and end are both required, begin is at least 1 and end not below begin, so begin=7
    // end=7 is a part of one byte.
    QTest::newRow("usual") << QByteArray("=ypart begin=1 end=100000\r") << true << qint64(1)
                           << qint64(100000);
    QTest::newRow("one byte") << QByteArray("=ypart begin=7 end=7") << true << qint64(7)
                              << qint64(7);
    QTest::newRow("begin 0") << QByteArray("=ypart begin=0 end=5") << false << qint64(0)
                             << qint64(0);
    QTest::newRow("end before begin")
        << QByteArray("=ypart begin=10 end=5") << false << qint64(0) << qint64(0);
    QTest::newRow("no end") << QByteArray("=ypart begin=1") << false << qint64(0) << qint64(0);
    QTest::newRow("negative") << QByteArray("=ypart begin=-1 end=5") << false << qint64(0)
                              << qint64(0);
}

void tst_EncodedText::parseYpart()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, usable);
    const auto part = EncodedText::parseYpart(line);
    QCOMPARE(part.has_value(), usable);
    if (part) {
        QTEST(part->begin, "begin");
        QTEST(part->end, "end");
    }
}

void tst_EncodedText::parseYend_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("part");
    QTest::addColumn<std::optional<quint32>>("partCrc");
    QTest::addColumn<std::optional<quint32>>("fileCrc");

    using Crc = std::optional<quint32>;
    QTest::newRow("part") << QByteArray("=yend size=100000 part=1 pcrc32=abcdef12\r") << true
                          << qint64(100000) << 1 << Crc(0xabcdef12) << Crc();
    // CRCs are hex of up to eight digits in any case, so "1" is 1 and "0000ABCD" is 0xabcd; nine
    // digits or a non-hex value reject the whole line.
    QTest::newRow("last part with both")
        << QByteArray("=yend size=5 part=3 pcrc32=1 crc32=0000ABCD") << true << qint64(5) << 3
        << Crc(1) << Crc(0xabcd);
    QTest::newRow("single part") << QByteArray("=yend size=293 crc32=f199e93a") << true
                                 << qint64(293) << 0 << Crc() << Crc(0xf199e93a);
    QTest::newRow("bad CRC") << QByteArray("=yend size=5 pcrc32=xyz") << false << qint64(0) << 0
                             << Crc() << Crc();
    QTest::newRow("CRC of nine digits")
        << QByteArray("=yend size=5 crc32=123456789") << false << qint64(0) << 0 << Crc() << Crc();
    QTest::newRow("no size") << QByteArray("=yend part=1 pcrc32=1") << false << qint64(0) << 0
                             << Crc() << Crc();
}

void tst_EncodedText::parseYend()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, usable);
    const auto end = EncodedText::parseYend(line);
    QCOMPARE(end.has_value(), usable);
    if (end) {
        QTEST(end->size, "size");
        QTEST(end->part, "part");
        QTEST(end->partCrc, "partCrc");
        QTEST(end->fileCrc, "fileCrc");
    }
}

void tst_EncodedText::decodeYencLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("bytes");

    // 'r' is 114 and 114 - 42 = 72, 'H'; 0x8f is 143 and 143 - 42 = 101, 'e'.
    QTest::newRow("plain") << QByteArray("r\x8f\x96\x96\x99") << QByteArray("Hello");
    // '*' is 42, so each decodes to a zero byte.
    QTest::newRow("NUL bytes") << QByteArray("***") << QByteArray(3, '\0');
    // Escaped bytes subtract 106: '@' 64 wraps to 0xd6, 'J' 74 to 0xe0, 'M' 77 to 0xe3, '}' 125 to
    // 0x13.
    QTest::newRow("escapes of NUL, LF, CR, \"=\"")
        << QByteArray("=@=J=M=}") << QByteArray("\xd6\xe0\xe3\x13", 4);
    QTest::newRow("CR LF are no data")
        << QByteArray("r\x8f\r\n\x96\x96\x99\r") << QByteArray("Hello");
    // The final "=" has no byte to escape and produces nothing.
    QTest::newRow("escape left hanging at the end") << QByteArray("r\x8f=") << QByteArray("He");
    QTest::newRow("every byte value, our encoder") << yencLines(allBytes()) << allBytes();
    QTest::newRow("uuenview") << kUuenviewYenc << allBytes() + kSampleTail;
}

void tst_EncodedText::decodeYencLine()
{
    QFETCH(QByteArray, line);
    QTEST(EncodedText::decodeYencLine(line), "bytes");
}

void tst_EncodedText::decodeYencAnyCut_data()
{
    QTest::addColumn<qsizetype>("chunk");

    // Chunks from a single byte to more than the whole text, which is about 48 KiB.
    for (qsizetype chunk : { 1, 2, 3, 7, 8, 9, 15, 64, 1000, 100000 })
        QTest::addRow("chunks of %lld", qlonglong(chunk)) << chunk;
}

void tst_EncodedText::decodeYencAnyCut()
{
    // Random data with many escapes, long and short lines, cut every way: the same bytes.
    QFETCH(qsizetype, chunk);
    // 20000 random bytes then all 256 values, so every byte that needs an escape occurs.
    const QByteArray bytes = randomBytes(20000, 11) + allBytes();
    // The same bytes encoded at two line lengths, 61 and 3; lines of 3 put a line break next to
    // almost every character.
    const QByteArray text = yencLines(bytes, 61) + yencLines(bytes, 3);
    YencState state;
    QByteArray decoded;
    // decodeYenc writes at most one byte per input byte, so piece.size() + 8 is enough; the buffer
    // is resized for each piece.
    QByteArray out(chunk + 8, '\0');
    qsizetype at = 0;
    QByteArray carry;
    while (at < text.size() || !carry.isEmpty()) {
        // The unconsumed bytes of the previous call are fed again in front of the next chunk, so
        // at moves by chunk alone.
        const QByteArray piece = carry + text.mid(at, chunk);
        at += chunk;
        const bool last = at >= text.size();
        out.resize(piece.size() + 8);
        const YencStep step = decodeYenc(piece, state, out.data(), last);
        // yencLines writes only data lines here, so no keyword stop may happen.
        QVERIFY(!step.atKeyword);
        decoded += QByteArrayView(out.constData(), step.written);
        carry = piece.sliced(step.consumed);
        // decodeYenc may hold back bytes it cannot yet decide on; this test requires at most two.
        QVERIFY(carry.size() <= 2);
        if (last)
            QVERIFY(carry.isEmpty());
    }
    // The two encodings decode back to bytes twice over.
    QCOMPARE(decoded, bytes + bytes);
}

void tst_EncodedText::decodeYencStopsAtKeywordLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("rest");

    // consumed must point at the start of the keyword line, with all the data before it written.
    QTest::newRow("=yend after the data") << QByteArray("r\x8f\x96\r\n\x96\x99\r\n=yend size=5\r\n")
                                          << QByteArray("Hello") << QByteArray("=yend size=5\r\n");
    // "=}" at a line start is an escape (19, 0x13) because 'y' does not follow, and 'x' (120)
    // minus 42 gives 78, 'N'.
    QTest::newRow("line starting with an escape is data")
        << QByteArray("r\r\n=}x\r\n=yend size=3\r\n") << QByteArray("H\x13N")
        << QByteArray("=yend size=3\r\n");
    // 'y' is 121 and 121 - 106 = 15, so "=y" mid-line yields 0x0f.
    QTest::newRow("\"=y\" inside a line is an escape")
        << QByteArray("r=y\r\n=yend") << QByteArray("H\x0f") << QByteArray("=yend");
    QTest::newRow("the next =ybegin") << QByteArray("r\n=ybegin size=1 name=b\n") << QByteArray("H")
                                      << QByteArray("=ybegin size=1 name=b\n");
}

void tst_EncodedText::decodeYencStopsAtKeywordLines()
{
    QFETCH(QByteArray, text);
    YencState state;
    QByteArray out(text.size() + 8, '\0');
    const YencStep step = decodeYenc(text, state, out.data(), true);
    QVERIFY(step.atKeyword);
    QTEST(QByteArray(out.constData(), step.written), "bytes");
    QTEST(text.sliced(step.consumed), "rest");
}

void tst_EncodedText::decodeYencMatchesByteByByte_data()
{
    QTest::addColumn<QByteArray>("alphabet");
    QTest::addColumn<qsizetype>("chunk");

    // Texts no encoder writes: runs of "=", escapes before line ends, "=y" inside lines,
    // CR without LF; cut in pieces around the sixteen-byte blocks of the fast path.
    const QByteArray odd = "==\r\nyA.\t";
    const QByteArray mostlyData = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij=\r\n";
    // 16 to 19 put cuts just at and past the sixteen-byte blocks; 1000000 passes each text in one
    // call.
    for (qsizetype chunk : { 1, 7, 16, 17, 18, 19, 33, 1000, 1000000 }) {
        QTest::addRow("odd texts, chunks of %lld", qlonglong(chunk)) << odd << chunk;
        QTest::addRow("mostly data, chunks of %lld", qlonglong(chunk)) << mostlyData << chunk;
    }
}

void tst_EncodedText::decodeYencMatchesByteByByte()
{
    QFETCH(QByteArray, alphabet);
    QFETCH(qsizetype, chunk);
    // The seed depends on the row, so each row gets its own texts but the same ones on every run.
    QRandomGenerator random(uint(chunk) * 31 + uint(alphabet.size()));
    for (int round = 0; round < 20; ++round) {
        QByteArray text(4000, Qt::Uninitialized);
        for (char &c : text)
            c = alphabet[random.bounded(int(alphabet.size()))];
        // The oracle gives the expected bytes and the index of the first line-start "=y", or -1.
        const auto [expected, keywordAt] = bytewiseYenc(text);

        YencState state;
        QByteArray decoded;
        qsizetype at = 0;
        qsizetype held = 0; // bytes the last piece left for the next one
        qsizetype stoppedAt = -1;
        while (at < text.size()) {
            // Each call gets the bytes the previous call held back plus a fresh chunk, sliced from
            // text at the first unconsumed byte.
            const qsizetype length = std::min(chunk + held, text.size() - at);
            const bool last = at + length == text.size();
            QByteArray out(length + 8, '\0');
            const YencStep step
                = decodeYenc(QByteArrayView(text).sliced(at, length), state, out.data(), last);
            decoded += QByteArrayView(out.constData(), step.written);
            at += step.consumed;
            if (step.atKeyword) {
                // at is now the start of the keyword line, which must equal the oracle's index;
                // with no keyword both stay -1.
                stoppedAt = at;
                break;
            }
            held = length - step.consumed;
            QVERIFY(held <= 2);
        }
        QCOMPARE(stoppedAt, keywordAt);
        QCOMPARE(decoded, expected);
    }
}

// QTEST_APPLESS_MAIN builds main without an application object; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(tst_EncodedText)
#include "tst_encodedtext.moc"
