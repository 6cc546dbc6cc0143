// Postings downloaded from the real INN 2.7 of scripts/test-servers and decoded into the
// download folder, compared byte for byte with the files the server script posted: uuencode
// (single, three parts out of order), Base64 MIME, yEnc (one article, 120 parts), a path in
// the begin line, a posting with a part missing, a truncated file, a duplicate, news links of
// web search results, SOCKS5, Stop, and (from a scripted peer) a server that hangs up in the
// middle of an article, an empty article and one that is gone.
#include "RecordingShell.h"
#include "ScriptedNntpPeer.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "components/FtpClient.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "components/NntpClient.h"
#include "components/SettingsStore.h"
#include "download/DownloadController.h"
#include "usenet/ArticleDownload.h"
#include "usenet/UsenetController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kMainGroup = u"alt.binaries.sounds.mp3.test"_s;
const QString kRemoved = u"Message Has Been Removed. Unable to Download."_s;

struct Posted
{
    qint64 number = 0;
    QString messageId;
    QString subject;
};

QList<Posted> postedTo(const TestServers &servers, const QString &group)
{
    QList<Posted> posted;
    QFile file(servers.value(u"NNTP_ORIGINALS"_s) + u"/articles.tsv"_s);
    if (!file.open(QIODevice::ReadOnly))
        return posted;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(1)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 4 && fields.at(0) == group)
            posted.append({ fields.at(1).toLongLong(), fields.at(2), fields.at(3) });
    }
    return posted;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing: ") + path.toUtf8() + '>';
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The Usenet session, the article download and the dispatcher, as the program wires them,
// around a window stand-in; the download folder is separate from the install folder.
struct Fixture
{
    explicit Fixture(quint16 port)
        : store(root.filePath(u"settings.ini"_s), root.filePath(u"key"_s))
        , usenet(UsenetController::Parts { shell, live, store, lstTree, lstTemp, lstGroups,
              lstMessages, lstMSGID, installFolder(), installFolder() + u"/Haulwave.GRP"_s })
        , articles(ArticleDownload::Parts {
              shell, live, usenet, lstTree, lstMessages, lstMSGID, lstFiles })
        , downloads(shell, live, lstTree, lstFiles, lstSites, ftp, http)
    {
        QDir().mkpath(installFolder());
        QDir().mkpath(downloadFolder());
        live.nntpServer = u"127.0.0.1:"_s + QString::number(port);
        live.destDir = downloadFolder();
        usenet.setDownloadingQuery([this] { return downloads.downloading(); });
        downloads.setNewsDownloads(&articles);
        ticker.setInterval(1s);
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] { shell.tickSeconds(); });
        ticker.start();
    }

    QString installFolder() const { return root.path() + u"/install"_s; }
    QString downloadFolder() const { return root.path() + u"/downloads"_s; }
    QString downloaded(const QString &name) const { return downloadFolder() + u'/' + name; }

    // The result row of a posting, by the article number of its first part.
    int resultRow(qint64 article) const
    {
        return lstTree.findItem(QString::number(article), ItemList::TagEquals);
    }

    // A double-click on that row in the Usenet mode.
    void doubleClick(int row)
    {
        shell.currentMode = Shell::Mode::Usenet;
        lstTree.setCurrentIndex(row);
        downloads.downloadMessage(lstTree.tag(row), row);
    }

    QTemporaryDir root;
    RecordingShell shell;
    LiveSettings live;
    SettingsStore store;
    ItemList lstTree, lstTemp, lstGroups, lstMessages, lstMSGID, lstFiles, lstSites;
    FtpClient ftp;
    HttpClient http;
    UsenetController usenet;
    ArticleDownload articles;
    DownloadController downloads;
    QTimer ticker;
};

} // namespace

class tst_UsenetDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void decodesPosting_data();
    void decodesPosting();
    void partsAreFetchedInOrderFromAnyPart();
    void failedPosting_data();
    void failedPosting();
    void duplicateKeepsTheFileThere();
    void newsLink_data();
    void newsLink();
    void stopDuringDownload();
    void articleFaults_data();
    void articleFaults();

private:
    const Posted *posting(const QString &subject) const;
    TestServers m_servers;
    QList<Posted> m_posted;
};

void tst_UsenetDownload::initTestCase()
{
    m_servers = TestServers::fromEnvironment(
        { u"NNTP_PORT"_s, u"NNTP_ORIGINALS"_s, u"SOCKS_PORT"_s });
    QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
    m_posted = postedTo(m_servers, kMainGroup);
    QVERIFY(!m_posted.isEmpty());
}

const Posted *tst_UsenetDownload::posting(const QString &subject) const
{
    for (const Posted &p : m_posted)
        if (p.subject == subject)
            return &p;
    return nullptr;
}

void tst_UsenetDownload::decodesPosting_data()
{
    QTest::addColumn<QString>("subject"); // of the posting's first part
    QTest::addColumn<QString>("file"); // the name in the download folder
    QTest::addColumn<QString>("original"); // the file the server script posted
    QTest::addColumn<bool>("socks");

    QTest::newRow("uuencode, one article, dot-stuffed")
        << u"REQ: Live set - \"song.mp3\" (1/1)"_s << u"song.mp3"_s << u"song.mp3"_s << false;
    QTest::newRow("uuencode after a 'Beginning of file' line")
        << u"Intro \"intro.mp3\" (1/1)"_s << u"intro.mp3"_s << u"intro.mp3"_s << false;
    QTest::newRow("uuencode, three parts posted out of order")
        << u"RE - POST: \"three.mp3\" (1/3)"_s << u"three.mp3"_s << u"three.mp3"_s << false;
    QTest::newRow("Base64 MIME, filename with a blank")
        << u"Base64 - \"a b.mp3\" (1/1)"_s << u"a b.mp3"_s << u"a b.mp3"_s << false;
    QTest::newRow("yEnc, one article")
        << u"\"single.bin\" yEnc (1/1)"_s << u"single.bin"_s << u"single.bin"_s << false;
    QTest::newRow("yEnc, 120 parts")
        << u"Clip - \"clip.mp3\" yEnc (001/120)"_s << u"clip.mp3"_s << u"clip.mp3"_s << false;
    QTest::newRow("begin line with ../../: lands inside the folder")
        << u"Traversal - \"x.mp3\" (1/1)"_s << u"x.mp3"_s << u"x.mp3"_s << false;
    // Named after what the user double-clicked: the cleaned subject.
    QTest::newRow("Base64 naming no file")
        << u"Base64 without a name (1/1)"_s << u"Base64 without a name"_s << u"noname.bin"_s
        << false;
    QTest::newRow("through SOCKS5")
        << u"Base64 - \"a b.mp3\" (1/1)"_s << u"a b.mp3"_s << u"a b.mp3"_s << true;
}

void tst_UsenetDownload::decodesPosting()
{
    QFETCH(QString, subject);
    QFETCH(QString, file);
    QFETCH(QString, original);
    QFETCH(bool, socks);
    const Posted *p = posting(subject);
    QVERIFY2(p, qPrintable(subject));

    Fixture f(m_servers.port(u"NNTP_PORT"_s));
    if (socks) {
        f.live.proxyHost = u"127.0.0.1"_s;
        f.live.proxyPort = m_servers.port(u"SOCKS_PORT"_s);
    }
    // Someone else's temporary files in the download folder are never touched.
    const QStringList foreign { u"100000.tmp"_s, u"227998.tmp"_s, u"355995.tmp"_s };
    for (const QString &name : foreign) {
        QFile other(f.downloaded(name));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not yours");
    }
    f.usenet.SelectGroup(kMainGroup, true);
    const int row = f.resultRow(p->number);
    QVERIFY2(row >= 0, qPrintable(subject));
    const QString rowText = f.lstTree.text(row);

    f.doubleClick(row);

    QCOMPARE(readAll(f.downloaded(file)),
        readAll(m_servers.value(u"NNTP_ORIGINALS"_s) + u'/' + original));
    QStringList expected = foreign;
    expected.append(file);
    expected.sort();
    QCOMPARE(entries(f.downloadFolder()), expected);
    for (const QString &name : foreign)
        QCOMPARE(readAll(f.downloaded(name)), QByteArray("not yours"));
    QCOMPARE(f.lstFiles.count(), 1);
    QCOMPARE(f.lstFiles.text(0), file);
    QCOMPARE(f.shell.filesCaption, u"Files Downloaded (1)"_s);
    QVERIFY(f.shell.statusHistory.contains(u"Decoding File"_s));
    QVERIFY(f.shell.statusHistory.contains(u"File Decoded"_s));
    QVERIFY(!f.shell.statusHistory.contains(kRemoved));
    QCOMPARE(f.lstTree.text(row), rowText); // not marked
    QCOMPARE(f.shell.errorFlag, 0);
    QVERIFY(!f.downloads.downloading());
    QVERIFY(f.shell.scripted.shown.isEmpty());
    // The session stays open for the next posting.
    QCOMPARE(f.usenet.nntp().protocolStateText(), u"Transaction"_s);
}

void tst_UsenetDownload::partsAreFetchedInOrderFromAnyPart()
{
    Fixture f(m_servers.port(u"NNTP_PORT"_s));
    f.usenet.SelectGroup(kMainGroup, true);
    const Posted *second = posting(u"RE - POST: \"three.mp3\" (2/3)"_s);
    QVERIFY(second);
    int fetched = 0;
    connect(&f.usenet.nntp(), &NntpClient::dataTransfer, this, [&](const NntpTransfer &t) {
        if (t.kind == NntpTransfer::Started
            && f.usenet.transferKind() == UsenetController::TransferKind::Article)
            ++fetched;
    });
    const int messageRow = f.articles.messageRowOf(QString::number(second->number));
    QVERIFY(messageRow >= 0);
    f.shell.currentMode = Shell::Mode::Usenet;

    f.articles.NNTP_Download(messageRow);

    // Uudecoded in any other order than 1, 2, 3 the bytes would differ.
    QCOMPARE(fetched, 3);
    QCOMPARE(readAll(f.downloaded(u"three.mp3"_s)),
        readAll(m_servers.value(u"NNTP_ORIGINALS"_s) + u"/three.mp3"_s));
    QCOMPARE(f.shell.statusHistory.last(), u"Done."_s);
    // The progress ran over the parts: 1 to 3.
    QCOMPARE(f.shell.progressMinimum, 1);
    QCOMPARE(f.shell.progressMaximum, 3);
}

void tst_UsenetDownload::failedPosting_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("statusSeen");
    QTest::addColumn<int>("articlesFetched");

    QTest::newRow("a part missing: nothing fetched")
        << u"\"gap.mp3\" [01/10]"_s << u"File Incomplete"_s << 0;
    QTest::newRow("yEnc file cut short") << u"\"cut.mp3\" yEnc (1/1)"_s << u"Error Decoding"_s << 1;
    QTest::newRow("no attachment in the article")
        << u"Dots - \"notes.txt\" (1/1)"_s << u"File Incomplete"_s << 1;
}

void tst_UsenetDownload::failedPosting()
{
    QFETCH(QString, subject);
    QFETCH(QString, statusSeen);
    QFETCH(int, articlesFetched);
    const Posted *p = posting(subject);
    QVERIFY2(p, qPrintable(subject));

    Fixture f(m_servers.port(u"NNTP_PORT"_s));
    f.usenet.SelectGroup(kMainGroup, true);
    const int row = f.resultRow(p->number);
    QVERIFY(row >= 0);
    const QString rowText = f.lstTree.text(row);
    int fetched = 0;
    connect(&f.usenet.nntp(), &NntpClient::dataTransfer, this, [&](const NntpTransfer &t) {
        if (t.kind == NntpTransfer::Started
            && f.usenet.transferKind() == UsenetController::TransferKind::Article)
            ++fetched;
    });

    f.doubleClick(row);

    QCOMPARE(fetched, articlesFetched);
    QVERIFY2(f.shell.statusHistory.contains(statusSeen), qPrintable(f.shell.statusHistory.join(u" | ")));
    QCOMPARE(f.shell.statusHistory.last(), kRemoved);
    QCOMPARE(f.lstTree.text(row), QChar(3) + u"2"_s + rowText);
    QCOMPARE(entries(f.downloadFolder()), QStringList());
    QCOMPARE(f.lstFiles.count(), 0);
}

void tst_UsenetDownload::duplicateKeepsTheFileThere()
{
    Fixture f(m_servers.port(u"NNTP_PORT"_s));
    {
        QFile mine(f.downloaded(u"song.mp3"_s));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("my own song");
    }
    f.usenet.SelectGroup(kMainGroup, true);
    const Posted *p = posting(u"REQ: Live set - \"song.mp3\" (1/1)"_s);
    QVERIFY(p);

    f.doubleClick(f.resultRow(p->number));

    QCOMPARE(readAll(f.downloaded(u"song.mp3"_s)), QByteArray("my own song"));
    QCOMPARE(entries(f.downloadFolder()), QStringList { u"song.mp3"_s });
    QVERIFY(f.shell.statusHistory.contains(u"Duplicate File"_s));
    QVERIFY(!f.shell.statusHistory.contains(u"Decoding File"_s));
    QCOMPARE(f.shell.statusHistory.last(), u"Done."_s);
    QCOMPARE(f.lstFiles.count(), 1);
    QCOMPARE(f.lstFiles.text(0), u"song.mp3"_s);
}

void tst_UsenetDownload::newsLink_data()
{
    QTest::addColumn<QString>("subject"); // the posting the link names; empty: none
    QTest::addColumn<QString>("file");

    QTest::newRow("known message") << u"Base64 - \"a b.mp3\" (1/1)"_s << u"a b.mp3"_s;
    QTest::newRow("message no longer in the group") << QString() << QString();
}

void tst_UsenetDownload::newsLink()
{
    QFETCH(QString, subject);
    QFETCH(QString, file);
    QString key = u"gone.4711@nowhere.example"_s;
    if (!subject.isEmpty()) {
        const Posted *p = posting(subject);
        QVERIFY(p);
        key = p->messageId.mid(1, p->messageId.size() - 2); // without the angle brackets
    }
    const QString link = u"nntp://"_s + key + u'/' + kMainGroup + u"/Live set"_s;

    Fixture f(m_servers.port(u"NNTP_PORT"_s));
    f.shell.currentMode = Shell::Mode::Files;
    f.lstTree.appendItem(u"A web search result"_s);
    f.lstTree.setTag(0, link);
    f.lstTree.setCurrentIndex(0);

    f.downloads.downloadResult(link, 0);

    // The group's lists were loaded without touching the result list.
    QCOMPARE(f.lstTree.count(), 1);
    QVERIFY(f.lstMSGID.count() > 5);
    if (file.isEmpty()) {
        QCOMPARE(f.lstTree.text(0), QChar(3) + u"2A web search result"_s);
        QCOMPARE(f.shell.statusHistory.last(), kRemoved);
        QCOMPARE(entries(f.downloadFolder()), QStringList());
        return;
    }
    QCOMPARE(f.lstTree.text(0), u"A web search result"_s);
    QCOMPARE(readAll(f.downloaded(file)),
        readAll(m_servers.value(u"NNTP_ORIGINALS"_s) + u'/' + file));
    QCOMPARE(f.lstFiles.count(), 1);
    QVERIFY(f.shell.scripted.shown.isEmpty());
}

void tst_UsenetDownload::stopDuringDownload()
{
    Fixture f(m_servers.port(u"NNTP_PORT"_s));
    f.usenet.SelectGroup(kMainGroup, true);
    const Posted *p = posting(u"Clip - \"clip.mp3\" yEnc (001/120)"_s);
    QVERIFY(p);
    const int row = f.resultRow(p->number);
    const QString rowText = f.lstTree.text(row);
    int articles = 0;
    // Stop as the window does it, in the middle of the third article.
    connect(&f.usenet.nntp(), &NntpClient::dataTransfer, this, [&](const NntpTransfer &t) {
        if (f.usenet.transferKind() != UsenetController::TransferKind::Article)
            return;
        if (t.kind == NntpTransfer::Started)
            ++articles;
        if (t.kind == NntpTransfer::Data && articles == 3 && !f.shell.cancelFlag) {
            f.shell.cancelFlag = true;
            QTimer::singleShot(0, &f.usenet, &UsenetController::stop);
        }
    });

    f.doubleClick(row);

    QCOMPARE(articles, 3);
    QCOMPARE(entries(f.downloadFolder()), QStringList());
    QCOMPARE(f.lstTree.text(row), rowText); // Stop marks nothing
    QVERIFY(!f.shell.statusHistory.contains(u"Decoding File"_s));
    QVERIFY(!f.shell.statusHistory.contains(kRemoved));
    QCOMPARE(f.lstFiles.count(), 0);
    QVERIFY(!f.downloads.downloading());
}

void tst_UsenetDownload::articleFaults_data()
{
    QTest::addColumn<QByteArray>("reply"); // to ARTICLE
    QTest::addColumn<bool>("hangUp"); // right after the reply
    QTest::addColumn<bool>("fetchError"); // "Timeout/Error Getting Message" expected

    QTest::newRow("hang-up in the middle of the article")
        << QByteArray("220 1 <a@b> article\r\nSubject: \"a.mp3\" (1/1)\r\n\r\n"
                      "begin 644 a.mp3\r\nM86)C\r\n")
        << true << true;
    QTest::newRow("a line without CR LF, then hang-up")
        << QByteArray("220 1 <a@b> article\r\nSubject: \"a.mp3\" (1/1)\r\n\r\nbegin 644 a.mp3")
        << true << true;
    QTest::newRow("article of 0 bytes") << QByteArray("220 1 <a@b> article\r\n.\r\n") << false
                                        << false;
    QTest::newRow("article gone") << QByteArray("430 No such article\r\n") << false << true;
}

// Faults a real server will not produce on demand, from a scripted peer.
void tst_UsenetDownload::articleFaults()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, hangUp);
    QFETCH(bool, fetchError);
    ScriptedNntpPeer peer;
    QVERIFY(peer.listen());
    peer.setReply("GROUP", "211 1 1 1 alt.binaries.cut\r\n");
    peer.setReply("XHDR SUBJECT", "221 Subject follows\r\n1 \"a.mp3\" (1/1)\r\n.\r\n");
    peer.setReply("XHDR MESSAGE-ID", "221 Message-ID follows\r\n1 <a@b>\r\n.\r\n");
    peer.setReply("ARTICLE", reply,
        hangUp ? ScriptedNntpPeer::After::Close : ScriptedNntpPeer::After::Nothing);
    Fixture f(peer.port());
    f.usenet.SelectGroup(u"alt.binaries.cut"_s, true);
    QCOMPARE(f.lstTree.count(), 1);
    const QString rowText = f.lstTree.text(0);

    f.doubleClick(0);

    const QString history = f.shell.statusHistory.join(u" | ");
    QCOMPARE(f.shell.statusHistory.contains(u"Timeout/Error Getting Message"_s), fetchError);
    QVERIFY2(f.shell.statusHistory.contains(u"File Incomplete"_s), qPrintable(history));
    QCOMPARE(f.shell.statusHistory.last(), kRemoved);
    QCOMPARE(f.lstTree.text(0), QChar(3) + u"2"_s + rowText);
    QCOMPARE(entries(f.downloadFolder()), QStringList());
    QVERIFY(peer.commands().contains("ARTICLE 1"));
    QVERIFY(!f.downloads.downloading());
}

QTEST_GUILESS_MAIN(tst_UsenetDownload)
#include "tst_usenet_download.moc"
