#include "download/LinkParts.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace LinkParts;

namespace {

const QString kEmail = u"Me@Mail.Example"_s;

qsizetype utf8Bytes(const QString &text)
{
    return text.toUtf8().size();
}

} // namespace

class tst_LinkParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ftpLinkParts_data();
    void ftpLinkParts();
    void UrlLogin_data();
    void UrlLogin();
    void httpFileName_data();
    void httpFileName();
    void nextCopyName_data();
    void nextCopyName();
    void safeLocalName_data();
    void safeLocalName();
    void localFileName_data();
    void localFileName();
    void siteOfLink_data();
    void siteOfLink();
    void replyStatusText_data();
    void replyStatusText();
    void sizeSuffix_data();
    void sizeSuffix();
    void saveAs_data();
    void saveAs();
};

void tst_LinkParts::ftpLinkParts_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("remoteDir");
    QTest::addColumn<QByteArray>("remotePath");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("file two folders down: path from the login folder")
        << "ftp://ftp.example.com/pub/music/a.mp3" << "ftp.example.com" << "pub/music/"
        << QByteArray("pub/music/a.mp3") << "a.mp3";
    QTest::newRow("file straight under the host lies in the login folder")
        << "ftp://ftp.example.com/a.mp3" << "ftp.example.com" << "" << QByteArray("a.mp3")
        << "a.mp3";
    QTest::newRow("capital scheme; host and path keep their case")
        << "FTP://Ftp.Example.com/Pub/A.MP3" << "Ftp.Example.com" << "Pub/"
        << QByteArray("Pub/A.MP3") << "A.MP3";
    QTest::newRow("user information and port are not part of the host")
        << "ftp://User:Pass@host.example.org:2121/pub/a.mp3" << "host.example.org" << "pub/"
        << QByteArray("pub/a.mp3") << "a.mp3";
    QTest::newRow("port without user information")
        << "ftp://host.example.org:2121/a/b/c.ogg" << "host.example.org" << "a/b/"
        << QByteArray("a/b/c.ogg") << "c.ogg";
    QTest::newRow("link ending in / names a folder and no file")
        << "ftp://host.example.org/pub/" << "host.example.org" << "pub/" << QByteArray("pub/")
        << "";
    QTest::newRow("doubled / before the file stays")
        << "ftp://host.example.org/pub//a.mp3" << "host.example.org" << "pub//"
        << QByteArray("pub//a.mp3") << "a.mp3";
    QTest::newRow("doubled / right after the host is an absolute path")
        << "ftp://host.example.org//a.mp3" << "host.example.org" << "/" << QByteArray("/a.mp3")
        << "a.mp3";
    QTest::newRow("%2F at the start is an absolute path")
        << "ftp://u:p@host.example.org/%2Fhome/u/a.mp3" << "host.example.org" << "/home/u/"
        << QByteArray("/home/u/a.mp3") << "a.mp3";
    QTest::newRow("%2f in lower case too")
        << "ftp://host.example.org/%2fsrv/a.mp3" << "host.example.org" << "/srv/"
        << QByteArray("/srv/a.mp3") << "a.mp3";
    QTest::newRow("escapes become the bytes of a UTF-8 name")
        << "ftp://host.example.org/pub/ftp%20songs/ftp%20song%20%234%20100%25%20caf%C3%A9.mp3"
        << "host.example.org" << "pub/ftp songs/"
        << QByteArray("pub/ftp songs/ftp song #4 100% caf\xc3\xa9.mp3")
        << "ftp%20song%20%234%20100%25%20caf%C3%A9.mp3";
    QTest::newRow("an escaped byte that is no UTF-8 stays one byte")
        << "ftp://host.example.org/caf%e9/a%E9.mp3" << "host.example.org" << u"café/"_s
        << QByteArray("caf\xe9/a\xe9.mp3") << "a%E9.mp3";
    QTest::newRow("letters written as they are go as UTF-8")
        << u"ftp://host.example.org/café/ü.mp3"_s << "host.example.org" << u"café/"_s
        << QByteArray("caf\xc3\xa9/\xc3\xbc.mp3") << u"ü.mp3"_s;
    QTest::newRow("% without two hexadecimal digits stays")
        << "ftp://host.example.org/100%/a%zz%4" << "host.example.org" << "100%/"
        << QByteArray("100%/a%zz%4") << "a%zz%4";
    QTest::newRow("escaped line break is decoded (the client refuses to send it)")
        << "ftp://host.example.org/a%0D%0ADELE%20b" << "host.example.org" << ""
        << QByteArray("a\r\nDELE b") << "a%0D%0ADELE%20b";
    QTest::newRow("without / the host ends at the first backslash, and so does the path")
        << "ftp://host.example.org\\pub\\a.mp3" << "host.example.org" << ""
        << QByteArray("pub\\a.mp3") << "host.example.org\\pub\\a.mp3";
    QTest::newRow("only the scheme") << "ftp://" << "" << "" << QByteArray() << "";
    QTest::newRow("host without a path") << "ftp://host.example.org" << "host.example.org"
                                         << "" << QByteArray() << "host.example.org";
    QTest::newRow("empty user, password and port") << "ftp://:@:" << "" << "" << QByteArray()
                                                   << ":@:";
    QTest::newRow("port out of range does not disturb host or path")
        << "ftp://host:99999/a" << "host" << "" << QByteArray("a") << "a";
    QTest::newRow("@ in the password: the host starts after the first @")
        << "ftp://user:p@ss@host.example.org/pub/a.mp3" << "ss@host.example.org" << "pub/"
        << QByteArray("pub/a.mp3") << "a.mp3";
    QTest::newRow("empty link") << "" << "" << "" << QByteArray() << "";

    const QString longFolder = QString(3990, u'x');
    QTest::newRow("4,000-character path")
        << "ftp://host.example.org/" + longFolder + "/f.mp3" << "host.example.org"
        << longFolder + "/" << (longFolder + "/f.mp3").toUtf8() << "f.mp3";
}

void tst_LinkParts::ftpLinkParts()
{
    QFETCH(QString, link);
    QFETCH(QString, host);
    QFETCH(QString, remoteDir);
    QFETCH(QByteArray, remotePath);
    QFETCH(QString, fileName);

    QCOMPARE(UrlHost(link), host);
    QCOMPARE(UrlRemoteDir(link), remoteDir);
    QCOMPARE(ftpRemotePath(link), remotePath);
    QCOMPARE(UrlFileName(link), fileName);
}

void tst_LinkParts::UrlLogin_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");

    QTest::newRow("no user information: anonymous with the e-mail address as given")
        << "ftp://host.example.org/a.mp3" << -1 << "anonymous" << kEmail;
    QTest::newRow("mixed-case user name and password are lower-cased")
        << "ftp://JoeUser:SeCreT@host.example.org/a.mp3" << -1 << "joeuser" << "secret";
    QTest::newRow("user information without colon is all user name")
        << "ftp://JoeUser@host.example.org/a.mp3" << -1 << "joeuser" << kEmail;
    QTest::newRow("port after the host") << "ftp://host.example.org:2121/a.mp3" << 2121
                                         << "anonymous" << kEmail;
    QTest::newRow("port after user information")
        << "ftp://u:p@host.example.org:2121/a.mp3" << 2121 << "u" << "p";
    QTest::newRow("port 21 given") << "ftp://host.example.org:21/a" << 21 << "anonymous"
                                   << kEmail;
    QTest::newRow("port 0 is kept") << "ftp://host.example.org:0/a" << 0 << "anonymous"
                                    << kEmail;
    QTest::newRow("port 65535 is the highest kept")
        << "ftp://host.example.org:65535/a" << 65535 << "anonymous" << kEmail;
    QTest::newRow("port 65536 is out of range")
        << "ftp://host.example.org:65536/a" << -1 << "anonymous" << kEmail;
    QTest::newRow("port 99999 is out of range") << "ftp://host:99999/a" << -1 << "anonymous"
                                                << kEmail;
    QTest::newRow("thirty digits are out of range, not wrapped")
        << "ftp://host:123456789012345678901234567890/a" << -1 << "anonymous" << kEmail;
    QTest::newRow("colon without digits gives no port")
        << "ftp://host.example.org:/a" << -1 << "anonymous" << kEmail;
    QTest::newRow("digits end at the first non-digit")
        << "ftp://host.example.org:21x/a" << 21 << "anonymous" << kEmail;
    QTest::newRow("a colon in the path is no port")
        << "ftp://host.example.org/a:21.mp3" << -1 << "anonymous" << kEmail;
    QTest::newRow("only the scheme") << "ftp://" << -1 << "anonymous" << kEmail;
    QTest::newRow("empty user, password and port") << "ftp://:@:" << -1 << "" << "";
    QTest::newRow("@ in the password ends it there; the port is still found")
        << "ftp://User:P@ss@host.example.org:2121/a" << 2121 << "user" << "p";
    QTest::newRow("@ in the path is no login")
        << "ftp://host.example.org:2121/pub/a@b.mp3" << 2121 << "anonymous" << kEmail;
    QTest::newRow("@ in the path after a login")
        << "ftp://u:p@host.example.org/pub/a@b.mp3" << -1 << "u" << "p";
}

void tst_LinkParts::UrlLogin()
{
    QFETCH(QString, link);
    QFETCH(int, port);
    QFETCH(QString, userName);
    QFETCH(QString, password);

    // Values a caller may hold from an earlier link must all be replaced or kept by rule.
    int gotPort = 4242;
    QString gotUser = u"earlier"_s;
    QString gotPassword = kEmail;
    LinkParts::UrlLogin(link, gotPort, gotUser, gotPassword);
    QCOMPARE(gotPort, port);
    QCOMPARE(gotUser, userName);
    QCOMPARE(gotPassword, password);
}

void tst_LinkParts::httpFileName_data()
{
    QTest::addColumn<QString>("linkOrTarget");
    QTest::addColumn<QString>("name");

    QTest::newRow("last segment of a link") << "http://host.example/music/a.mp3" << "a.mp3";
    QTest::newRow("a query string stays part of the name")
        << "http://host.example/get.php?id=3&x=1" << "get.php?id=3&x=1";
    QTest::newRow("a / inside the query string still splits")
        << "http://host.example/get?f=/a/b.mp3" << "b.mp3";
    QTest::newRow("link ending in / gives an empty name") << "http://host.example/dir/" << "";
    QTest::newRow("last segment only a query") << "http://host.example/?x=1" << "?x=1";
    QTest::newRow("host without path") << "http://host.example" << "host.example";
    QTest::newRow("Save-As path") << "/home/me/Downloads/My Song.mp3" << "My Song.mp3";
    QTest::newRow("backslashes go after the slashes")
        << "http://host.example/a\\b\\c.mp3" << "c.mp3";
    QTest::newRow("mailto link has no slash") << "mailto:someone@example.com"
                                              << "mailto:someone@example.com";
    QTest::newRow("empty") << "" << "";
}

void tst_LinkParts::httpFileName()
{
    QFETCH(QString, linkOrTarget);
    QFETCH(QString, name);

    QCOMPARE(LinkParts::httpFileName(linkOrTarget), name);
}

void tst_LinkParts::nextCopyName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("next");

    QTest::newRow("first copy goes before the extension") << "a.mp3" << "a_copy1.mp3";
    QTest::newRow("copy 1 becomes copy 2") << "a_copy1.mp3" << "a_copy2.mp3";
    QTest::newRow("copy 4 becomes copy 5") << "x_copy4.mp3" << "x_copy5.mp3";
    QTest::newRow("copy 9 becomes copy 10") << "x_copy9.mp3" << "x_copy10.mp3";
    QTest::newRow("no number after _copy counts as 0") << "_copyZ.mp3" << "_copy1.mp3";
    QTest::newRow("empty number after _copy counts as 0") << "a_copy.mp3" << "a_copy1.mp3";
    QTest::newRow("words after _copy are replaced by the number")
        << "my_copy_of_song.mp3" << "my_copy1.mp3";
    QTest::newRow("only the last dot splits") << "my.song.mp3" << "my.song_copy1.mp3";
    QTest::newRow("name without a dot gets the number at its end") << "readme"
                                                                  << "readme_copy1";
    QTest::newRow("name without a dot counts on") << "readme_copy1" << "readme_copy2";
    QTest::newRow("query-string name splits at its last dot")
        << "get.php?id=3" << "get_copy1.php?id=3";

    const QString atLimit = QString(251, u'a') + ".mp3";
    QTest::newRow("a name at the byte limit shortens before _copy")
        << atLimit << QString(245, u'a') + "_copy1.mp3";
    QTest::newRow("a copy at the byte limit still counts on")
        << QString(245, u'a') + "_copy9.mp3" << QString(244, u'a') + "_copy10.mp3";
    QTest::newRow("two-byte letters are cut whole")
        << QString(125, u'é') + ".mp3" << QString(122, u'é') + "_copy1.mp3";
    QString emoji;
    for (int i = 0; i < 62; ++i)
        emoji += u"\U0001F600"_s;
    QTest::newRow("a surrogate pair is never split")
        << emoji + ".mp3" << emoji.left(61 * 2) + "_copy1.mp3";
}

void tst_LinkParts::nextCopyName()
{
    QFETCH(QString, name);
    QFETCH(QString, next);

    const QString got = LinkParts::nextCopyName(name);
    QCOMPARE(got, next);
    // The caller tries copies until one is free: the local-name rule must not undo a step.
    QCOMPARE(LinkParts::safeLocalName(got), got);
}

void tst_LinkParts::safeLocalName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("local");

    QTest::newRow("plain name") << "song.mp3" << "song.mp3";
    QTest::newRow("blanks and brackets stay") << "song (live) [1].mp3" << "song (live) [1].mp3";
    QTest::newRow("query characters stay") << "file.php?id=3&x=1" << "file.php?id=3&x=1";
    QTest::newRow("non-ASCII letters stay") << u"Señor Ça – Ü 歌.mp3"_s << u"Señor Ça – Ü 歌.mp3"_s;
    QTest::newRow("emoji stay") << u"\U0001F3B5 tune.mp3"_s << u"\U0001F3B5 tune.mp3"_s;
    QTest::newRow("leading and trailing blanks around a name stay") << " a.mp3 " << " a.mp3 ";
    QTest::newRow("three dots are a name") << "..." << "...";
    QTest::newRow("relative path keeps its last part") << "../../etc/passwd" << "passwd";
    QTest::newRow("backslash path keeps its last part") << "..\\..\\evil.mp3" << "evil.mp3";
    QTest::newRow("absolute path keeps its last part") << "/etc/cron.d/job" << "job";
    QTest::newRow("trailing / leaves nothing") << "dir/" << "download";
    QTest::newRow("dot") << "." << "download";
    QTest::newRow("dot dot") << ".." << "download";
    QTest::newRow("dot dot after a folder") << "a/.." << "download";
    QTest::newRow("control characters are removed") << "a\tb\nc\x01.mp3" << "abc.mp3";
    QTest::newRow("DEL is removed") << "a\x7f.mp3" << "a.mp3";
    QTest::newRow("NUL is removed") << u"a"_s + QChar(0) + u"b.mp3"_s << "ab.mp3";
    QTest::newRow("only control characters") << "\r\n\x1f" << "download";
    QTest::newRow("only blanks") << "   " << "download";
    QTest::newRow("blanks left around a removed control character") << " \t " << "download";
    QTest::newRow("empty") << "" << "download";
    QTest::newRow("unpaired surrogate becomes U+FFFD")
        << u"a"_s + QChar(0xD800) + u"b.mp3"_s << u"a\uFFFDb.mp3"_s;

    QTest::newRow("255 bytes stay") << QString(251, u'a') + ".mp3" << QString(251, u'a') + ".mp3";
    QTest::newRow("256 bytes lose one before the extension")
        << QString(252, u'a') + ".mp3" << QString(251, u'a') + ".mp3";
    QTest::newRow("two-byte letters are cut whole")
        << QString(200, u'é') + ".mp3" << QString(125, u'é') + ".mp3";
    QString emoji;
    for (int i = 0; i < 100; ++i)
        emoji += u"\U0001F600"_s;
    QTest::newRow("a surrogate pair is never split")
        << emoji + ".mp3" << emoji.left(62 * 2) + ".mp3";
    QTest::newRow("a short query extension is kept")
        << QString(300, u'x') + ".php?id=3" << QString(246, u'x') + ".php?id=3";
    QTest::newRow("a long extension is cut with the name")
        << "a." + QString(300, u'b') << "a." + QString(253, u'b');
    QTest::newRow("a hidden file's dot is no extension")
        << "." + QString(300, u'a') << "." + QString(254, u'a');
    QTest::newRow("a path before a long name goes first")
        << "/tmp/" + QString(300, u'a') + ".mp3" << QString(251, u'a') + ".mp3";
}

void tst_LinkParts::safeLocalName()
{
    QFETCH(QString, name);
    QFETCH(QString, local);

    const QString got = LinkParts::safeLocalName(name);
    QCOMPARE(got, local);
    QVERIFY(utf8Bytes(got) <= kMaxLocalNameBytes);
    QVERIFY(got.isValidUtf16());
    // Applying the rule again changes nothing.
    QCOMPARE(LinkParts::safeLocalName(got), got);
}

void tst_LinkParts::localFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("local");

    QTest::newRow("escaped blanks") << "Full%20Concert%201080p.avi" << "Full Concert 1080p.avi";
    QTest::newRow("#, % and UTF-8 letters")
        << "ftp%20song%20%234%20100%25%20caf%C3%A9.mp3" << u"ftp song #4 100% café.mp3"_s;
    QTest::newRow("bytes that are no UTF-8 are read as Latin-1") << "caf%E9.mp3"
                                                                 << u"café.mp3"_s;
    QTest::newRow("each run of escapes is read on its own")
        << u"café%20%E9t%E9-%C3%BC.mp3"_s << u"café été-ü.mp3"_s;
    QTest::newRow("% without two hexadecimal digits stays") << "100%.mp3%zz%4"
                                                            << "100%.mp3%zz%4";
    QTest::newRow("an escaped path keeps its last part") << "..%2F..%2Fetc%2Fpasswd"
                                                        << "passwd";
    QTest::newRow("an escaped backslash too") << "a%5Cb.mp3" << "b.mp3";
    QTest::newRow("escaped dot dot") << "%2E%2E" << "download";
    QTest::newRow("escaped control characters are removed") << "a%0D%0Ab%00%7F.mp3"
                                                            << "ab.mp3";
    QTest::newRow("the length limit counts the decoded name")
        << QString("%41").repeated(300) + ".mp3" << QString(251, u'A') + ".mp3";
}

void tst_LinkParts::localFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, local);

    QCOMPARE(LinkParts::localFileName(name), local);
}

void tst_LinkParts::siteOfLink_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("site");

    QTest::newRow("ftp link is cut before its path and lower-cased")
        << "ftp://Host.Example.org/pub/A.mp3" << "ftp://host.example.org";
    QTest::newRow("capital scheme") << "FTP://HOST.EXAMPLE.ORG/A.MP3" << "ftp://host.example.org";
    QTest::newRow("user name and port stay part of the site; the password does not")
        << "ftp://User:Pw@Host:2121/a" << "ftp://user@host:2121";
    QTest::newRow("user name without password") << "ftp://User@Host/a" << "ftp://user@host";
    QTest::newRow("@ in the password") << "ftp://u:p@ss@host/a" << "ftp://u@host";
    QTest::newRow("port without user information") << "ftp://host:21/a" << "ftp://host:21";
    QTest::newRow("no path: the whole tag") << "ftp://Host.Example.org" << "ftp://host.example.org";
    QTest::newRow("http link") << "http://Web.Example/x/y.mp3" << "http://web.example";
    QTest::newRow("one-character host") << "ftp://h/a" << "ftp://h";
    QTest::newRow("empty") << "" << "";
}

void tst_LinkParts::siteOfLink()
{
    QFETCH(QString, tag);
    QFETCH(QString, site);

    QCOMPARE(LinkParts::siteOfLink(tag), site);
}

void tst_LinkParts::replyStatusText_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("remoteDir");
    QTest::addColumn<QString>("text");

    QTest::newRow("only the part after the remote directory")
        << "550 /pub/music/a.mp3: No such file or directory" << "/pub/music/"
        << "a.mp3: No such file or directory";
    QTest::newRow("root directory cuts after the first /")
        << "550 /a.mp3: No such file" << "/" << "a.mp3: No such file";
    QTest::newRow("cut after the first of two occurrences")
        << "550 /pub/x/pub/y" << "/pub/" << "x/pub/y";
    QTest::newRow("reply not naming the directory stays whole")
        << "421 There are too many connected users, please try later." << "/pub/"
        << "421 There are too many connected users, please try later.";
    QTest::newRow("multi-line reply keeps its first line")
        << "550-First line\r\n550 Second line" << "/pub/" << "550-First line";
    QTest::newRow("directory only on a later line is not looked for")
        << "550 Failed to open file.\r\n550 /pub/a.mp3" << "/pub/" << "550 Failed to open file.";
    QTest::newRow("with a CR LF anywhere the first CR ends the line")
        << "530 a\rb\r\nc" << "/pub/" << "530 a";
    QTest::newRow("LF alone does not end the line") << "550 a\nb /pub/c" << "/pub/" << "c";
    QTest::newRow("empty reply") << "" << "/pub/" << "";
}

void tst_LinkParts::replyStatusText()
{
    QFETCH(QString, reply);
    QFETCH(QString, remoteDir);
    QFETCH(QString, text);

    QCOMPARE(LinkParts::replyStatusText(reply, remoteDir), text);
}

void tst_LinkParts::sizeSuffix_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("ten times 1024: no decimals") << qint64(10240) << "   *(10k)";
    QTest::newRow("one and a half times 1024: one decimal") << qint64(1536) << "   *(1.5k)";
    QTest::newRow("1000 bytes: two decimals") << qint64(1000) << "   *(0.98k)";
    QTest::newRow("10342 bytes: 10.0996 rounds to 10.1") << qint64(10342) << "   *(10.1k)";
    QTest::newRow("1023 bytes round up to a whole 1") << qint64(1023) << "   *(1k)";
    QTest::newRow("1029 bytes (1.0049) round down") << qint64(1029) << "   *(1k)";
    QTest::newRow("1030 bytes (1.0059) round up") << qint64(1030) << "   *(1.01k)";
    QTest::newRow("128 bytes, exactly 0.125: the half rounds up") << qint64(128) << "   *(0.13k)";
    QTest::newRow("5 bytes round to nothing") << qint64(5) << "   *(0k)";
    QTest::newRow("6 bytes round to a hundredth") << qint64(6) << "   *(0.01k)";
    QTest::newRow("zero") << qint64(0) << "   *(0k)";
    QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << "   *(5242880k)";
}

void tst_LinkParts::sizeSuffix()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, suffix);

    QCOMPARE(LinkParts::sizeSuffix(bytes), suffix);
}

void tst_LinkParts::saveAs_data()
{
    QTest::addColumn<QString>("displayText");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("filter");

    QTest::newRow("mp3 with a size suffix: no blanks after the extension")
        << "tune.mp3   *(4096k)" << ".mp3" << "Save File (*.mp3)|*.mp3";
    QTest::newRow("no dot: empty extension") << "tune" << "" << "Save File (*)|*";
    QTest::newRow("a dot only in the size suffix is no extension")
        << "tune   *(1.5k)" << "" << "Save File (*)|*";
    QTest::newRow("no suffix: from the last dot") << "a.b.wav" << ".wav"
                                                  << "Save File (*.wav)|*.wav";
    QTest::newRow("colour mark before the text")
        << "\x03" "3tune.mp3   *(12k)" << ".mp3" << "Save File (*.mp3)|*.mp3";
    QTest::newRow("one blank before the suffix") << "tune.ogg *(12k)" << ".ogg"
                                                 << "Save File (*.ogg)|*.ogg";
    QTest::newRow("blanks inside the name") << "my song.mp3   *(1k)" << ".mp3"
                                            << "Save File (*.mp3)|*.mp3";
    QTest::newRow("trailing dot") << "tune." << "." << "Save File (*.)|*.";
    QTest::newRow("empty text") << "" << "" << "Save File (*)|*";
}

void tst_LinkParts::saveAs()
{
    QFETCH(QString, displayText);
    QFETCH(QString, extension);
    QFETCH(QString, filter);

    const QString got = saveAsExtension(displayText);
    QCOMPARE(got, extension);
    QCOMPARE(saveAsFilter(got), filter);
}

QTEST_GUILESS_MAIN(tst_LinkParts)
#include "tst_linkparts.moc"
