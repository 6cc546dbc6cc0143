// Where a posting's first article names its attachment, where the data starts, how a
// uuencoded posting's last part ends, and the local and temporary file names.
#include "usenet/AttachmentHeader.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using AttachmentHeader::Encoding;

// Registering Encoding as a metatype lets scan_data use it as a column type and scan read it back
// with QFETCH.
Q_DECLARE_METATYPE(AttachmentHeader::Encoding)

class tst_AttachmentHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot builds a table of rows, and QtTest runs the test slot of the same name once
    // per row; that slot reads the current row with QFETCH or QTEST.
    void scan_data();
    void scan();
    void cutAfterUuEnd_data();
    void cutAfterUuEnd();
    void localName_data();
    void localName();
    void subjectName_data();
    void subjectName();
    void tempFileName_data();
    void tempFileName();
};

// For the uuencode and yEnc rows dataBegins is empty, so scan must leave the data offset at 0 and
// the decoder gets the whole article; only the Base64 rows point past the header.
void tst_AttachmentHeader::scan_data()
{
    QTest::addColumn<QByteArray>("article");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QByteArray>("rawName");
    // The text the decoder is given starts with this (empty: at the article's start).
    QTest::addColumn<QByteArray>("dataBegins");

    // A minimal header block ending in its blank line, shared so that these rows differ only in
    // their bodies.
    const QByteArray head = "From: a <a@b>\r\nSubject: x (1/1)\r\n\r\n";
    QTest::newRow("uuencode begin line")
        << head + "Here it is.\r\nbegin 644 song.mp3\r\nM86)C\r\n`\r\nend\r\n"
        << Encoding::Uuencode << QByteArray("song.mp3") << QByteArray();
    // A line that only starts with the letters of begin is not a begin line; the name must come
    // from the real begin line further down.
    QTest::newRow("a 'Beginning' line is passed over")
        << head + "Beginning of file intro.mp3 follows\r\n\r\nbegin 600 intro.mp3\r\nM86)C\r\n"
        << Encoding::Uuencode << QByteArray("intro.mp3") << QByteArray();
    // The header line 'Subject: begin 2 songs' must not count, while the upper-case BEGIN line in
    // the body does, and the name keeps its own letter case.
    QTest::newRow("a begin with digits inside a header is no begin line")
        << QByteArray("Subject: begin 2 songs\r\n\r\nBEGIN 644 Loud.MP3\r\nM86)C\r\n")
        << Encoding::Uuencode << QByteArray("Loud.MP3") << QByteArray();
    // scan hands back the raw name with its path; localName, tested below, strips the path.
    QTest::newRow("begin line with a path")
        << head + "begin 644 ../../x.mp3\r\n" << Encoding::Uuencode
        << QByteArray("../../x.mp3") << QByteArray();
    QTest::newRow("name with blanks runs to the line's end")
        << head + "begin 644 my song.mp3\r\n" << Encoding::Uuencode
        << QByteArray("my song.mp3") << QByteArray();

    // A multipart header up to the part's transfer-encoding line; each Base64 row appends the rest
    // of the part's header and its body.
    const QByteArray mime = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
                            "boundary=\"=_b\"\r\n\r\n--=_b\r\nContent-Type: audio/mpeg\r\n"
                            "Content-Transfer-Encoding: base64\r\n";
    // When Content-Disposition gives a filename, the offset lands just after the blank line that
    // ends the part header, on the first Base64 line.
    QTest::newRow("Base64, quoted filename with a blank")
        << mime + "Content-Disposition: attachment; filename=\"a b.mp3\"\r\n\r\nQUJD\r\n--=_b--\r\n"
        << Encoding::Base64 << QByteArray("a b.mp3") << QByteArray("QUJD\r\n--=_b--");
    QTest::newRow("Base64, filename without quotes")
        << mime + "Content-Disposition: attachment; filename=plain.mp3\r\n\r\nQUJD\r\n"
        << Encoding::Base64 << QByteArray("plain.mp3") << QByteArray("QUJD");
    // Without Content-Disposition the name comes from name= in Content-Type, and the offset is
    // expected on the Content-Transfer-Encoding line after it, not at the body.
    QTest::newRow("Base64, only the Content-Type name=")
        << QByteArray("Content-Type: audio/mpeg; name=\"typed.mp3\"\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\nQUJD\r\n")
        << Encoding::Base64 << QByteArray("typed.mp3")
        << QByteArray("Content-Transfer-Encoding: base64\r\n\r\nQUJD");
    // The boundary parameter is quoted like a filename but must not be read as one; with no name
    // found, the offset again falls on the Content-Transfer-Encoding line.
    QTest::newRow("Base64 naming nothing: the quoted boundary is no name")
        << mime + "Content-Disposition: attachment\r\n\r\nQUJD\r\n--=_b--\r\n" << Encoding::Base64
        << QByteArray() << QByteArray("Content-Transfer-Encoding: base64\r\nContent-Disposition");
    // Header name and value match in any letter case, and the filename is still found on a line
    // whose header name is not recognised.
    QTest::newRow("Base64 header in another letter case")
        << QByteArray("content-transfer-encoding: BASE64\r\nx; filename=\"l.mp3\"\r\n\r\nQUJD")
        << Encoding::Base64 << QByteArray("l.mp3") << QByteArray("QUJD");
    // The colon must be followed by a blank for the header to count, so this article is not Base64
    // and the offset stays 0.
    QTest::newRow("Base64 header without its blank is not Base64")
        << QByteArray("Content-Transfer-Encoding:base64\r\n\r\nQUJD\r\n") << Encoding::None
        << QByteArray() << QByteArray();

    // For yEnc the name is what follows name= on the =ybegin line.
    QTest::newRow("yEnc single")
        << head + "=ybegin line=128 size=3 name=single.bin\r\nabc\r\n=yend size=3\r\n"
        << Encoding::Yenc << QByteArray("single.bin") << QByteArray();
    // The blank after 'a clip.mp3' at the line's end is dropped, while the blank inside the name
    // stays.
    QTest::newRow("yEnc part, name with blanks")
        << head + "=ybegin part=1 total=2 line=128 size=9 name=a clip.mp3 \r\n=ypart begin=1 end=5\r\n"
        << Encoding::Yenc << QByteArray("a clip.mp3") << QByteArray();
    // =ybegin counts only at the start of a line.
    QTest::newRow("yEnc inside a line is no header")
        << head + "see =ybegin name=no.bin\r\n" << Encoding::None << QByteArray() << QByteArray();

    QTest::newRow("plain text") << head + "Looking for the set.\r\n" << Encoding::None
                                << QByteArray() << QByteArray();
    QTest::newRow("empty") << QByteArray() << Encoding::None << QByteArray() << QByteArray();
    // 'begin' with nothing after it at the very end must give no match and must not read past the
    // data.
    QTest::newRow("begin at the very end") << QByteArray("x\r\nbegin") << Encoding::None
                                           << QByteArray() << QByteArray();
}

void tst_AttachmentHeader::scan()
{
    QFETCH(QByteArray, article);
    QFETCH(Encoding, encoding);
    QFETCH(QByteArray, rawName);
    QFETCH(QByteArray, dataBegins);

    const AttachmentHeader::Found found = AttachmentHeader::scan(article);
    QCOMPARE(found.encoding, encoding);
    QCOMPARE(found.rawName, rawName);
    // For every row, the empty article included, the offset must lie within the article, which
    // also keeps the mid() calls below valid.
    QVERIFY(found.dataStart >= 0 && found.dataStart <= article.size());
    if (dataBegins.isEmpty())
        QCOMPARE(found.dataStart, 0);
    else
        QVERIFY2(article.mid(found.dataStart).startsWith(dataBegins),
            article.mid(found.dataStart).constData());
}

// cutAfterUuEnd keeps the text up to and including an 'end' line but drops that line's CR LF and
// everything after, such as a signature; without such a line the input comes back unchanged,
// trailing CR LF included.
void tst_AttachmentHeader::cutAfterUuEnd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("signature after end")
        << QByteArray("M86)C\r\n`\r\nend\r\n\r\n-- \r\nposted\r\n")
        << QByteArray("M86)C\r\n`\r\nend");
    QTest::newRow("no end line") << QByteArray("M86)C\r\n") << QByteArray("M86)C\r\n");
    // The 'end' at the tail of 'legend' does not count because no CR LF comes right before it; the
    // next line does count.
    QTest::newRow("end without CR LF before it is not the end line")
        << QByteArray("legend\r\nend\r\nx") << QByteArray("legend\r\nend");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void tst_AttachmentHeader::cutAfterUuEnd()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(AttachmentHeader::cutAfterUuEnd(text).toByteArray(), expected);
}

void tst_AttachmentHeader::localName_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QByteArray("song.mp3") << u"song.mp3"_s;
    QTest::newRow("Windows path") << QByteArray("C:\\temp\\x.mp3") << u"x.mp3"_s;
    QTest::newRow("relative path") << QByteArray("../x.mp3") << u"x.mp3"_s;
    QTest::newRow("deep traversal") << QByteArray("../../../etc/passwd") << u"passwd"_s;
    QTest::newRow("single quotes") << QByteArray("'quoted.mp3'") << u"quoted.mp3"_s;
    QTest::newRow("mixed quotes at both ends") << QByteArray("\"'q.mp3'\"") << u"q.mp3"_s;
    QTest::newRow("cut at the line's end") << QByteArray("a.mp3\r\nM86") << u"a.mp3"_s;
    QTest::newRow("cut at a vertical tab") << QByteArray("a.mp3\vjunk") << u"a.mp3"_s;
    QTest::newRow("control characters go") << QByteArray("a\x01\x1f.mp3") << u"a.mp3"_s;
    // A name of only dots becomes 'download', while a name with nothing after its last separator,
    // one of only quotes, or no bytes at all gives an empty string.
    QTest::newRow("only dots") << QByteArray("..") << u"download"_s;
    QTest::newRow("ends in a separator: nothing left") << QByteArray("dir/") << QString();
    QTest::newRow("only quotes") << QByteArray("''") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("Latin-1 bytes") << QByteArray("caf\xe9.mp3") << u"café.mp3"_s;
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.mp3") << u"café.mp3"_s;
    // Names copied from a web address keep its escapes; the file gets the name they stand for.
    QTest::newRow("escapes decoded") << QByteArray("Full%20Concert%20caf%C3%A9%201080p.avi")
                                     << u"Full Concert café 1080p.avi"_s;
    // Escapes are decoded before the path is cut, so %2F acts as a separator and only x.mp3 is
    // left.
    QTest::newRow("an escaped path keeps its last part") << QByteArray("..%2F..%2Fx.mp3")
                                                         << u"x.mp3"_s;
    // A 404-character name is cut to 255 characters with its ending kept: 251 letters plus '.mp3'.
    QTest::newRow("very long") << QByteArray(400, 'a') + ".mp3"
                               << QString(251, u'a') + u".mp3"_s;
}

void tst_AttachmentHeader::localName()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);
    QCOMPARE(AttachmentHeader::localName(raw), expected);
}

// subjectName drops the article number and the part marker, removes a REQ: prefix and turns
// slashes into underscores. When nothing is left it falls back to 'download'.
void tst_AttachmentHeader::subjectName_data()
{
    QTest::addColumn<QString>("line"); // article number, blank, subject
    QTest::addColumn<QString>("expected");
    QTest::newRow("marker left out") << u"17 Base64 without a name (1/1)"_s
                                     << u"Base64 without a name"_s;
    QTest::newRow("request prefix cleaned") << u"5 REQ: live set [01/10]"_s << u"live set"_s;
    QTest::newRow("slash in the subject") << u"9 AC/DC live (1/2)"_s << u"AC_DC live"_s;
    QTest::newRow("no marker") << u"3 just a subject"_s << u"just a subject"_s;
    QTest::newRow("only a marker") << u"4 (1/1)"_s << u"download"_s;
}

void tst_AttachmentHeader::subjectName()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(AttachmentHeader::subjectName(line), expected);
}

// Fractions map onto names from 100000 to 355995: 0.5 gives 227998, the midpoint 227997.5 rounded
// up, and both 0.9999999999 and 1.0 give the top value, so 1.0 does not run one past it.
void tst_AttachmentHeader::tempFileName_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lowest") << 0.0 << u"100000.tmp"_s;
    QTest::newRow("half") << 0.5 << u"227998.tmp"_s;
    QTest::newRow("just below one") << 0.9999999999 << u"355995.tmp"_s;
    QTest::newRow("one itself stays in range") << 1.0 << u"355995.tmp"_s;
}

void tst_AttachmentHeader::tempFileName()
{
    QFETCH(double, fraction);
    QFETCH(QString, expected);
    const QString name = AttachmentHeader::tempFileName(fraction);
    QCOMPARE(name, expected);
    // Besides the exact value, every name must be six digits starting with 1, 2 or 3, followed by
    // .tmp.
    QVERIFY(QRegularExpression(u"^[1-3][0-9]{5}\\.tmp$"_s).match(name).hasMatch());
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_AttachmentHeader)
#include "tst_attachmentheader.moc"
