/*
 * Tests AttachmentDecoder on real files. Helpers build uuencode, MIME Base64 and yEnc postings
 * with EncodedTextWriter and write them into a QTemporaryDir that init renews for each run. Each
 * test sets the input, a kind and an output file or folder, then calls decode. Success rows check
 * the detected kind, found name, written path, byte count and content. Failure rows check the
 * error number, a description fragment, the error-then-finished signal order, and that no output
 * remains. Further tests cover collecting yEnc parts over several inputs, name sanitising, mapping
 * encoding names to kinds, and peak memory while decoding about 48 MiB.
 */
#include "EncodedTextWriter.h"
#include "components/AttachmentDecoder.h"
#include "components/EncodedText.h"
#include "download/LinkParts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace EncodedTextWriter;

namespace {

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    // A fixed seed gives the same bytes on every run, so failures repeat. bounded(256) yields each
    // value 0 to 255.
    QRandomGenerator random(seed);
    QByteArray bytes(n, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Large enough to cross the decoder's read blocks several times.
const QByteArray kBig = randomBytes(700 * 1000, 42);
// 3000 bytes. The yEnc failure rows split this into parts 1-1500 and 1501-3000 and expect
// size=3000 in messages.
const QByteArray kSmall = randomBytes(3000, 5);

// Plain text before the data and a "-- " signature after it. The decoder must skip both without
// writing them.
const QByteArray kTextBefore = "Here is the file I promised.\r\n\r\n";
const QByteArray kSignature = "-- \r\nPoster, somewhere\r\n";

// zero chooses the character written for a zero six-bit value, either "`" or a blank, and both
// must decode alike.
QByteArray uuPosting(const QByteArray &bytes, const QByteArray &name, char zero = '`')
{
    return articleHeaders(name + " (1/1)") + kTextBefore + uuFile(bytes, name, zero) + kSignature;
}

// The temporary file of a posting in three articles: each article whole, headers and all,
// except that the last one ends at its "end" line.
QByteArray uuThreeArticles(const QByteArray &bytes, const QByteArray &name)
{
    const QByteArray lines = uuLines(bytes);
    // Each full uuencoded line of 45 bytes is 63 characters: a length character, 60 data
    // characters and CRLF. Rounding the third down to a multiple of 63 keeps every cut on a line
    // boundary. The last slice takes the rest, including the short final line.
    const qsizetype third = lines.size() / 3 / 63 * 63; // whole lines of 45 bytes
    // Only the first article carries the "begin" line. The second ends with a signature, and the
    // third ends with the zero-length "`" line and "end".
    return articleHeaders(name + " (1/3)") + "begin 644 " + name + "\r\n" + lines.first(third)
        + "\r\n" + articleHeaders(name + " (2/3)") + lines.sliced(third, third) + kSignature
        + "\r\n" + articleHeaders(name + " (3/3)") + lines.sliced(2 * third) + "`\r\nend\r\n";
}

// A MIME mail or article: a text part, then the file, then the closing boundary and text.
QByteArray mimePosting(
    const QByteArray &bytes, const QByteArray &fileHeaders, const QByteArray &eol = "\r\n")
{
    // The file part sits between the text part's boundary and the closing "--=_b--". The text
    // after the closing boundary must not end up in the output.
    QByteArray text = articleHeaders("a b.mp3") + "MIME-Version: 1.0\r\n"
        + "Content-Type: multipart/mixed; boundary=\"=_b\"\r\n\r\n"
        + "This is a multi-part message in MIME format.\r\n--=_b\r\n"
        + "Content-Type: text/plain\r\n\r\nSee the attached file.\r\n--=_b\r\n" + fileHeaders
        + "\r\n" + base64Lines(bytes) + "--=_b--\r\nThanks for listening!\r\nTest\r\n";
    // The replace also converts the CRLFs inside base64Lines' output, so the whole posting, data
    // included, uses the chosen line end.
    if (eol != "\r\n")
        text.replace("\r\n", eol);
    return text;
}

// The filename holds a blank, and rows expect "a b.mp3" as the found name. Replacing or removing
// these lines changes which name source the decoder must use.
const QByteArray kBase64Headers = "Content-Type: audio/mpeg; name=\"a b.mp3\"\r\n"
                                  "Content-Transfer-Encoding: base64\r\n"
                                  "Content-Disposition: attachment; filename=\"a b.mp3\"\r\n";

// Parts 1..3 of a file, cut at the given byte offsets.
QByteArray yencThreeParts(const QByteArray &file, const QByteArray &name, const QList<int> &order)
{
    // Ranges are 1-based and inclusive, so for 3000 bytes the parts cover 1-1000, 1001-2000 and
    // 2001-3000.
    const qint64 cut1 = file.size() / 3;
    const qint64 cut2 = 2 * file.size() / 3;
    const QByteArray parts[] = {
        yencPart(file, name, 1, 3, 1, cut1),
        yencPart(file, name, 2, 3, cut1 + 1, cut2),
        yencPart(file, name, 3, 3, cut2 + 1, file.size()),
    };
    QByteArray text;
    // order lists part numbers and may repeat or omit parts. Each article gets its own headers,
    // with a subject showing "(n/3)".
    for (int part : order)
        text += articleHeaders(name + " yEnc (" + QByteArray::number(part) + "/3)")
            + parts[part - 1] + "\r\n";
    return text;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // The result is true only when the file opened and every byte was written. Truncate removes
    // what an earlier write left.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be read yields a marker text instead of an empty array. An expected empty
    // output therefore cannot pass just because the file is absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesUnder(const QString &root)
{
    // Paths are made relative to root and sorted, with hidden files included, so they can be
    // compared to a fixed list whatever order the iterator gives.
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Resident memory figures of this process in KiB (Linux).
qint64 statusKib(const QByteArray &field)
{
    // Returns -1 when the status file cannot be read or the field is absent.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Example: "VmRSS:    12345 kB" loses "VmRSS:", is trimmed to "12345 kB", and the first
        // word "12345" is returned.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// The decoder on real files in a temporary folder.
class tst_AttachmentDecoder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void decodesPostings_data();
    void decodesPostings();
    void failsWithoutLeavingAFile_data();
    void failsWithoutLeavingAFile();
    void inputAndOutputProblems();
    void partsInAnyOrderAcrossInputs_data();
    void partsInAnyOrderAcrossInputs();
    void partsAcrossInputsFaults();
    void namesStayInTheFolder_data();
    void namesStayInTheFolder();
    void nameRuleThatGivesAPathWritesNothing();
    void kindForEncoding_data();
    void kindForEncoding();
    void streamsInLittleMemory_data();
    void streamsInLittleMemory();

private:
    QString input(const QByteArray &content, const QString &name = u"posting.tmp"_s);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_AttachmentDecoder::init()
{
    // Runs before each test function and each data row. Replacing the pointer deletes the previous
    // QTemporaryDir, and with it the folder and every file a row left behind.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString tst_AttachmentDecoder::input(const QByteArray &content, const QString &name)
{
    // Every call with the default name overwrites the same "posting.tmp". The later test that
    // feeds one decoder several inputs relies on that. qFatal stops the run, because no test can
    // go on without its input.
    const QString path = m_dir->filePath(name);
    if (!writeFile(path, content))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_AttachmentDecoder::decodesPostings_data()
{
    QTest::addColumn<QByteArray>("text");
    // kind is what setKind receives, and detected is what detectedKind must report afterwards.
    // With Auto the two differ.
    QTest::addColumn<int>("kind"); // as set
    QTest::addColumn<int>("detected");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("bytes");

    const int Auto = AttachmentDecoder::Auto;
    const int B64 = AttachmentDecoder::Base64;
    const int Uu = AttachmentDecoder::Uuencode;
    const int Yenc = AttachmentDecoder::Yenc;
    // 100,000 characters on one line before the data, to test that lines longer than any read
    // buffer are passed over.
    const QByteArray longLine = QByteArray(100000, 'x');

    QTest::newRow("uuencode, \"`\" for zero, text around")
        << uuPosting(kBig, "song.mp3") << Auto << Uu << QByteArray("song.mp3") << kBig;
    QTest::newRow("uuencode, blank for zero")
        << uuPosting(kSmall, "song.mp3", ' ') << Auto << Uu << QByteArray("song.mp3") << kSmall;
    QTest::newRow("uuencode after a line \"Beginning of file\"")
        << articleHeaders("x") + "Beginning of file\r\n" + uuFile(kSmall, "song.mp3") << Auto << Uu
        << QByteArray("song.mp3") << kSmall;
    // No headers, LF line ends and the kind set explicitly: the decoder must not depend on CRLF or
    // on finding a header block.
    QTest::newRow("uuencode with LF line ends")
        << uuFile(kSmall, "a", '`', "\n") << Uu << Uu << QByteArray("a") << kSmall;
    // The second and third articles' headers fall between data lines and must be skipped, not
    // decoded.
    QTest::newRow("uuencode in three articles, headers between")
        << uuThreeArticles(kBig, "three.bin") << Auto << Uu << QByteArray("three.bin") << kBig;
    QTest::newRow("uuencode after a line of 100,000 characters")
        << articleHeaders("x") + longLine + "\r\n" + uuFile(kSmall, "a") << Auto << Uu
        << QByteArray("a") << kSmall;
    QTest::newRow("uuencode after a junk line of 3 MB")
        << QByteArray(3000000, 'M') + "\r\n" + uuFile(kSmall, "a") << Auto << Uu << QByteArray("a")
        << kSmall;
    // An empty file is a "begin" line, one zero-length "`" line and "end". It must still produce
    // an output file of zero bytes.
    QTest::newRow("uuencode of an empty file") << QByteArray("begin 644 empty\r\n`\r\nend\r\n")
                                               << Auto << Uu << QByteArray("empty") << QByteArray();

    QTest::newRow("Base64 MIME, filename=\"a b.mp3\", boundary and text after")
        << mimePosting(kBig, kBase64Headers) << Auto << B64 << QByteArray("a b.mp3") << kBig;
    QTest::newRow("Base64 with LF line ends") << mimePosting(kSmall, kBase64Headers, "\n") << Auto
                                              << B64 << QByteArray("a b.mp3") << kSmall;
    QTest::newRow("Base64 without filename=: the name= of its type") << mimePosting(kSmall,
        "Content-Type: audio/mpeg; name=\"n.mp3\"\r\n"
        "Content-Transfer-Encoding: base64\r\n") << Auto << B64 << QByteArray("n.mp3")
                                                                     << kSmall;
    QTest::newRow("Base64 without any name")
        << mimePosting(kSmall, "Content-Transfer-Encoding: BASE64\r\n") << Auto << B64
        << QByteArray() << kSmall;
    // 57 bytes is one Base64 line of 76 characters, and 57 * 3000 is a multiple of 3. Encoding
    // that prefix therefore gives exactly the first 3000 lines of the full encoding, and the
    // replace can insert a second article's headers after them.
    QTest::newRow("Base64 in two articles, the second one's headers between")
        << mimePosting(kBig, kBase64Headers)
               .replace(base64Lines(kBig.first(57 * 3000)),
                   base64Lines(kBig.first(57 * 3000)) + "\r\n" + articleHeaders("a b.mp3 (2/2)"))
        << Auto << B64 << QByteArray("a b.mp3") << kBig;
    // 2999 = 3 * 999 + 2, so the last group has one "=" pad. Removing it leaves a three-character
    // group ended by the closing boundary.
    QTest::newRow("Base64 without padding, ended by the boundary")
        << mimePosting(kSmall.first(3000 - 1), kBase64Headers)
               .replace("=\r\n--=_b--", "\r\n--=_b--")
        << Auto << B64 << QByteArray("a b.mp3") << kSmall.first(3000 - 1);
    // 75,000 bytes encode to exactly 100,000 characters, written as a single line.
    QTest::newRow("Base64 as one line of 100,000 characters")
        << kBase64Headers + "\r\n" + kBig.first(75000).toBase64() + "\r\n"
        << Auto << B64 << QByteArray("a b.mp3") << kBig.first(75000);
    const QByteArray wide = randomBytes(900 * 1000, 8);
    // 900,000 bytes give a single line of 1,200,000 characters.
    QTest::newRow("Base64 as one line longer than the decoder's line limit")
        << kBase64Headers + "\r\n" + wide.toBase64() + "\r\n--=_b--\r\n"
        << Auto << B64 << QByteArray("a b.mp3") << wide;
    // No headers at all, so the kind must be set. The found name is then empty.
    QTest::newRow("Base64 with the headers already cut off")
        << base64Lines(kSmall) + "\r\n-- \r\nsig\r\n"
        << B64 << B64 << QByteArray() << kSmall;

    QTest::newRow("yEnc, single part, text around")
        << articleHeaders("x") + kTextBefore + yencSingle(kBig, "clip.avi") + kSignature << Auto
        << Yenc << QByteArray("clip.avi") << kBig;
    // 256 * 64 bytes: every value from 0 to 255 appears 64 times, including each value yEnc must
    // escape.
    QByteArray everyByte;
    for (int i = 0; i < 256 * 64; ++i)
        everyByte += char(i);
    QTest::newRow("yEnc, every byte value many times, short lines") << yencSingle(everyByte,
        "all.bin", 61) << Auto << Yenc << QByteArray("all.bin") << everyByte;
    QTest::newRow("yEnc, three parts in one input, out of order")
        << yencThreeParts(kBig, "three.bin", { 3, 1, 2 }) << Auto << Yenc << QByteArray("three.bin")
        << kBig;
    // A repeated part 2 must be accepted, and the output must still equal the input once.
    QTest::newRow("yEnc, a part twice") << yencThreeParts(kSmall, "t.bin", { 1, 2, 2, 3 }) << Auto
                                        << Yenc << QByteArray("t.bin") << kSmall;
    QTest::newRow("yEnc, lines of 100,000 characters")
        << yencSingle(kBig, "wide.bin", 100000) << Auto << Yenc << QByteArray("wide.bin") << kBig;
    QTest::newRow("yEnc, LF line ends") << yencSingle(kSmall, "lf.bin").replace("\r\n", "\n")
                                        << Auto << Yenc << QByteArray("lf.bin") << kSmall;
    QTest::newRow("yEnc of an empty file")
        << yencSingle(QByteArray(), "empty") << Auto << Yenc << QByteArray("empty") << QByteArray();
    // With Auto, decoding stops after the first complete file: the uuencoded one comes first and
    // the yEnc file after it is not written.
    QTest::newRow("the first of two files") << uuFile(kSmall, "first") + yencSingle(kBig, "second")
                                            << Auto << Uu << QByteArray("first") << kSmall;
    // A set kind skips data of other kinds, so the uuencoded file is passed over and the yEnc file
    // is written.
    QTest::newRow("a kind that is set passes the others over")
        << uuFile(kSmall, "first") + yencSingle(kBig, "second") << Yenc << Yenc
        << QByteArray("second") << kBig;
}

void tst_AttachmentDecoder::decodesPostings()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    const QString output = m_dir->filePath(u"out.bin"_s);

    AttachmentDecoder decoder;
    // The spies count emissions. A successful decode must emit no error and exactly one
    // decodeFinished carrying true.
    QSignalSpy errors(&decoder, &AttachmentDecoder::error);
    QSignalSpy finished(&decoder, &AttachmentDecoder::decodeFinished);
    decoder.setInputFile(input(text));
    decoder.setKind(AttachmentDecoder::Kind(kind));
    decoder.setOutputFile(output);

    // On failure, the decoder's own description is printed as the message.
    QVERIFY2(decoder.decode(), qPrintable(decoder.errorDescription()));
    QCOMPARE(errors.size(), 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QTEST(int(decoder.detectedKind()), "detected");
    QTEST(decoder.foundNameBytes(), "name");
    QCOMPARE(decoder.writtenFile(), output);
    QCOMPARE(decoder.bytesWritten(), bytes.size());
    QCOMPARE(readFile(output), bytes);
}

void tst_AttachmentDecoder::failsWithoutLeavingAFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("says"); // part of the description

    const int Auto = AttachmentDecoder::Auto;
    const QByteArray part1 = yencPart(kSmall, "p.bin", 1, 2, 1, 1500);
    const QByteArray part2 = yencPart(kSmall, "p.bin", 2, 2, 1501, 3000);
    const QByteArray single = yencSingle(kSmall, "s.bin");
    const QByteArray uu = uuFile(kBig, "u.bin");
    const QByteArray mime = mimePosting(kSmall, kBase64Headers);
    // Encoded lines for 100 extra bytes, used to add data to a part or to follow a header.
    const QByteArray dataLine = yencLines(kSmall.first(100));

    QTest::newRow("an article of 0 bytes")
        << QByteArray() << Auto << int(AttachmentDecoder::NoEncodedData) << u"empty"_s;
    QTest::newRow("text without encoded data")
        << articleHeaders("hello") + "Just text.\r\nbegin at once\r\n"
        << Auto << int(AttachmentDecoder::NoEncodedData) << u"No uuencoded, Base64 or yEnc data"_s;
    QTest::newRow("a kind that is set and not there")
        << mime << int(AttachmentDecoder::Uuencode) << int(AttachmentDecoder::NoEncodedData)
        << u"No uuencoded data"_s;
    QTest::newRow("Base64 header without data")
        << kBase64Headers + "\r\n--=_b--\r\n"
        << Auto << int(AttachmentDecoder::NoEncodedData) << u"no data"_s;
    QTest::newRow("uuencode cut off, no end line")
        << uu.first(uu.size() / 2) << Auto << int(AttachmentDecoder::Truncated)
        << u"\"end\" line"_s;
    // base64Lines writes lines of 78 characters (76 plus CRLF). The cut keeps 51 whole lines and
    // 21 characters of the next, and since 21 = 5 * 4 + 1, it ends one character into a group.
    QTest::newRow("Base64 cut off inside a group")
        << kBase64Headers + "\r\n" + base64Lines(kSmall).first(51 * 78 + 21) << Auto
        << int(AttachmentDecoder::Truncated) << u"inside a group"_s;
    QTest::newRow("yEnc cut off before =yend")
        << single.first(single.size() / 2) << Auto << int(AttachmentDecoder::Truncated)
        << u"without its =yend"_s;
    // Part 1 is cut just before its =yend and part 2's =ybegin follows at once.
    QTest::newRow("yEnc part broken off by the next =ybegin")
        << part1.first(part1.indexOf("=yend")) + part2 << Auto << int(AttachmentDecoder::Truncated)
        << u"a new =ybegin"_s;
    // Removes 130 bytes directly after the first line break, so fewer bytes decode than the header
    // announces.
    QTest::newRow("yEnc line lost: fewer bytes than announced")
        << QByteArray(single).remove(single.indexOf('\n') + 1, 130) << Auto
        << int(AttachmentDecoder::SizeMismatch) << u"decodes to"_s;
    // 100 extra data bytes go in before part 1's =yend, so it decodes to more than its 1500 bytes.
    QTest::newRow("yEnc part with bytes to spare")
        << QByteArray(part1).insert(part1.indexOf("=yend"), dataLine) << Auto
        << int(AttachmentDecoder::SizeMismatch) << u"more than the 1500 bytes"_s;
    QTest::newRow("yEnc =yend size that disagrees")
        << QByteArray(single).replace("=yend size=3000", "=yend size=3001") << Auto
        << int(AttachmentDecoder::SizeMismatch) << u"size=3001"_s;
    // The "+ 7" skips "pcrc32=", and the 8 characters after it are the part checksum, which the
    // replace overwrites.
    QTest::newRow("yEnc part with a wrong pcrc32")
        << QByteArray(part1).replace(part1.mid(part1.indexOf("pcrc32=") + 7, 8), "00000bad") + part2
        << Auto << int(AttachmentDecoder::CrcMismatch) << u"pcrc32=00000bad"_s;
    QTest::newRow("yEnc single part with a byte changed")
        << QByteArray(single).replace(single.indexOf('\n') + 5, 1, "!") << Auto
        << int(AttachmentDecoder::CrcMismatch) << u"crc32="_s;
    // The leading blank in " crc32=" keeps it from matching inside "pcrc32=". Part 1 stays whole
    // and only the file checksum in part 2 is wrong.
    QTest::newRow("yEnc parts whole, the file's crc32 wrong")
        << part1 + QByteArray(part2).replace(part2.mid(part2.indexOf(" crc32=") + 7, 8), "12345678")
        << Auto << int(AttachmentDecoder::CrcMismatch) << u"crc32=12345678"_s;
    QTest::newRow("yEnc part missing") << part2 << Auto << int(AttachmentDecoder::PartsMissing)
                                       << u"bytes 1-1500 of 3000 missing"_s;
    // =ybegin gives no size, so the following data cannot be placed.
    QTest::newRow("yEnc =ybegin without size")
        << QByteArray("=ybegin line=128 name=x\r\n") + dataLine << Auto
        << int(AttachmentDecoder::BadHeader) << u"Unusable yEnc header"_s;
    // The length removed runs from "=ypart" to the line's CRLF plus the 2 CRLF characters, taking
    // the whole =ypart line away. part= then stays without its range.
    QTest::newRow("yEnc part= without =ypart")
        << QByteArray(part1).remove(part1.indexOf("=ypart"),
               part1.indexOf("\r\n", part1.indexOf("=ypart")) - part1.indexOf("=ypart") + 2)
        << Auto << int(AttachmentDecoder::BadHeader) << u"=ypart"_s;
    // Part 2 still covers bytes 1501-3000 but the file size is now 2000, so the part ends beyond
    // the file.
    QTest::newRow("yEnc part beyond the file's end")
        << yencPart(kSmall, "p.bin", 2, 2, 1501, 3000).replace("size=3000", "size=2000") << Auto
        << int(AttachmentDecoder::BadHeader) << u"file of 2000 bytes"_s;
    // The second part starts at byte 1000, inside part 1's range 1-1500.
    QTest::newRow("yEnc parts that overlap")
        << part1 + yencPart(kSmall, "p.bin", 2, 2, 1000, 3000) << Auto
        << int(AttachmentDecoder::BadHeader) << u"overlaps part 1"_s;
    // Part 1 gains a file crc32 of 0000abcd in its =yend, while part 2 carries the real one.
    QTest::newRow("yEnc parts that disagree on the file's crc32")
        << QByteArray(part1).replace("pcrc32=", "crc32=0000abcd pcrc32=") + part2 << Auto
        << int(AttachmentDecoder::BadHeader) << u"disagree"_s;
}

void tst_AttachmentDecoder::failsWithoutLeavingAFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(QString, says);
    const QString output = m_dir->filePath(u"out.bin"_s);

    AttachmentDecoder decoder;
    QStringList events;
    // Both signals are logged in one list, so the comparison below also checks their order: error
    // first, then finished.
    connect(
        &decoder, &AttachmentDecoder::error, this, [&events](int n, const QString &description) {
            events << u"error %1: %2"_s.arg(n).arg(description);
        });
    connect(&decoder, &AttachmentDecoder::decodeFinished, this,
        [&events](bool ok) { events << u"finished %1"_s.arg(ok); });
    decoder.setInputFile(input(text));
    decoder.setKind(AttachmentDecoder::Kind(kind));
    decoder.setOutputFile(output);

    QVERIFY(!decoder.decode());
    QCOMPARE(decoder.errorNumber(), number);
    QVERIFY2(decoder.errorDescription().contains(says), qPrintable(decoder.errorDescription()));
    // Exactly one error, carrying the same number and description the getters report, followed by
    // finished with false.
    QCOMPARE(events,
        QStringList(
            { u"error %1: %2"_s.arg(number).arg(decoder.errorDescription()), u"finished 0"_s }));
    // A failed decode leaves no output file on disk and reports no written file.
    QVERIFY(!QFile::exists(output));
    QVERIFY(decoder.writtenFile().isEmpty());
}

void tst_AttachmentDecoder::inputAndOutputProblems()
{
    AttachmentDecoder decoder;
    // One decoder is reused for three failing calls. Each failure emits one error, so the spy ends
    // at 3.
    QSignalSpy errors(&decoder, &AttachmentDecoder::error);

    decoder.setOutputFile(m_dir->filePath(u"out.bin"_s));
    decoder.setInputFile(m_dir->filePath(u"no such file"_s));
    QVERIFY(!decoder.decode());
    QCOMPARE(decoder.errorNumber(), int(AttachmentDecoder::InputError));

    const QString posting = input(uuFile(kSmall, "a"));
    decoder.setInputFile(posting);
    // The parent folder does not exist, so the output cannot be created.
    decoder.setOutputFile(m_dir->filePath(u"no folder/out.bin"_s));
    QVERIFY(!decoder.decode());
    QCOMPARE(decoder.errorNumber(), int(AttachmentDecoder::OutputError));

    // Decoding onto its own input would destroy the input as it is read.
    decoder.setOutputFile(posting);
    // Output and input are the same path, and this must be refused before anything is written.
    QVERIFY(!decoder.decode());
    QCOMPARE(decoder.errorNumber(), int(AttachmentDecoder::OutputError));
    // The input still holds its original text.
    QCOMPARE(readFile(posting), uuFile(kSmall, "a"));
    QCOMPARE(errors.size(), 3);
}

void tst_AttachmentDecoder::partsInAnyOrderAcrossInputs_data()
{
    QTest::addColumn<QList<int>>("order");

    QTest::newRow("3 1 2") << QList<int> { 3, 1, 2 };
    QTest::newRow("2 3 1") << QList<int> { 2, 3, 1 };
    QTest::newRow("1 2 3, part 2 twice") << QList<int> { 1, 2, 2, 3 };
}

void tst_AttachmentDecoder::partsInAnyOrderAcrossInputs()
{
    QFETCH(QList<int>, order);
    const QString output = m_dir->filePath(u"three.bin"_s);
    AttachmentDecoder decoder;
    // In collecting mode each decode adds one input's parts to the output and returns true.
    // finishParts then checks that every part arrived and verifies the file, and partsCollected is
    // back to 0 afterwards.
    decoder.setCollectParts(true);
    decoder.setOutputFile(output);
    for (int part : order) {
        // Each input holds exactly one part, in the order the row gives.
        decoder.setInputFile(input(yencThreeParts(kBig, "three.bin", { part })));
        QVERIFY2(decoder.decode(), qPrintable(decoder.errorDescription()));
        QCOMPARE(decoder.detectedKind(), AttachmentDecoder::Yenc);
    }
    QCOMPARE(decoder.partsCollected(), 3);
    QVERIFY2(decoder.finishParts(), qPrintable(decoder.errorDescription()));
    QCOMPARE(readFile(output), kBig);
    QCOMPARE(decoder.partsCollected(), 0);
}

void tst_AttachmentDecoder::partsAcrossInputsFaults()
{
    const QString output = m_dir->filePath(u"p.bin"_s);
    const QByteArray part1 = yencPart(kSmall, "p.bin", 1, 2, 1, 1500);
    const QByteArray part2 = yencPart(kSmall, "p.bin", 2, 2, 1501, 3000);
    AttachmentDecoder decoder;
    decoder.setCollectParts(true);
    decoder.setOutputFile(output);
    QSignalSpy errors(&decoder, &AttachmentDecoder::error);

    // Only part 2: the file is not done, and says which bytes are missing.
    decoder.setInputFile(input(part2));
    // Part 2 alone decodes, but finishing fails with PartsMissing. Only this one error is emitted,
    // none by the decode.
    QVERIFY(decoder.decode());
    QVERIFY(!decoder.finishParts());
    QCOMPARE(decoder.errorNumber(), int(AttachmentDecoder::PartsMissing));
    QVERIFY2(decoder.errorDescription().contains(u"bytes 1-1500 of 3000"_s),
        qPrintable(decoder.errorDescription()));
    QCOMPARE(errors.size(), 1);

    // A damaged copy of part 1 is refused; the file begun by part 2 stays for a good copy.
    decoder.setInputFile(input(part2));
    // Part 2 goes in again, then a copy of part 1 with one data character changed.
    QVERIFY(decoder.decode());
    // The character changed is 3 bytes into the line after the =ypart line, so the part's checksum
    // no longer matches.
    decoder.setInputFile(
        input(QByteArray(part1).replace(part1.indexOf('\n', part1.indexOf("=ypart")) + 3, 1, "#")));
    QVERIFY(!decoder.decode());
    QCOMPARE(decoder.errorNumber(), int(AttachmentDecoder::CrcMismatch));
    // The refused part does not remove the output begun by part 2, and the count of collected
    // parts stays at 1.
    QVERIFY(QFile::exists(output));
    QCOMPARE(decoder.partsCollected(), 1);

    // A part of another file changes nothing.
    decoder.setInputFile(input(yencPart(kBig, "other.bin", 1, 2, 1, 1500)));
    // A part of another file is refused with BadHeader and leaves the collected count unchanged.
    QVERIFY(!decoder.decode());
    QCOMPARE(decoder.errorNumber(), int(AttachmentDecoder::BadHeader));
    QCOMPARE(decoder.partsCollected(), 1);

    // A good part 1 completes the file, and finishParts writes bytes equal to kSmall.
    decoder.setInputFile(input(part1));
    QVERIFY(decoder.decode());
    QVERIFY2(decoder.finishParts(), qPrintable(decoder.errorDescription()));
    QCOMPARE(readFile(output), kSmall);

    // All parts in but the file's crc32 wrong: the whole is refused.
    decoder.setInputFile(input(part1));
    // A second round on the same decoder after a completed file: both parts decode, but the wrong
    // file crc32 makes finishParts fail.
    QVERIFY(decoder.decode());
    decoder.setInputFile(
        input(QByteArray(part2).replace(part2.mid(part2.indexOf(" crc32=") + 7, 8), "0badf00d")));
    QVERIFY(decoder.decode());
    QVERIFY(!decoder.finishParts());
    QCOMPARE(decoder.errorNumber(), int(AttachmentDecoder::CrcMismatch));
}

void tst_AttachmentDecoder::namesStayInTheFolder_data()
{
    QTest::addColumn<QByteArray>("text");
    // found is the raw name from the posting. file is what LinkParts::safeLocalName turns it into:
    // the last path component, or "download" when no usable name is left.
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("file");

    QTest::newRow("begin line with ../../x") << uuFile(kSmall, "../../x") << u"../../x"_s << u"x"_s;
    QTest::newRow("begin line with a Windows path")
        << uuFile(kSmall, "C:\\temp\\x.mp3") << u"C:\\temp\\x.mp3"_s << u"x.mp3"_s;
    QTest::newRow("yEnc name= with an absolute path")
        << yencSingle(kSmall, "/etc/passwd") << u"/etc/passwd"_s << u"passwd"_s;
    QTest::newRow("yEnc name= that is only \"..\"")
        << yencSingle(kSmall, "..") << u".."_s << u"download"_s;
    QTest::newRow("Base64 filename= with a path")
        << mimePosting(kSmall, QByteArray(kBase64Headers).replace("filename=\"", "filename=\"../"))
        << u"../a b.mp3"_s << u"a b.mp3"_s;
    QTest::newRow("Base64 posting without filename=")
        << mimePosting(kSmall, "Content-Transfer-Encoding: base64\r\n") << QString()
        << u"download"_s;
    QTest::newRow("UTF-8 name") << uuFile(kSmall, "caf\xc3\xa9.mp3") << u"caf\u00e9.mp3"_s
                                << u"caf\u00e9.mp3"_s;
}

void tst_AttachmentDecoder::namesStayInTheFolder()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, file);
    // The folder is nested two levels down, so a name that climbed out with "../../" would still
    // land inside the temporary folder and show up in filesUnder.
    const QString folder = m_dir->filePath(u"a/b/download"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString posting = input(text);

    AttachmentDecoder decoder;
    decoder.setInputFile(posting);
    // The decoder writes to the folder plus "/" plus the name rule's result for the found name.
    decoder.setOutputFolder(folder, &LinkParts::safeLocalName);
    QVERIFY2(decoder.decode(), qPrintable(decoder.errorDescription()));
    QTEST(decoder.foundName(), "found");
    // Besides the path, the whole temporary folder must hold only the output and the input.
    QCOMPARE(decoder.writtenFile(), folder + u'/' + file);
    QCOMPARE(readFile(decoder.writtenFile()), kSmall);
    // Nothing anywhere else.
    QCOMPARE(
        filesUnder(m_dir->path()), QStringList({ u"a/b/download/"_s + file, u"posting.tmp"_s }));
}

void tst_AttachmentDecoder::nameRuleThatGivesAPathWritesNothing()
{
    const QString folder = m_dir->filePath(u"download"_s);
    QVERIFY(QDir().mkpath(folder));
    AttachmentDecoder decoder;
    decoder.setInputFile(input(uuFile(kSmall, "../x")));
    // The rule returns the name unchanged, so "../x" would leave the folder. decode must refuse it
    // with OutputError, name it in the description, and create no file.
    decoder.setOutputFolder(folder, [](const QString &name) { return name; });
    QVERIFY(!decoder.decode());
    QCOMPARE(decoder.errorNumber(), int(AttachmentDecoder::OutputError));
    QVERIFY(decoder.errorDescription().contains(u"../x"_s));
    QCOMPARE(filesUnder(m_dir->path()), QStringList({ u"posting.tmp"_s }));
}

void tst_AttachmentDecoder::kindForEncoding_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("kind");

    // Encoding names are matched without regard to case and surrounding blanks, and "X-UUE" also
    // maps to uuencode. A name not listed leaves the kind at Auto.
    QTest::newRow("base64") << u"base64"_s << int(AttachmentDecoder::Base64);
    QTest::newRow("x-uuencode") << u"x-uuencode"_s << int(AttachmentDecoder::Uuencode);
    QTest::newRow("capitals and blanks") << u" X-UUE "_s << int(AttachmentDecoder::Uuencode);
    QTest::newRow("yenc") << u"x-yEnc"_s << int(AttachmentDecoder::Yenc);
    QTest::newRow("anything else detects") << u"7bit"_s << int(AttachmentDecoder::Auto);
}

void tst_AttachmentDecoder::kindForEncoding()
{
    QFETCH(QString, encoding);
    QTEST(int(AttachmentDecoder::kindForEncoding(encoding)), "kind");
}

void tst_AttachmentDecoder::streamsInLittleMemory_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("uuencode") << int(AttachmentDecoder::Uuencode);
    QTest::newRow("Base64") << int(AttachmentDecoder::Base64);
    QTest::newRow("yEnc") << int(AttachmentDecoder::Yenc);
}

void tst_AttachmentDecoder::streamsInLittleMemory()
{
    // 48 MiB of data, encoded a piece at a time straight to the input file.
    QFETCH(int, kind);
    // The piece size is 1,048,576 rounded down to a multiple of 57: 57 * 18,396 = 1,048,572 bytes.
    // Since 57 is a multiple of 3, the Base64 of each piece ends without "=" padding and pieces
    // join into one valid stream.
    constexpr int kPieces = 48;
    const QByteArray piece = randomBytes(1024 * 1024 - 1024 * 1024 % 57, 77); // whole lines
    const QString posting = m_dir->filePath(u"big.tmp"_s);
    {
        QFile file(posting);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The CRC is chained across pieces by passing the previous value back in, giving the crc32
        // of the whole 48-piece file.
        quint32 crc = 0;
        // The yEnc writer keeps its state between encode calls, and finish writes out whatever is
        // left before =yend.
        YencWriter yenc;
        // 1,048,572 * 48 = 50,331,456 bytes, announced in the yEnc header and compared with
        // bytesWritten at the end.
        const qint64 size = qint64(piece.size()) * kPieces;
        if (kind == AttachmentDecoder::Uuencode)
            file.write("begin 644 big.bin\r\n");
        else if (kind == AttachmentDecoder::Base64)
            file.write(kBase64Headers + "\r\n");
        else
            file.write("=ybegin line=128 size=" + QByteArray::number(size) + " name=big.bin\r\n");
        for (int i = 0; i < kPieces; ++i) {
            QByteArray text;
            if (kind == AttachmentDecoder::Uuencode)
                text = uuLines(piece);
            else if (kind == AttachmentDecoder::Base64)
                text = base64Lines(piece);
            else
                yenc.encode(piece, text);
            crc = EncodedText::crc32(piece, crc);
            QCOMPARE(file.write(text), text.size());
        }
        if (kind == AttachmentDecoder::Uuencode) {
            file.write("`\r\nend\r\n");
        } else if (kind == AttachmentDecoder::Yenc) {
            QByteArray text;
            yenc.finish(text);
            file.write(text + "=yend size=" + QByteArray::number(size)
                + " crc32=" + QByteArray::number(crc, 16) + "\r\n");
        }
    }

    // The peak of resident memory is set back to now, then read after the decode.
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    // Writing "5" to clear_refs resets the peak resident size (VmHWM) to the current size. Without
    // that, the peak from building the input would count.
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        QSKIP("this kernel does not let a process reset its memory peak");
    clearRefs.close();
    const qint64 before = statusKib("VmRSS");
    AttachmentDecoder decoder;
    decoder.setInputFile(posting);
    decoder.setOutputFile(m_dir->filePath(u"big.bin"_s));
    QVERIFY2(decoder.decode(), qPrintable(decoder.errorDescription()));
    const qint64 peak = statusKib("VmHWM");
    QCOMPARE(decoder.bytesWritten(), qint64(piece.size()) * kPieces);
    // The resident peak may grow by less than 8 MiB while about 48 MiB are decoded, so the decoder
    // cannot hold the input or output in memory.
    QVERIFY2(peak - before < 8 * 1024,
        qPrintable(u"resident memory grew by %1 KiB while decoding"_s.arg(peak - before)));
}

QTEST_GUILESS_MAIN(tst_AttachmentDecoder)
#include "tst_attachmentdecoder.moc"
