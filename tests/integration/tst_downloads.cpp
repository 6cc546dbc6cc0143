// Download runs of the controller against the real local servers: vsftpd for FTP, the
// python server for HTTP, microsocks as the proxy. A scripted FTP peer stands in only for
// the wording vsftpd never uses (a 550 that names the missing path).
#include "RecordingShell.h"
#include "ScriptedFtpPeer.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "components/FtpClient.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "download/DownloadController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

QString marked(int digit, const QString &text)
{
    return QString(QChar(ItemList::kMarkCharacter)) + QChar(u'0' + digit) + text;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The content of the file at a path given in bytes; nothing when it cannot be read.
std::optional<QByteArray> fileAtBytePath(const QByteArray &path)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::string content(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(content);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What /drip and /cut of the HTTP test server send: the alphabet over and over.
QByteArray dripBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('A' + i % 26);
    return bytes;
}

QStringList texts(const ItemList &list)
{
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
        result.append(list.text(i));
    return result;
}

// "hwftp" gives "HwFtP": a login the server knows only in lower case.
QString mixedCase(const QString &text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); i += 2)
        result[i] = result[i].toUpper();
    return result;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Everything the main window lends a download run: the shell, the live settings, the three
// lists and the two components, with a download folder of its own beside a second folder
// ("Elsewhere") that a Save As may point at. The window's one-second timer drives the
// seconds counter; a guard sets Stop when a run hangs, so a fault fails one test instead
// of hanging them all.
class Rig
{
public:
    Rig()
        : controller(shell, live, lstTree, lstFiles, lstSites, ftp, http)
    {
        dest = root.path() + u"/Download/"_qs;
        elsewhere = root.path() + u"/Elsewhere/"_qs;
        QDir().mkpath(dest);
        QDir().mkpath(elsewhere);
        live.destDir = dest;
        live.email = u"tester@example.com"_qs;
        // Shorter than the defaults only so a broken session fails its test in good time.
        ftp.setConnectTimeout(10s);
        ftp.setReplyTimeout(10s);
        ftp.setDataTimeout(10s);

        ticker.setInterval(1s);
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] { shell.tickSeconds(); });
        ticker.start();
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &guard, [this] {
            guardFired = true;
            shell.cancelFlag = true;
        });
        guard.start(20s);
    }

    bool ready() const
    {
        return root.isValid() && QFileInfo(dest).isDir() && QFileInfo(elsewhere).isDir();
    }

    int addRow(const QString &link, const QString &text, bool selected = false)
    {
        const int row = lstTree.insertItem(-1, text, link);
        lstTree.setSelected(row, selected);
        return row;
    }

    // A double-click on a new result row carrying `link`.
    int download(const QString &link, const QString &text)
    {
        const int row = addRow(link, text);
        controller.downloadResult(link, row);
        return row;
    }

    int markOf(int row) const { return ItemList::colourMark(lstTree.text(row)); }
    QStringList filesOnDisk() const { return entries(dest); }
    // Only the two folders, and nothing in the second one: no download got out.
    bool nothingOutside() const
    {
        return entries(root.path()) == QStringList { u"Download"_qs, u"Elsewhere"_qs }
        && entries(elsewhere).isEmpty();
    }

    RecordingShell shell;
    LiveSettings live;
    ItemList lstTree;
    ItemList lstFiles;
    ItemList lstSites;
    FtpClient ftp;
    HttpClient http;
    QTemporaryDir root;
    QString dest;
    QString elsewhere;
    DownloadController controller;
    QTimer ticker;
    QTimer guard;
    bool guardFired = false;
};

} // namespace

class tst_Downloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // FTP
    void ftpFetchesFile_data();
    void ftpFetchesFile();
    void ftpFailures_data();
    void ftpFailures();
    void ftpStatusShowsReplyAfterRemoteFolder();
    void ftpDuplicateFileNeedsNoConnection();
    void ftpStopDeletesPartialFile();

    // HTTP
    void httpFetchesFile_data();
    void httpFetchesFile();
    void httpNameClashGivesNumberedCopies();
    void httpFailures_data();
    void httpFailures();
    void httpSilenceAfterAnnouncedLength_data();
    void httpSilenceAfterAnnouncedLength();
    void httpOddNamesStayInFolder_data();
    void httpOddNamesStayInFolder();
    void saveAsLandsInDownloadFolder_data();
    void saveAsLandsInDownloadFolder();
    void failedSaveAsIntoSubfolderKeepsOtherFiles();
    void retrieversReturnErrorValue_data();
    void retrieversReturnErrorValue();

    // Dispatcher
    void schemeInAnyCaseChoosesRetriever_data();
    void schemeInAnyCaseChoosesRetriever();
    void otherSchemesCannotBeDownloaded_data();
    void otherSchemesCannotBeDownloaded();
    void downloadSelectedRefuses_data();
    void downloadSelectedRefuses();
    void stopDuringSecondOfThreeRows();
    void stopBetweenRowsEndsRun();
    void secondRunRefusedWhileOneRuns();
    void saveAsFilter_data();
    void saveAsFilter();

    // Proxy
    void throughSocksProxy_data();
    void throughSocksProxy();

private:
    // Replaces %KEY% by the servers' value of KEY; %KEY_MIXED% by it in mixed case;
    // %DEST% and %ELSEWHERE% by the rig's folders (without their last "/").
    QString expand(const QString &text) const;
    Rig &rig() { return *m_rig; }

    TestServers m_servers;
    std::unique_ptr<Rig> m_rig;
};

void tst_Downloads::initTestCase()
{
    m_servers = TestServers::fromEnvironment(
        { u"HTTP_PORT"_qs, u"HTTP_URL"_qs, u"HTTP_ROOT"_qs, u"HTTPS_PORT"_qs, u"REFUSED_PORT"_qs,
            u"SOCKS_PORT"_qs, u"SERVERS_DIR"_qs, u"FTP_PORT"_qs, u"FTP_ROOT"_qs, u"FTP_USER"_qs,
            u"FTP_PASSWORD"_qs, u"FTP_BUSY_PORT"_qs, u"FTP_NAT_PORT"_qs, u"FTP_LOCAL_PORT"_qs,
            u"FTP_HOME"_qs });
    QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
    const QString names = m_servers.httpRoot() + u"/names/"_qs;
    QVERIFY(QDir().mkpath(names));
    QVERIFY(writeFile(names + u"Full Concert #2 100% café.avi"_qs, "a concert"));
}

void tst_Downloads::init()
{
    m_rig = std::make_unique<Rig>();
    QVERIFY(m_rig->ready());
}

void tst_Downloads::cleanup()
{
    const bool hung = m_rig && m_rig->guardFired;
    m_rig.reset();
    QVERIFY2(!hung, "a download run hung; the guard stopped it after 20 s");
}

QString tst_Downloads::expand(const QString &text) const
{
    static const QRegularExpression token(u"%([A-Z_]+)%"_qs);
    QString result;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : token.globalMatch(text)) {
        result += text.mid(from, match.capturedStart() - from);
        QString key = match.captured(1);
        QString value;
        if (key == u"DEST" && m_rig) {
            value = m_rig->dest.chopped(1);
        } else if (key == u"ELSEWHERE" && m_rig) {
            value = m_rig->elsewhere.chopped(1);
        } else if (key.endsWith(u"_MIXED")) {
            value = mixedCase(m_servers.value(key.chopped(6)));
        } else {
            value = m_servers.value(key);
        }
        if (value.isEmpty())
            qFatal("expand: nothing for %%%s%% in \"%s\"", qPrintable(key), qPrintable(text));
        result += value;
        from = match.capturedEnd();
    }
    return result + text.mid(from);
}

// ---- FTP ---------------------------------------------------------------------------------

void tst_Downloads::ftpFetchesFile_data()
{
    QTest::addColumn<QString>("link");
    // The served file: a folder token, then its path in the bytes the server names it by.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("localName");
    QTest::addColumn<QString>("site");

    QTest::newRow("anonymous, file in folders") << "ftp://127.0.0.1:%FTP_PORT%/pub/music/a.mp3"
                                                << QByteArray("%FTP_ROOT%/pub/music/a.mp3")
                                                << "a.mp3"
                                                << "ftp://127.0.0.1:%FTP_PORT%";
    // The server knows the user and password in lower case only: the login is lower-cased.
    // The saved site keeps the user name but never the password.
    QTest::newRow("local user, mixed-case login in the link")
        << "ftp://%FTP_USER_MIXED%:%FTP_PASSWORD_MIXED%@127.0.0.1:%FTP_PORT%/pub/music/b.mp3"
        << QByteArray("%FTP_ROOT%/pub/music/b.mp3")
        << "b.mp3"
        << "ftp://%FTP_USER%@127.0.0.1:%FTP_PORT%";
    QTest::newRow("file straight under the host") << "ftp://127.0.0.1:%FTP_PORT%/small.txt"
                                                  << QByteArray("%FTP_ROOT%/small.txt")
                                                  << "small.txt"
                                                  << "ftp://127.0.0.1:%FTP_PORT%";
    QTest::newRow("empty file") << "ftp://127.0.0.1:%FTP_PORT%/empty.bin"
                                << QByteArray("%FTP_ROOT%/empty.bin")
                                << "empty.bin"
                                << "ftp://127.0.0.1:%FTP_PORT%";
    QTest::newRow("blank in the name") << "ftp://127.0.0.1:%FTP_PORT%/pub/with blank.mp3"
                                       << QByteArray("%FTP_ROOT%/pub/with blank.mp3")
                                       << "with blank.mp3"
                                       << "ftp://127.0.0.1:%FTP_PORT%";
    // The server is asked for the name its listing shows, and the file keeps that name.
    QTest::newRow("escaped blanks, #, % and UTF-8 letters")
        << "ftp://127.0.0.1:%FTP_PORT%/pub/songs/ftp%20song%20%234%20100%25%20caf%C3%A9.mp3"
        << QByteArray("%FTP_ROOT%/pub/songs/ftp song #4 100% caf\xc3\xa9.mp3")
        << u"ftp song #4 100% café.mp3"_qs
        << "ftp://127.0.0.1:%FTP_PORT%";
    // This server logs the local user in to FTP_HOME without shutting it in there: a
    // link's path starts from that folder, and "%2F" before it starts from the real "/".
    QTest::newRow("local user, path from the login folder")
        << "ftp://%FTP_USER%:%FTP_PASSWORD%@127.0.0.1:%FTP_LOCAL_PORT%/music/a.mp3"
        << QByteArray("%FTP_HOME%/music/a.mp3")
        << "a.mp3"
        << "ftp://%FTP_USER%@127.0.0.1:%FTP_LOCAL_PORT%";
    QTest::newRow("local user, escaped byte that is no UTF-8")
        << "ftp://%FTP_USER%:%FTP_PASSWORD%@127.0.0.1:%FTP_LOCAL_PORT%/caf%E9%20latin1.mp3"
        << QByteArray("%FTP_HOME%/caf\xe9 latin1.mp3")
        << u"café latin1.mp3"_qs
        << "ftp://%FTP_USER%@127.0.0.1:%FTP_LOCAL_PORT%";
    QTest::newRow("local user, %2F makes the path absolute")
        << "ftp://%FTP_USER%:%FTP_PASSWORD%@127.0.0.1:%FTP_LOCAL_PORT%/%2F"
            + m_servers.value(u"FTP_ROOT"_qs).mid(1) + "/pub/music/b.mp3"
        << QByteArray("%FTP_ROOT%/pub/music/b.mp3")
        << "b.mp3"
        << "ftp://%FTP_USER%@127.0.0.1:%FTP_LOCAL_PORT%";
    QTest::newRow("server behind NAT") << "ftp://127.0.0.1:%FTP_NAT_PORT%/pub/music/a.mp3"
                                       << QByteArray("%FTP_ROOT%/pub/music/a.mp3")
                                       << "a.mp3"
                                       << "ftp://127.0.0.1:%FTP_NAT_PORT%";
}

void tst_Downloads::ftpFetchesFile()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, source);
    QFETCH(QString, localName);
    QFETCH(QString, site);
    // Read by its bytes: a name that is no UTF-8 has no QString that reaches it.
    const qsizetype folderEnd = source.indexOf('/');
    const QByteArray path = expand(QString::fromLatin1(source.first(folderEnd))).toUtf8()
        + source.sliced(folderEnd);
    const std::optional<QByteArray> served = fileAtBytePath(path);
    QVERIFY2(served, path.constData());

    const int row = rig().download(expand(link), localName);

    QCOMPARE(rig().shell.errorFlag, 0);
    QCOMPARE(rig().markOf(row), 3);
    QCOMPARE(rig().lstTree.text(row), marked(3, localName));
    QCOMPARE(rig().shell.statusHistory,
        QStringList({ QString(), u"Connecting via FTP : 127.0.0.1"_qs, u"Logging in to FTP Site"_qs,
            u"Retrieving File : "_qs + localName, u"Done."_qs }));
    QCOMPARE(rig().filesOnDisk(), QStringList { localName });
    QCOMPARE(fileBytes(rig().dest + localName), *served);
    QCOMPARE(texts(rig().lstFiles), QStringList { localName });
    QCOMPARE(rig().shell.filesCaption, u"Files Downloaded (1)"_qs);
    QCOMPARE(texts(rig().lstSites), QStringList { marked(3, expand(site)) });
    QCOMPARE(rig().shell.sitesCaption, u"FTP Sites (1)"_qs);
    QCOMPARE(rig().ftp.connectionStateText(), u"Disconnected"_qs);
    QCOMPARE(rig().ftp.protocolStateText(), u"Base"_qs);
    QVERIFY(!rig().shell.busy);
    QVERIFY(!rig().controller.downloading());
}

void tst_Downloads::ftpFailures_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("holdBusy"); // take the busy server's one place first
    QTest::addColumn<int>("mark");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("site"); // the saved-sites entry, empty when none
    QTest::addColumn<bool>("attempted"); // a connection was tried

    // vsftpd's reply names no folder, so the status is the whole first line.
    QTest::newRow("missing file") << "ftp://127.0.0.1:%FTP_PORT%/pub/music/gone.mp3" << false << 4
                                  << "550 Failed to open file." << 1010
                                  << "ftp://127.0.0.1:%FTP_PORT%" << true;
    QTest::newRow("busy server") << "ftp://127.0.0.1:%FTP_BUSY_PORT%/pub/music/a.mp3" << true << 1
                                 << "421 There are too many connected users, please try later."
                                 << 1010 << "ftp://127.0.0.1:%FTP_BUSY_PORT%" << true;
    QTest::newRow("login refused")
        << "ftp://%FTP_USER%:wrong%FTP_PASSWORD%@127.0.0.1:%FTP_PORT%/pub/music/a.mp3" << false << 2
        << "530 Login incorrect." << 1010 << "" << true;
    // No server reply: the component's own description, never an empty status.
    QTest::newRow("refused port") << "ftp://127.0.0.1:%REFUSED_PORT%/pub/music/a.mp3" << false << 2
                                  << "Connection refused" << 1015 << "" << true;
    QTest::newRow("port 0") << "ftp://127.0.0.1:0/pub/music/a.mp3" << false << 2
                            << "No usable host or port: \"127.0.0.1\"" << 1001 << "" << true;
    QTest::newRow("host of 7 characters")
        << "ftp://1.2.3.4/pub/music/a.mp3" << false << 2 << "Invalid URL." << -1 << "" << false;
    QTest::newRow("no host") << "ftp:///pub/music/a.mp3" << false << 2 << "Invalid URL." << -1
                             << "" << false;
    QTest::newRow("empty user, password and port")
        << "ftp://:@:" << false << 2 << "Invalid URL." << -1 << "" << false;
    // A port out of range is no port: the link goes to 21, where nothing listens here.
    QTest::newRow("port 99999") << "ftp://127.0.0.1:99999/pub/music/a.mp3" << false << 2
                                << "Connection refused" << 1015 << "" << true;
    QTest::newRow("a 4,000-character path")
        << "ftp://127.0.0.1:%FTP_PORT%/pub/" + QString(4000, u'a') + ".mp3" << false << 4
        << "550 Failed to open file." << 1010 << "ftp://127.0.0.1:%FTP_PORT%" << true;
}

void tst_Downloads::ftpFailures()
{
    QFETCH(QString, link);
    QFETCH(bool, holdBusy);
    QFETCH(int, mark);
    QFETCH(QString, status);
    QFETCH(int, error);
    QFETCH(QString, site);
    QFETCH(bool, attempted);

    QTcpSocket holder;
    if (holdBusy) {
        holder.connectToHost(QHostAddress::LocalHost, m_servers.port(u"FTP_BUSY_PORT"_qs));
        QVERIFY(holder.waitForConnected(5000));
        QByteArray greeting;
        while (!greeting.contains('\n') && holder.waitForReadyRead(5000))
            greeting += holder.readAll();
        QVERIFY2(greeting.startsWith("220"), greeting.constData());
    }
    QSignalSpy connections(&rig().ftp, &FtpClient::connectionStateChanged);

    const int row = rig().download(expand(link), u"a.mp3"_qs);

    QCOMPARE(rig().markOf(row), mark);
    QCOMPARE(ItemList::withoutColourMark(rig().lstTree.text(row)).toString(), u"a.mp3"_qs);
    QCOMPARE(rig().shell.status, status);
    QCOMPARE(rig().shell.errorFlag, error);
    const QStringList connecting
        = rig().shell.statusHistory.filter(QRegularExpression(u"^Connecting via FTP : "_qs));
    QCOMPARE(!connecting.isEmpty(), attempted);
    if (!attempted)
        QCOMPARE(connections.count(), 0);
    QCOMPARE(rig().filesOnDisk(), QStringList());
    QCOMPARE(texts(rig().lstFiles), QStringList());
    QCOMPARE(rig().shell.filesCaption, QString());
    if (site.isEmpty()) {
        QCOMPARE(texts(rig().lstSites), QStringList());
        QCOMPARE(rig().shell.sitesCaption, QString());
    } else {
        QCOMPARE(texts(rig().lstSites), QStringList { marked(mark, expand(site)) });
        QCOMPARE(rig().shell.sitesCaption, u"FTP Sites (1)"_qs);
    }
    QCOMPARE(rig().ftp.connectionStateText(), u"Disconnected"_qs);
}

// Many servers name the missing path as it was asked for ("550 dir/f: No such file or
// directory."), and the status then shows only what follows the remote folder. vsftpd
// never names it, hence the scripted peer.
void tst_Downloads::ftpStatusShowsReplyAfterRemoteFolder()
{
    ScriptedFtpPeer peer;
    QVERIFY(peer.listen());
    peer.setReply("RETR", "550 pub/my music/gone.mp3: No such file or directory.\r\n");
    const QString site = u"ftp://127.0.0.1:%1"_qs.arg(peer.port());

    const int row = rig().download(site + u"/pub/my%20music/gone.mp3"_qs, u"gone.mp3"_qs);

    QVERIFY(peer.commands().contains("RETR pub/my music/gone.mp3"));
    QCOMPARE(rig().markOf(row), 4);
    QCOMPARE(rig().shell.status, u"gone.mp3: No such file or directory."_qs);
    QCOMPARE(rig().filesOnDisk(), QStringList());
    QCOMPARE(texts(rig().lstFiles), QStringList());
    QCOMPARE(texts(rig().lstSites), QStringList { marked(4, site) });
    QCOMPARE(rig().shell.sitesCaption, u"FTP Sites (1)"_qs);
}

void tst_Downloads::ftpDuplicateFileNeedsNoConnection()
{
    const QByteArray earlier = "an earlier download of a.mp3";
    QVERIFY(writeFile(rig().dest + u"a.mp3"_qs, earlier));
    QSignalSpy connections(&rig().ftp, &FtpClient::connectionStateChanged);

    const int row
        = rig().download(expand(u"ftp://127.0.0.1:%FTP_PORT%/pub/music/a.mp3"_qs), u"a.mp3"_qs);

    QCOMPARE(connections.count(), 0);
    QCOMPARE(rig().shell.statusHistory, QStringList({ QString(), u"Duplicate File."_qs }));
    QCOMPARE(rig().shell.errorFlag, 0);
    QCOMPARE(rig().markOf(row), 3);
    QCOMPARE(fileBytes(rig().dest + u"a.mp3"_qs), earlier);
    QCOMPARE(texts(rig().lstFiles), QStringList { u"a.mp3"_qs });
    QCOMPARE(rig().shell.filesCaption, u"Files Downloaded (1)"_qs);
    QCOMPARE(
        texts(rig().lstSites), QStringList { marked(3, expand(u"ftp://127.0.0.1:%FTP_PORT%"_qs)) });
    QCOMPARE(rig().shell.sitesCaption, u"FTP Sites (1)"_qs);
}

void tst_Downloads::ftpStopDeletesPartialFile()
{
    const QString local = rig().dest + u"large.bin"_qs;
    bool fileAtStop = false;
    qint64 bytesAtStop = -1;
    qint64 totalAtStop = -1;
    QObject::connect(
        &rig().ftp, &FtpClient::documentOutput, &rig().ftp, [&](const FtpTransfer &transfer) {
            if (transfer.state != FtpTransfer::Piece || rig().shell.cancelFlag)
                return;
            fileAtStop = QFileInfo::exists(local);
            bytesAtStop = transfer.bytesTransferred;
            totalAtStop = transfer.totalSize;
            rig().shell.cancelFlag = true; // Stop
        });

    const int row
        = rig().download(expand(u"ftp://127.0.0.1:%FTP_PORT%/large.bin"_qs), u"large.bin"_qs);

    QVERIFY(fileAtStop);
    QCOMPARE(totalAtStop, QFileInfo(expand(u"%FTP_ROOT%/large.bin"_qs)).size());
    QVERIFY2(
        bytesAtStop > 0 && bytesAtStop < totalAtStop, qPrintable(QString::number(bytesAtStop)));
    QVERIFY(!QFileInfo::exists(local));
    QCOMPARE(rig().filesOnDisk(), QStringList());
    QCOMPARE(rig().shell.status, u"Cancelled."_qs);
    // The row is marked from the last reply, the "150 Opening ..." of the stopped
    // transfer, which no table knows.
    QVERIFY2(rig().ftp.lastReply().startsWith(u"150 "_qs), qPrintable(rig().ftp.lastReply()));
    QCOMPARE(rig().markOf(row), 2);
    QCOMPARE(texts(rig().lstFiles), QStringList());
    QCOMPARE(texts(rig().lstSites), QStringList());
    QCOMPARE(rig().ftp.connectionStateText(), u"Disconnected"_qs);
    QVERIFY(!rig().controller.downloading());
}

// ---- HTTP --------------------------------------------------------------------------------

void tst_Downloads::httpFetchesFile_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("every byte value") << "allbytes.bin";
    QTest::newRow("text holding an anchor") << "small.txt";
    QTest::newRow("50 MiB") << "large.bin";
}

void tst_Downloads::httpFetchesFile()
{
    QFETCH(QString, name);
    const QString source = expand(u"%HTTP_ROOT%/"_qs) + name;
    QVERIFY2(QFileInfo(source).isFile(), qPrintable(source));

    const int row = rig().download(expand(u"%HTTP_URL%/"_qs) + name, name);

    QCOMPARE(rig().shell.errorFlag, 0);
    QCOMPARE(rig().markOf(row), 3);
    QCOMPARE(rig().lstTree.text(row), marked(3, name));
    QCOMPARE(rig().shell.statusHistory,
        QStringList({ QString(), u"Retrieving File : "_qs + name, u"Done"_qs }));
    QCOMPARE(rig().filesOnDisk(), QStringList { name });
    QVERIFY(fileBytes(rig().dest + name) == fileBytes(source)); // no 50 MiB diff on failure
    QCOMPARE(texts(rig().lstFiles), QStringList { name });
    QCOMPARE(rig().shell.filesCaption, u"Files (1)"_qs);
    QCOMPARE(texts(rig().lstSites), QStringList());
    QCOMPARE(rig().shell.sitesCaption, QString());
    QCOMPARE(rig().http.connectionState(), u"Disconnected"_qs);
    QVERIFY(!rig().shell.busy);
}

void tst_Downloads::httpNameClashGivesNumberedCopies()
{
    const QByteArray older = "an older file of the same name";
    QVERIFY(writeFile(rig().dest + u"allbytes.bin"_qs, older));
    const QString link = expand(u"%HTTP_URL%/allbytes.bin"_qs);
    const QByteArray served = fileBytes(expand(u"%HTTP_ROOT%/allbytes.bin"_qs));
    QVERIFY(!served.isEmpty());
    const int row = rig().addRow(link, u"allbytes.bin"_qs);

    rig().controller.downloadResult(link, row);
    QCOMPARE(rig().controller.currentFileName(), u"allbytes_copy1.bin"_qs);
    rig().controller.downloadResult(link, row);
    QCOMPARE(rig().controller.currentFileName(), u"allbytes_copy2.bin"_qs);

    QCOMPARE(rig().filesOnDisk(),
        QStringList({ u"allbytes.bin"_qs, u"allbytes_copy1.bin"_qs, u"allbytes_copy2.bin"_qs }));
    QCOMPARE(fileBytes(rig().dest + u"allbytes.bin"_qs), older);
    QCOMPARE(fileBytes(rig().dest + u"allbytes_copy1.bin"_qs), served);
    QCOMPARE(fileBytes(rig().dest + u"allbytes_copy2.bin"_qs), served);
    QCOMPARE(
        texts(rig().lstFiles), QStringList({ u"allbytes_copy1.bin"_qs, u"allbytes_copy2.bin"_qs }));
    QCOMPARE(rig().shell.filesCaption, u"Files (2)"_qs);
    QCOMPARE(rig().markOf(row), 3);
    QCOMPARE(rig().shell.status, u"Done"_qs);
}

void tst_Downloads::httpFailures_data()
{
    QTest::addColumn<QString>("link");
    // An error page can end the wait by its "<HTML>" (-1) before the error status is
    // reported, or arrive with it in one go: either is a failure.
    QTest::addColumn<QList<int>>("errors");

    QTest::newRow("HTML 404 page") << "%HTTP_URL%/missing.mp3" << QList<int> { -1, 1002 };
    QTest::newRow("error status with a page") << "%HTTP_URL%/status/503" << QList<int> { -1, 1002 };
    QTest::newRow("HTML page instead of the file")
        << "%HTTP_URL%/websearch/engine1.html" << QList<int> { -1 };
    QTest::newRow("connection dropped mid-file")
        << "%HTTP_URL%/cut?size=4096&after=1000" << QList<int> { 1009 };
    QTest::newRow("refused port") << "http://127.0.0.1:%REFUSED_PORT%/a.mp3" << QList<int> { 1003 };
    QTest::newRow("https with a self-signed certificate")
        << "https://127.0.0.1:%HTTPS_PORT%/allbytes.bin" << QList<int> { 1008 };
}

void tst_Downloads::httpFailures()
{
    QFETCH(QString, link);
    QFETCH(QList<int>, errors);

    const int row = rig().download(expand(link), u"file"_qs);

    QVERIFY2(
        errors.contains(rig().shell.errorFlag), qPrintable(QString::number(rig().shell.errorFlag)));
    QCOMPARE(rig().markOf(row), 2);
    QCOMPARE(rig().shell.status, u"Error retrieving file."_qs);
    QVERIFY(rig().shell.statusHistory.value(1).startsWith(u"Retrieving File : "_qs));
    QCOMPARE(rig().filesOnDisk(), QStringList());
    QCOMPARE(texts(rig().lstFiles), QStringList());
    QCOMPARE(rig().shell.filesCaption, QString());
    QCOMPARE(rig().http.connectionState(), u"Disconnected"_qs);
}

// The window's clock ticks ten times a second here, so 31 "seconds" of silence pass in
// about three: what counts is the counter, which every piece of data resets.
void tst_Downloads::httpSilenceAfterAnnouncedLength_data()
{
    QTest::addColumn<int>("interval"); // ms between the server's 100-byte pieces
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("bytesSeen");

    QTest::newRow("silent after the first piece") << 60000 << 2 << -1 << qint64(100);
    QTest::newRow("slow but never silent for long") << 300 << 3 << 0 << qint64(600);
}

void tst_Downloads::httpSilenceAfterAnnouncedLength()
{
    QFETCH(int, interval);
    QFETCH(int, mark);
    QFETCH(int, error);
    QFETCH(qint64, bytesSeen);

    rig().ticker.setInterval(100ms);
    qint64 announced = -1;
    qint64 received = 0;
    QObject::connect(
        &rig().http, &HttpClient::documentOutput, &rig().http, [&](HttpDocument *document) {
            announced = document->totalSize();
            received = document->bytesSoFar();
        });
    const QString name = u"drip?size=600&chunk=100&interval=%1"_qs.arg(interval);

    const int row = rig().download(expand(u"%HTTP_URL%/"_qs) + name, u"drip"_qs);

    QCOMPARE(announced, qint64(600));
    QCOMPARE(received, bytesSeen);
    QCOMPARE(rig().shell.errorFlag, error);
    QCOMPARE(rig().markOf(row), mark);
    if (mark == 3) {
        QCOMPARE(rig().filesOnDisk(), QStringList { name });
        QCOMPARE(fileBytes(rig().dest + name), dripBytes(600));
        QCOMPARE(rig().shell.status, u"Done"_qs);
    } else {
        QCOMPARE(rig().filesOnDisk(), QStringList());
        QCOMPARE(texts(rig().lstFiles), QStringList());
        QCOMPARE(rig().shell.status, u"Error retrieving file."_qs);
    }
}

void tst_Downloads::httpOddNamesStayInFolder_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("localName");
    QTest::addColumn<QString>("source"); // the served file, empty for a folder listing

    QTest::newRow("link ending in /") << "%HTTP_URL%/websearch/"
                                      << "download"
                                      << "";
    QTest::newRow("only a query after the last /") << "%HTTP_URL%/?x=1"
                                                   << "?x=1"
                                                   << "";
    QTest::newRow("query after the file name") << "%HTTP_URL%/allbytes.bin?x=1"
                                               << "allbytes.bin?x=1"
                                               << "%HTTP_ROOT%/allbytes.bin";
    QTest::newRow("dot-dot as the last segment") << "%HTTP_URL%/websearch/.."
                                                 << "download"
                                                 << "";
    // The name is the link's, escapes decoded: never "Full%20Concert...".
    QTest::newRow("escaped blanks, #, % and UTF-8 letters")
        << "%HTTP_URL%/names/Full%20Concert%20%232%20100%25%20caf%C3%A9.avi"
        << u"Full Concert #2 100% café.avi"_qs
        << u"%HTTP_ROOT%/names/Full Concert #2 100% café.avi"_qs;
    QTest::newRow("escaped / leaves the last segment")
        << "%HTTP_URL%/names%2FFull%20Concert%20%232%20100%25%20caf%C3%A9.avi"
        << u"Full Concert #2 100% café.avi"_qs
        << u"%HTTP_ROOT%/names/Full Concert #2 100% café.avi"_qs;
}

void tst_Downloads::httpOddNamesStayInFolder()
{
    QFETCH(QString, link);
    QFETCH(QString, localName);
    QFETCH(QString, source);

    const int row = rig().download(expand(link), localName);

    QCOMPARE(rig().markOf(row), 3);
    QCOMPARE(rig().filesOnDisk(), QStringList { localName });
    QVERIFY(rig().nothingOutside());
    QVERIFY(QFileInfo(rig().dest + localName).size() > 0);
    if (!source.isEmpty())
        QCOMPARE(fileBytes(rig().dest + localName), fileBytes(expand(source)));
    QCOMPARE(texts(rig().lstFiles), QStringList { localName });
}

void tst_Downloads::saveAsLandsInDownloadFolder_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("localName");
    QTest::addColumn<QString>("source");

    QTest::newRow("outside the download folder") << "%HTTP_URL%/allbytes.bin"
                                                 << "%ELSEWHERE%/chosen.bin"
                                                 << "chosen.bin"
                                                 << "%HTTP_ROOT%/allbytes.bin";
    QTest::newRow("inside the download folder") << "%HTTP_URL%/allbytes.bin"
                                                << "%DEST%/chosen.bin"
                                                << "chosen.bin"
                                                << "%HTTP_ROOT%/allbytes.bin";
    QTest::newRow("climbing out of the download folder") << "%HTTP_URL%/allbytes.bin"
                                                         << "%DEST%/../chosen.bin"
                                                         << "chosen.bin"
                                                         << "%HTTP_ROOT%/allbytes.bin";
    // FTP files keep the name the link gives them.
    QTest::newRow("FTP link") << "ftp://127.0.0.1:%FTP_PORT%/pub/music/a.mp3"
                              << "%ELSEWHERE%/chosen.mp3"
                              << "a.mp3"
                              << "%FTP_ROOT%/pub/music/a.mp3";
}

void tst_Downloads::saveAsLandsInDownloadFolder()
{
    QFETCH(QString, link);
    QFETCH(QString, chosen);
    QFETCH(QString, localName);
    QFETCH(QString, source);
    const int row = rig().addRow(expand(link), link.section(u'/', -1));
    rig().lstTree.setCurrentIndex(row);
    rig().shell.scripted.paths.enqueue(expand(chosen));

    rig().controller.downloadSaveAs();

    QCOMPARE(rig().shell.scripted.shown.size(), 1);
    const ScriptedPrompts::Shown dialog = rig().shell.scripted.shown.first();
    QCOMPARE(dialog.kind, ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(dialog.title, u"Save As"_qs);
    QCOMPARE(dialog.defaultText, rig().dest);
    QCOMPARE(rig().markOf(row), 3);
    QCOMPARE(rig().filesOnDisk(), QStringList { localName });
    QCOMPARE(fileBytes(rig().dest + localName), fileBytes(expand(source)));
    QVERIFY(rig().nothingOutside());
    QCOMPARE(texts(rig().lstFiles), QStringList { localName });
}

// A Save As into a folder below the download folder writes there; when that download
// fails, nothing but its own file may go.
void tst_Downloads::failedSaveAsIntoSubfolderKeepsOtherFiles()
{
    QVERIFY(QDir().mkpath(rig().dest + u"sub"_qs));
    const QByteArray earlier = "an earlier download called chosen.bin";
    QVERIFY(writeFile(rig().dest + u"chosen.bin"_qs, earlier));
    const int row = rig().addRow(expand(u"%HTTP_URL%/missing.bin"_qs), u"missing.bin"_qs);
    rig().lstTree.setCurrentIndex(row);
    rig().shell.scripted.paths.enqueue(rig().dest + u"sub/chosen.bin"_qs);

    rig().controller.downloadSaveAs();

    QCOMPARE(rig().markOf(row), 2);
    QCOMPARE(rig().shell.status, u"Error retrieving file."_qs);
    QVERIFY(!QFileInfo::exists(rig().dest + u"sub/chosen.bin"_qs));
    QCOMPARE(fileBytes(rig().dest + u"chosen.bin"_qs), earlier);
}

// The retrievers alone: their value is the error flag, and they neither mark a row nor
// list a file (the drivers do).
void tst_Downloads::retrieversReturnErrorValue_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("localName"); // left on disk, empty for none

    QTest::newRow("FTP fetched") << "ftp://127.0.0.1:%FTP_PORT%/pub/music/b.mp3" << 0 << "b.mp3";
    QTest::newRow("FTP login refused")
        << "ftp://%FTP_USER%:wrong@127.0.0.1:%FTP_PORT%/pub/music/b.mp3" << 1010 << "";
    QTest::newRow("FTP invalid URL") << "ftp://1.2.3.4/b.mp3" << -1 << "";
    QTest::newRow("HTTP fetched") << "%HTTP_URL%/allbytes.bin" << 0 << "allbytes.bin";
    QTest::newRow("HTTP cut off") << "%HTTP_URL%/cut?size=4096&after=1000" << 1009 << "";
}

void tst_Downloads::retrieversReturnErrorValue()
{
    QFETCH(QString, link);
    QFETCH(int, expected);
    QFETCH(QString, localName);
    const QString address = expand(link);
    const int row = rig().addRow(address, u"file"_qs);

    const int returned = address.startsWith(u"ftp"_qs) ? rig().controller.GetFileFTP(address)
                                                       : rig().controller.GetFileHTTP(address);

    QCOMPARE(returned, expected);
    QCOMPARE(rig().shell.errorFlag, expected);
    QCOMPARE(rig().lstTree.text(row), u"file"_qs);
    QCOMPARE(texts(rig().lstFiles), QStringList());
    QCOMPARE(rig().filesOnDisk(), localName.isEmpty() ? QStringList() : QStringList { localName });
}

// ---- Dispatcher ----------------------------------------------------------------------------

// Lower-case schemes are the fetch tests above; here the same links in other letter cases.
void tst_Downloads::schemeInAnyCaseChoosesRetriever_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("localName");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("filesCaption");

    QTest::newRow("HTTP upper case") << "HTTP://127.0.0.1:%HTTP_PORT%/allbytes.bin"
                                     << "allbytes.bin"
                                     << "Done"
                                     << "Files (1)";
    QTest::newRow("Http mixed case") << "Http://127.0.0.1:%HTTP_PORT%/allbytes.bin"
                                     << "allbytes.bin"
                                     << "Done"
                                     << "Files (1)";
    QTest::newRow("FTP upper case") << "FTP://127.0.0.1:%FTP_PORT%/pub/music/b.mp3"
                                    << "b.mp3"
                                    << "Done."
                                    << "Files Downloaded (1)";
    QTest::newRow("fTp mixed case") << "fTp://127.0.0.1:%FTP_PORT%/pub/music/b.mp3"
                                    << "b.mp3"
                                    << "Done."
                                    << "Files Downloaded (1)";
}

void tst_Downloads::schemeInAnyCaseChoosesRetriever()
{
    QFETCH(QString, link);
    QFETCH(QString, localName);
    QFETCH(QString, status);
    QFETCH(QString, filesCaption);

    const int row = rig().download(expand(link), localName);

    QCOMPARE(rig().shell.scripted.messages(), QStringList());
    QCOMPARE(rig().shell.status, status);
    QCOMPARE(rig().shell.filesCaption, filesCaption);
    QCOMPARE(rig().markOf(row), 3);
    QCOMPARE(rig().filesOnDisk(), QStringList { localName });
}

void tst_Downloads::otherSchemesCannotBeDownloaded_data()
{
    QTest::addColumn<QString>("link");

    QTest::newRow("mailto:") << "mailto:someone@example.com";
    QTest::newRow("news:") << "news:alt.binaries.sounds.mp3";
    QTest::newRow("nntp://") << "nntp://part1of1!abc@news/alt.binaries.sounds.mp3/song.mp3";
    QTest::newRow("file://") << "file:///etc/hostname";
}

void tst_Downloads::otherSchemesCannotBeDownloaded()
{
    QFETCH(QString, link);
    QSignalSpy ftpStates(&rig().ftp, &FtpClient::connectionStateChanged);
    QSignalSpy httpStates(&rig().http, &HttpClient::stateChanged);

    const int row = rig().download(link, u"song.mp3"_qs);

    QCOMPARE(rig().shell.scripted.messages(), QStringList { u"Unable to download : "_qs + link });
    QCOMPARE(rig().shell.scripted.shown.first().icon, Prompts::Icon::Critical);
    QCOMPARE(rig().lstTree.text(row), u"song.mp3"_qs);
    QCOMPARE(ftpStates.count(), 0);
    QCOMPARE(httpStates.count(), 0);
    QCOMPARE(rig().filesOnDisk(), QStringList());
    QCOMPARE(rig().shell.statusHistory.filter(QRegularExpression(u"."_qs)), QStringList());
    QVERIFY(!rig().controller.downloading());
}

void tst_Downloads::downloadSelectedRefuses_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("searchRunning");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("statuses");

    QTest::newRow("nothing selected")
        << false << false << QStringList { u"No Items Selected."_qs } << QStringList();
    QTest::newRow("search running") << true << true << QStringList()
                                    << QStringList { u"Please Stop Verify Before Downloading."_qs };
}

void tst_Downloads::downloadSelectedRefuses()
{
    QFETCH(bool, selected);
    QFETCH(bool, searchRunning);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, statuses);
    const int row
        = rig().addRow(expand(u"%HTTP_URL%/allbytes.bin"_qs), u"allbytes.bin"_qs, selected);
    rig().shell.searchRunning = searchRunning;
    QSignalSpy httpStates(&rig().http, &HttpClient::stateChanged);

    rig().controller.downloadSelected();

    QCOMPARE(rig().shell.scripted.messages(), messages);
    if (!messages.isEmpty())
        QCOMPARE(rig().shell.scripted.shown.first().icon, Prompts::Icon::None);
    QCOMPARE(rig().shell.statusHistory, statuses);
    QCOMPARE(rig().lstTree.isSelected(row), selected);
    QCOMPARE(rig().lstTree.text(row), u"allbytes.bin"_qs);
    QCOMPARE(httpStates.count(), 0);
    QVERIFY(!rig().shell.busy);
    QVERIFY(rig().shell.downloadControls);
    QCOMPARE(rig().filesOnDisk(), QStringList());
}

void tst_Downloads::stopDuringSecondOfThreeRows()
{
    const QString drip = u"drip?size=1000&chunk=100&interval=200"_qs;
    const int first
        = rig().addRow(expand(u"ftp://127.0.0.1:%FTP_PORT%/pub/music/b.mp3"_qs), u"b.mp3"_qs, true);
    const int second = rig().addRow(expand(u"%HTTP_URL%/"_qs) + drip, u"drip"_qs, true);
    const int third = rig().addRow(expand(u"%HTTP_URL%/allbytes.bin"_qs), u"allbytes.bin"_qs, true);
    bool listDisabledDuringRun = false;
    QObject::connect(
        &rig().http, &HttpClient::documentOutput, &rig().http, [&](HttpDocument *document) {
            if (document->state() != HttpDocument::Piece || rig().lstTree.currentIndex() != second)
                return;
            listDisabledDuringRun = !rig().shell.resultsEnabled;
            rig().shell.cancelFlag = true; // Stop
        });

    rig().controller.downloadSelected();

    QVERIFY(listDisabledDuringRun);
    QCOMPARE(rig().markOf(first), 3);
    QVERIFY(!rig().lstTree.isSelected(first));
    // A stopped HTTP row is left as it was, and what arrived stays on disk unlisted.
    QCOMPARE(rig().lstTree.text(second), u"drip"_qs);
    QVERIFY(!rig().lstTree.isSelected(second));
    QVERIFY(QFileInfo(rig().dest + drip).size() < 1000);
    QCOMPARE(rig().lstTree.text(third), u"allbytes.bin"_qs);
    QVERIFY(rig().lstTree.isSelected(third));
    QCOMPARE(rig().filesOnDisk(), QStringList({ u"b.mp3"_qs, drip }));
    QCOMPARE(texts(rig().lstFiles), QStringList { u"b.mp3"_qs });
    QCOMPARE(rig().shell.status, u"Cancelled."_qs);
    QVERIFY(rig().shell.resultsEnabled);
    QVERIFY(!rig().shell.busy);
    QVERIFY(rig().shell.downloadControls);
    QVERIFY(!rig().controller.downloading());
}

// Stop pressed while the run yields between two selected rows, after the first row's check.
void tst_Downloads::stopBetweenRowsEndsRun()
{
    const int first = rig().addRow(expand(u"%HTTP_URL%/allbytes.bin"_qs), u"allbytes.bin"_qs, true);
    const int second = rig().addRow(expand(u"%HTTP_URL%/small.txt"_qs), u"small.txt"_qs, true);
    bool stopQueued = false;
    QObject::connect(&rig().lstTree, &ItemList::itemsChanged, &rig().lstTree, [&](int from) {
        if (from != first || stopQueued || rig().markOf(first) != 3)
            return;
        stopQueued = true;
        // The first row is marked last thing in its retrieval: the next event-loop pass is
        // the run's yield before the second row.
        QTimer::singleShot(0, &rig().lstTree, [&] { rig().shell.cancelFlag = true; });
    });

    rig().controller.downloadSelected();

    QVERIFY(stopQueued);
    QCOMPARE(rig().markOf(first), 3);
    QVERIFY(rig().lstTree.isSelected(second));
    QCOMPARE(rig().lstTree.text(second), u"small.txt"_qs);
    QCOMPARE(rig().filesOnDisk(), QStringList { u"allbytes.bin"_qs });
}

void tst_Downloads::secondRunRefusedWhileOneRuns()
{
    const int running = rig().addRow(
        expand(u"%HTTP_URL%/drip?size=300&chunk=100&interval=100"_qs), u"drip"_qs, true);
    const int waiting
        = rig().addRow(expand(u"%HTTP_URL%/allbytes.bin"_qs), u"allbytes.bin"_qs, false);
    int attempts = 0;
    bool downloadingMeanwhile = false;
    QObject::connect(
        &rig().http, &HttpClient::documentOutput, &rig().http, [&](HttpDocument *document) {
            if (document->state() != HttpDocument::Piece || attempts > 0)
                return;
            ++attempts;
            downloadingMeanwhile = rig().controller.downloading();
            rig().controller.downloadSelected();
            rig().controller.downloadAll();
        });

    rig().controller.downloadSelected();

    QCOMPARE(attempts, 1);
    QVERIFY(downloadingMeanwhile);
    QCOMPARE(rig().shell.statusHistory.count(u"Please Wait or Stop Current Download."_qs), 2);
    QCOMPARE(rig().markOf(running), 3);
    QCOMPARE(rig().lstTree.text(waiting), u"allbytes.bin"_qs);
    QVERIFY(!rig().lstTree.isSelected(waiting)); // Download ALL did not select it
    QCOMPARE(rig().filesOnDisk(), QStringList { u"drip?size=300&chunk=100&interval=100"_qs });
    QCOMPARE(rig().shell.status, u"Done"_qs);
    QVERIFY(!rig().controller.downloading());
}

void tst_Downloads::saveAsFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QStringList>("filters"); // one per dialog shown

    QTest::newRow("mp3 with a verification size")
        << "song.mp3   *(12.50k)" << true << QStringList { u"Save File (*.mp3)|*.mp3"_qs };
    QTest::newRow("no dot") << "Some Song" << true << QStringList { u"Save File (*)|*"_qs };
    QTest::newRow("a dot only in the size")
        << "track   *(1.5k)" << true << QStringList { u"Save File (*)|*"_qs };
    QTest::newRow("no current row") << "song.mp3" << false << QStringList();
}

void tst_Downloads::saveAsFilter()
{
    QFETCH(QString, text);
    QFETCH(bool, current);
    QFETCH(QStringList, filters);
    const int row = rig().addRow(expand(u"%HTTP_URL%/allbytes.bin"_qs), text);
    rig().lstTree.setCurrentIndex(current ? row : -1);
    QSignalSpy httpStates(&rig().http, &HttpClient::stateChanged);

    rig().controller.downloadSaveAs(); // the dialog is cancelled: nothing is fetched

    QStringList shown;
    for (const ScriptedPrompts::Shown &dialog : std::as_const(rig().shell.scripted.shown)) {
        QCOMPARE(dialog.kind, ScriptedPrompts::Kind::SaveFile);
        QCOMPARE(dialog.defaultText, rig().dest);
        shown.append(dialog.filter);
    }
    QCOMPARE(shown, filters);
    QCOMPARE(httpStates.count(), 0);
    QCOMPARE(rig().shell.statusHistory, QStringList());
    QCOMPARE(rig().lstTree.text(row), text);
    QCOMPARE(rig().filesOnDisk(), QStringList());
}

// ---- Proxy ---------------------------------------------------------------------------------

void tst_Downloads::throughSocksProxy_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("proxyPort");
    QTest::addColumn<QString>("localName"); // empty when the download fails
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("serverPort"); // the proxy's log names it

    QTest::newRow("FTP") << "ftp://127.0.0.1:%FTP_PORT%/pub/music/a.mp3"
                         << "SOCKS_PORT"
                         << "a.mp3"
                         << "%FTP_ROOT%/pub/music/a.mp3"
                         << "FTP_PORT";
    QTest::newRow("HTTP") << "%HTTP_URL%/allbytes.bin"
                          << "SOCKS_PORT"
                          << "allbytes.bin"
                          << "%HTTP_ROOT%/allbytes.bin"
                          << "HTTP_PORT";
    QTest::newRow("FTP, proxy down") << "ftp://127.0.0.1:%FTP_PORT%/pub/music/a.mp3"
                                     << "REFUSED_PORT"
                                     << ""
                                     << ""
                                     << "";
    QTest::newRow("HTTP, proxy down") << "%HTTP_URL%/allbytes.bin"
                                      << "REFUSED_PORT"
                                      << ""
                                      << ""
                                      << "";
}

void tst_Downloads::throughSocksProxy()
{
    QFETCH(QString, link);
    QFETCH(QString, proxyPort);
    QFETCH(QString, localName);
    QFETCH(QString, source);
    QFETCH(QString, serverPort);
    rig().live.proxyHost = u"127.0.0.1"_qs;
    rig().live.proxyPort = m_servers.port(proxyPort);
    const QString proxyLog = expand(u"%SERVERS_DIR%/socks.log"_qs);
    const QByteArray proxied
        = "connected to 127.0.0.1:" + m_servers.value(serverPort).toLatin1() + '\n';
    const qsizetype proxiedBefore = fileBytes(proxyLog).count(proxied);

    const int row = rig().download(expand(link), u"file"_qs);

    if (localName.isEmpty()) {
        QCOMPARE(rig().markOf(row), 2);
        QVERIFY(!rig().shell.status.isEmpty());
        QCOMPARE(rig().filesOnDisk(), QStringList());
        return;
    }
    QCOMPARE(rig().markOf(row), 3);
    QCOMPARE(rig().filesOnDisk(), QStringList { localName });
    QCOMPARE(fileBytes(rig().dest + localName), fileBytes(expand(source)));
    QVERIFY2(fileBytes(proxyLog).count(proxied) > proxiedBefore, proxied.constData());
}

QTEST_GUILESS_MAIN(tst_Downloads)
#include "tst_downloads.moc"
