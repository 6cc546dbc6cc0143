// The FTP client against a real vsftpd (and a SOCKS5 proxy), and against a scripted peer
// for the faults a real server does not produce on demand.
#include "ScriptedFtpPeer.h"
#include "TestServers.h"
#include "components/FtpClient.h"
#include "components/waitWhile.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Drives a client through a whole retrieval the way the program does — log in when asked,
// binary mode once logged in, fetch once the type is set — and records every event.
class Session : public QObject
{
public:
    // Stores the credentials and paths and wires every client signal. The handlers push the client
    // on from step to step, so connecting is all it takes to start a whole retrieval.
    Session(FtpClient &client, QString user, QString password, QString remote, QString local)
        : m_client(client)
        , m_user(std::move(user))
        , m_password(std::move(password))
        , m_remote(std::move(remote))
        , m_local(std::move(local))
    {
        // Entering Authorization triggers the login. Entering Transaction sets transfer type 3,
        // and its completion (transferTypeSet, below) is what starts getFile.
        connect(&client, &FtpClient::protocolStateChanged, this, [this](int instance) {
            instances.append(instance);
            const QString state = m_client.protocolStateText();
            events.append(u"protocol "_qs + state);
            if (state == u"Authorization")
                m_client.authenticate(m_user, m_password);
            else if (state == u"Transaction")
                m_client.setTransferType(3);
        });
        connect(&client, &FtpClient::connectionStateChanged, this, [this](int instance) {
            // The instance number of every signal is kept, so tests can check that each one came
            // from the client they built.
            instances.append(instance);
            events.append(u"connection "_qs + m_client.connectionStateText());
        });
        connect(&client, &FtpClient::transferTypeSet, this, [this](int instance) {
            instances.append(instance);
            events.append(u"type set"_qs);
            m_client.getFile(m_remote.toUtf8(), m_local);
        });
        connect(&client, &FtpClient::documentOutput, this,
            [this](const FtpTransfer &transfer, int instance) {
                instances.append(instance);
                // A Piece is appended only when the previous entry is not a Piece; every other
                // state is always appended. For example, Begins, Piece, Piece, Piece, Ends is
                // stored as three entries.
                if (transfer.state != FtpTransfer::Piece || dataStates.isEmpty()
                    || dataStates.last() != FtpTransfer::Piece)
                    dataStates.append(transfer.state);
                // These hold the latest event's values, so after Ends they hold the final total
                // and byte count.
                totalSize = transfer.totalSize;
                bytes = transfer.bytesTransferred;
                // Ends and Failed both end the wait in run(); the error handler below does the
                // same.
                if (transfer.state == FtpTransfer::Ends || transfer.state == FtpTransfer::Failed)
                    finished = true;
                // Captured at the first piece only, for the test where the 150 and the 226 arrive
                // in one read.
                if (transfer.state == FtpTransfer::Piece && replyAtFirstPiece.isNull())
                    replyAtFirstPiece = m_client.lastReply();
                // Calls quit() from inside the data event, so a test can check that nothing of the
                // transfer follows.
                if (transfer.state == FtpTransfer::Piece && quitAfterFirstPiece)
                    m_client.quit();
            });
        connect(&client, &FtpClient::error, this,
            [this](int number, const QString &description, int instance) {
                instances.append(instance);
                errorNumber = number;
                errorText = description;
                finished = true;
            });
    }

    // Waits for the end (or a failure) and bounds the wait so a hang fails the test.
    bool run(const QString &host, int port, std::chrono::milliseconds limit = 20s)
    {
        m_client.connectToHost(host, port);
        // A single-shot timer bounds the wait; run() returns false if it fires before finished is
        // set.
        QTimer limitTimer;
        limitTimer.setSingleShot(true);
        limitTimer.start(limit);
        // Keeps processing events until the session has finished or the limit timer has stopped.
        waitWhile([&] { return !finished && limitTimer.isActive(); }, nullptr);
        return finished;
    }

    QStringList events;
    QList<int> instances;
    QList<int> dataStates; // consecutive pieces counted once
    // Stays -1 until a transfer event arrives.
    qint64 totalSize = -1;
    qint64 bytes = -1;
    int errorNumber = 0;
    QString errorText;
    bool finished = false;
    bool quitAfterFirstPiece = false;
    QString replyAtFirstPiece;

private:
    FtpClient &m_client;
    QString m_user, m_password, m_remote, m_local;
};

// Returns an empty array when the file cannot be opened, the same result as a present but empty
// file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_FtpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void retrieves_data();
    void retrieves();
    void refusals_data();
    void refusals();
    void busyServerSaysSoAtTheGreeting();
    void proxyDownCannotConnect();
    void quitMidTransferEndsEverything();
    void passiveAddress_data();
    void passiveAddress();
    void faults_data();
    void faults();
    void sizeRefusedStillRetrieves();
    void dataComesBeforeTheReplyAfterIt();

private:
    TestServers m_servers;
    QTemporaryDir m_dir;
};

void tst_FtpClient::initTestCase()
{
    // Every listed key must be set for the real servers, the busy and NAT variants, the proxy and
    // a refused port.
    m_servers = TestServers::fromEnvironment(
        {"FTP_PORT", "FTP_BUSY_PORT", "FTP_NAT_PORT", "FTP_ROOT", "FTP_USER", "FTP_PASSWORD",
            "SOCKS_PORT", "REFUSED_PORT"});
    QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
    QVERIFY(m_dir.isValid());
}

void tst_FtpClient::retrieves_data()
{
    QTest::addColumn<QString>("portKey");
    QTest::addColumn<bool>("localUser");
    QTest::addColumn<bool>("socks");
    QTest::addColumn<QString>("remote");

    // The rows cover anonymous and local-user logins, a blank in the path, an empty and a 50 MiB
    // file, a server behind NAT and a SOCKS5 proxy.
    QTest::newRow("anonymous") << "FTP_PORT" << false << false << "/pub/music/a.mp3";
    QTest::newRow("local user") << "FTP_PORT" << true << false << "/pub/music/b.mp3";
    QTest::newRow("name with a blank") << "FTP_PORT" << false << false << "/pub/with blank.mp3";
    QTest::newRow("empty file") << "FTP_PORT" << false << false << "/empty.bin";
    QTest::newRow("50 MiB") << "FTP_PORT" << false << false << "/large.bin";
    QTest::newRow("server behind NAT") << "FTP_NAT_PORT" << false << false << "/pub/music/a.mp3";
    QTest::newRow("through SOCKS5") << "FTP_PORT" << false << true << "/pub/music/a.mp3";
}

void tst_FtpClient::retrieves()
{
    QFETCH(QString, portKey);
    QFETCH(bool, localUser);
    QFETCH(bool, socks);
    QFETCH(QString, remote);

    // Instance id 7, which every signal must carry back (checked below).
    FtpClient client(7);
    if (socks) {
        client.proxy().Mode = true;
        client.proxy().Host = u"127.0.0.1"_qs;
        client.proxy().Port = m_servers.port("SOCKS_PORT");
    }
    // The local file is named after the data tag, so each row writes its own file.
    const QString local = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    Session session(client, localUser ? m_servers.value("FTP_USER") : u"anonymous"_qs,
        localUser ? m_servers.value("FTP_PASSWORD") : u"me@example.org"_qs, remote, local);
    QVERIFY(session.run(u"127.0.0.1"_qs, m_servers.port(portKey)));

    QCOMPARE(session.errorNumber, 0);
    const QByteArray expected = fileBytes(m_servers.value("FTP_ROOT") + remote);
    QCOMPARE(QFileInfo(local).size(), qint64(expected.size()));
    QVERIFY(fileBytes(local) == expected);
    QCOMPARE(session.totalSize, qint64(expected.size()));
    QCOMPARE(session.bytes, qint64(expected.size()));
    // An empty file gives Begins then Ends, with no Piece between them.
    const QList<int> states = expected.isEmpty()
        ? QList<int> {FtpTransfer::Begins, FtpTransfer::Ends}
        : QList<int> {FtpTransfer::Begins, FtpTransfer::Piece, FtpTransfer::Ends};
    QCOMPARE(session.dataStates, states);
    // The first five events always come in this order: resolve, connect, connected, then the login
    // and transaction states.
    QCOMPARE(session.events.mid(0, 5),
        QStringList({u"connection Resolving"_qs, u"connection Connecting"_qs,
            u"connection Connected"_qs, u"protocol Authorization"_qs, u"protocol Transaction"_qs}));
    // The last logged event is the type being set. The transfer's own events go to dataStates, not
    // to events.
    QCOMPARE(session.events.last(), u"type set"_qs);
    QCOMPARE(client.protocolStateText(), u"Transaction"_qs);
    QVERIFY(!client.busy());
    // After a retrieval, lastReply is the server's 226 for the transfer.
    QVERIFY2(client.lastReply().startsWith(u"226"), qPrintable(client.lastReply()));
    if (portKey == u"FTP_NAT_PORT") {
        // The server refuses EPSV, so this went through a PASV reply naming another host.
        QFile log(m_servers.value("SERVERS_DIR") + u"/ftpnat.log"_qs);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("227 Entering Passive Mode (127,0,0,2,"));
    }
    QVERIFY(!session.instances.isEmpty());
    QVERIFY(std::all_of(session.instances.begin(), session.instances.end(),
        [](int instance) { return instance == 7; }));

    // quit() reports synchronously: both state changes are logged by the time it returns,
    // connection first and then protocol.
    session.events.clear();
    client.quit();
    QCOMPARE(client.connectionStateText(), u"Disconnected"_qs);
    QCOMPARE(client.protocolStateText(), u"Base"_qs);
    QCOMPARE(session.events, QStringList({u"connection Disconnected"_qs, u"protocol Base"_qs}));
    // The reply that counts is never the goodbye of the QUIT.
    QVERIFY(client.lastReply().startsWith(u"226"));
}

void tst_FtpClient::refusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("protocolAfter");

    // A missing file fails at RETR, and the protocol stays in Transaction. A wrong password fails
    // the login, and the protocol stays in Authorization.
    QTest::newRow("missing file") << "anonymous" << "me@example.org" << "/nope.mp3"
                                  << "550 Failed to open file." << "Transaction";
    QTest::newRow("wrong password") << "FTP_USER" << "wrong" << "/small.txt"
                                    << "530 Login incorrect." << "Authorization";
}

void tst_FtpClient::refusals()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, remote);
    QFETCH(QString, reply);
    QFETCH(QString, protocolAfter);
    // The FTP_USER tag stands for the configured local user name, so only the password is wrong.
    if (user == u"FTP_USER")
        user = m_servers.value("FTP_USER");

    FtpClient client;
    const QString local = m_dir.filePath(u"refused"_qs);
    Session session(client, user, password, remote, local);
    QVERIFY(session.run(u"127.0.0.1"_qs, m_servers.port("FTP_PORT")));
    QCOMPARE(session.errorNumber, int(FtpClient::ReplyRefused));
    // The answer to the step that failed: for a missing file the RETR's, not the SIZE's.
    QCOMPARE(client.lastReply(), reply);
    QCOMPARE(session.errorText, reply);
    QCOMPARE(client.protocolStateText(), protocolAfter);
    QVERIFY(!client.busy());
    // A refusal creates no local file and raises no data events.
    QVERIFY(!QFile::exists(local));
    QVERIFY(session.dataStates.isEmpty());
    client.quit();
}

void tst_FtpClient::busyServerSaysSoAtTheGreeting()
{
    // The busy server takes one client; the test holds that place.
    QTcpSocket holder;
    // The held connection reads its greeting first, so the server has counted it before the client
    // arrives.
    holder.connectToHost(u"127.0.0.1"_qs, m_servers.port("FTP_BUSY_PORT"));
    QVERIFY(holder.waitForConnected(5000));
    QTRY_VERIFY(holder.canReadLine() || holder.waitForReadyRead(100));

    FtpClient client;
    Session session(client, u"anonymous"_qs, u"x@y.z"_qs, u"/small.txt"_qs, m_dir.filePath(u"busy"_qs));
    QVERIFY(session.run(u"127.0.0.1"_qs, m_servers.port("FTP_BUSY_PORT")));
    QCOMPARE(session.errorNumber, int(FtpClient::ReplyRefused));
    // The refusal is the greeting itself, and it becomes lastReply.
    QCOMPARE(client.lastReply(), u"421 There are too many connected users, please try later."_qs);
    // A 421 closes the session.
    QCOMPARE(client.connectionStateText(), u"Disconnected"_qs);
    QCOMPARE(client.protocolStateText(), u"Base"_qs);
}

void tst_FtpClient::proxyDownCannotConnect()
{
    // The first pass connects straight to the refused port. The second goes through a SOCKS5 proxy
    // on that port, with the real FTP port as target. Both must report CannotConnect.
    for (const bool viaProxy : {false, true}) {
        FtpClient client;
        int port = m_servers.port("REFUSED_PORT");
        if (viaProxy) {
            client.proxy().Mode = true;
            client.proxy().Host = u"127.0.0.1"_qs;
            client.proxy().Port = m_servers.port("REFUSED_PORT");
            port = m_servers.port("FTP_PORT");
        }
        Session session(client, u"anonymous"_qs, u"x@y.z"_qs, u"/small.txt"_qs, m_dir.filePath(u"x"_qs));
        QVERIFY(session.run(u"127.0.0.1"_qs, port));
        QCOMPARE(session.errorNumber, int(FtpClient::CannotConnect));
        QVERIFY(!session.errorText.isEmpty());
        // No reply was ever read, so lastReply stays empty.
        QVERIFY(client.lastReply().isEmpty());
        QCOMPARE(client.connectionStateText(), u"Disconnected"_qs);
        QVERIFY(!client.busy());
    }
}

void tst_FtpClient::quitMidTransferEndsEverything()
{
    FtpClient client;
    const QString local = m_dir.filePath(u"quit-mid"_qs);
    Session session(client, u"anonymous"_qs, u"x@y.z"_qs, u"/large.bin"_qs, local);
    // Quits at the first piece of the large file, while most of the transfer is still to come.
    session.quitAfterFirstPiece = true;
    client.connectToHost(u"127.0.0.1"_qs, m_servers.port("FTP_PORT"));
    // The test waits here instead of in run(), because a quit ends the session without setting
    // finished.
    QTRY_VERIFY_WITH_TIMEOUT(session.dataStates.contains(FtpTransfer::Piece), 10000);
    // These are checked right after the first piece, because quit() has already disconnected
    // synchronously.
    QCOMPARE(client.connectionStateText(), u"Disconnected"_qs);
    QCOMPARE(client.protocolStateText(), u"Base"_qs);
    QVERIFY(!client.busy());
    const qint64 bytes = session.bytes;
    // Gives any late data 300 ms to show up in the byte count.
    QTest::qWait(300);
    // Nothing of the old transfer arrives after quit().
    QCOMPARE(session.bytes, bytes);
    QCOMPARE(session.dataStates.last(), int(FtpTransfer::Piece));
    QCOMPARE(session.errorNumber, 0);
}

void tst_FtpClient::passiveAddress_data()
{
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("same as the peer") << "127.0.0.1" << "127.0.0.1" << "127.0.0.1";
    // Announced addresses in private, loopback, unspecified, link-local or shared ranges give way
    // to the control peer. Public ones are kept.
    QTest::newRow("inside address of a NAT") << "192.168.1.5" << "203.0.113.7" << "203.0.113.7";
    QTest::newRow("10/8") << "10.1.2.3" << "198.51.100.1" << "198.51.100.1";
    QTest::newRow("172.16/12") << "172.31.0.1" << "198.51.100.1" << "198.51.100.1";
    QTest::newRow("172.32 is public") << "172.32.0.1" << "198.51.100.1" << "172.32.0.1";
    QTest::newRow("loopback elsewhere") << "127.0.0.2" << "127.0.0.1" << "127.0.0.1";
    QTest::newRow("unspecified") << "0.0.0.0" << "198.51.100.1" << "198.51.100.1";
    QTest::newRow("link-local") << "169.254.0.9" << "198.51.100.1" << "198.51.100.1";
    QTest::newRow("shared address space") << "100.64.1.1" << "198.51.100.1" << "198.51.100.1";
    QTest::newRow("public data host kept") << "198.51.100.9" << "198.51.100.1" << "198.51.100.9";
    // An IPv6 control peer replaces the announced address. A v4-mapped peer comes back in plain
    // IPv4 form.
    QTest::newRow("IPv6 control peer") << "10.0.0.1" << "::1" << "::1";
    QTest::newRow("v4-mapped peer") << "192.0.2.1" << "::ffff:192.0.2.1" << "192.0.2.1";
}

void tst_FtpClient::passiveAddress()
{
    QFETCH(QString, announced);
    QFETCH(QString, peer);
    QFETCH(QString, expected);
    QCOMPARE(FtpClient::passiveHost(QHostAddress(announced), peer), expected);
}

void tst_FtpClient::faults_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("lastReply");
    QTest::addColumn<QByteArray>("fileAfter"); // what the local file holds; "-" none

    using A = ScriptedFtpPeer::After;
    const QByteArray ok = "220 hi\r\n";
    // Replies ending in a bare LF still parse, so the run succeeds and the file gets the peer's
    // content.
    QTest::newRow("replies end in a bare LF")
        << QByteArray("220 hi\n") << QByteArray("PASS") << QByteArray("230 in\n") << int(A::Nothing)
        << 0 << "226 done" << QByteArray("scripted file content");
    // Inside a "220-" multi-line reply, lines with other codes or a leading blank do not end it;
    // only the "220 " line does. The same holds for the TYPE reply.
    QTest::newRow("other codes inside a multi-line reply")
        << QByteArray("220-Welcome\r\n230 not the end\r\n 220 indented\r\n220 ready\r\n")
        << QByteArray("TYPE") << QByteArray("200-a\r\n500 still inside\r\n200 done\r\n")
        << int(A::Nothing) << 0 << "226 done" << QByteArray("scripted file content");
    // A hang-up after the 150 gives ConnectionLost, with lastReply still the 150. The local file
    // exists but is empty: "" is expected, not "-".
    QTest::newRow("150 and then the server hangs up")
        << ok << QByteArray("RETR") << QByteArray("150 Opening (21 bytes)\r\n")
        << int(A::CloseControl) << int(FtpClient::ConnectionLost)
        << "150 Opening (21 bytes)" << QByteArray("");
    // An address part of 999 in the PASV reply is rejected as BadReply before any file is opened.
    QTest::newRow("garbage numbers in the PASV reply")
        << ok << QByteArray("PASV") << QByteArray("227 Entering Passive Mode (999,1,1,1,4,1)\r\n")
        << int(A::Nothing) << int(FtpClient::BadReply)
        << "227 Entering Passive Mode (999,1,1,1,4,1)" << QByteArray("-");
    // A non-FTP greeting is BadReply. No reply was accepted, so lastReply stays empty.
    QTest::newRow("not an FTP reply")
        << QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n") << QByteArray() << QByteArray()
        << int(A::Nothing) << int(FtpClient::BadReply) << "" << QByteArray("-");
    // An unterminated 530 that the close completes still counts as a refusal with that text.
    QTest::newRow("a reply line without end, then a hang-up")
        << ok << QByteArray("USER") << QByteArray("530 go away") << int(A::CloseControl)
        << int(FtpClient::ReplyRefused) << "530 go away" << QByteArray("-");
    // An unterminated 331 with the line left open times out. lastReply stays the 220 greeting,
    // because the partial line never counts.
    QTest::newRow("a reply line without end, then silence")
        << ok << QByteArray("USER") << QByteArray("331 half a line") << int(A::Nothing)
        << int(FtpClient::ReplyTimeout) << "220 hi" << QByteArray("-");
    // A multi-line greeting that is never closed times out with no reply recorded at all.
    QTest::newRow("a multi-line greeting that never ends")
        << QByteArray("220-first line\r\n") << QByteArray("USER") << QByteArray()
        << int(A::Nothing) << int(FtpClient::ReplyTimeout) << "" << QByteArray("-");
    // The data connection opens but sends nothing, so the data time-out fires and leaves an empty
    // file.
    QTest::newRow("silent data connection")
        << ok << QByteArray("RETR") << QByteArray("150 Opening (21 bytes)\r\n") << int(A::SilentData)
        << int(FtpClient::DataTimeout) << "150 Opening (21 bytes)" << QByteArray("");
    // A 70 KiB greeting line with no end is refused as BadReply instead of being buffered without
    // limit.
    QTest::newRow("a reply over 64 KiB")
        << QByteArray("220 ") + QByteArray(70 * 1024, 'x') << QByteArray() << QByteArray()
        << int(A::Nothing) << int(FtpClient::BadReply) << "" << QByteArray("-");
}

void tst_FtpClient::faults()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(int, after);
    QFETCH(int, error);
    QFETCH(QString, lastReply);
    QFETCH(QByteArray, fileAfter);

    ScriptedFtpPeer peer;
    QVERIFY(peer.listen());
    peer.setGreeting(greeting);
    // EPSV refused: the fallback to PASV is part of every run here.
    peer.setReply("EPSV", "500 EPSV not understood\r\n");
    // Rows with no command script only the greeting; everything else follows the peer's defaults.
    if (!command.isEmpty())
        peer.setReply(command, reply, ScriptedFtpPeer::After(after));

    FtpClient client;
    // 700 ms time-outs keep the time-out rows short.
    client.setReplyTimeout(700ms);
    client.setDataTimeout(700ms);
    const QString local = m_dir.filePath(u"fault-"_qs + QString::fromLatin1(QTest::currentDataTag()));
    Session session(client, u"anonymous"_qs, u"x@y.z"_qs, u"/f.bin"_qs, local);
    QVERIFY(session.run(u"127.0.0.1"_qs, peer.port()));

    QCOMPARE(session.errorNumber, error);
    QCOMPARE(client.lastReply(), lastReply);
    QVERIFY(!client.busy());
    // "-" means no local file may exist; any other value is the exact content it must hold.
    if (fileAfter == "-")
        QVERIFY(!QFile::exists(local));
    else
        QCOMPARE(fileBytes(local), fileAfter);
    // These errors close the session, so both states must be back at their start.
    if (error == FtpClient::ConnectionLost || error == FtpClient::ReplyTimeout
        || error == FtpClient::BadReply) {
        QCOMPARE(client.connectionStateText(), u"Disconnected"_qs);
        QCOMPARE(client.protocolStateText(), u"Base"_qs);
    }
    // A successful row must have fallen back to PASV after EPSV was refused.
    if (error == 0)
        QVERIFY(peer.commands().contains("PASV"));
}

void tst_FtpClient::sizeRefusedStillRetrieves()
{
    // SIZE is asked only for the progress bar; its refusal must not end the download, and
    // the total then comes from the 150 reply.
    ScriptedFtpPeer peer;
    QVERIFY(peer.listen());
    peer.setReply("SIZE", "550 Could not get file size.\r\n");
    peer.setReply("RETR", "150 Opening BINARY mode data connection for f.bin (21 bytes).\r\n",
        ScriptedFtpPeer::After::SendFile);
    FtpClient client;
    const QString local = m_dir.filePath(u"size-refused"_qs);
    Session session(client, u"anonymous"_qs, u"x@y.z"_qs, u"/f.bin"_qs, local);
    QVERIFY(session.run(u"127.0.0.1"_qs, peer.port()));
    QCOMPARE(session.errorNumber, 0);
    // SIZE was refused, so the 21 here comes from the "(21 bytes)" in the 150 reply.
    QCOMPARE(session.totalSize, qint64(21));
    QCOMPARE(fileBytes(local), QByteArray("scripted file content"));
    // The peer logs full command lines, so this shows RETR was still sent with the remote path.
    QVERIFY(peer.commands().contains("RETR /f.bin"));
}

void tst_FtpClient::dataComesBeforeTheReplyAfterIt()
{
    // A small file's "226" can arrive together with its "150": whoever gets the first data
    // must still see the "150" as the last reply (a check judges the file by it).
    ScriptedFtpPeer peer;
    QVERIFY(peer.listen());
    peer.setReply("RETR", "150 Opening (21 bytes)\r\n226 Transfer complete.\r\n",
        ScriptedFtpPeer::After::SendFile);
    FtpClient client;
    const QString local = m_dir.filePath(u"together"_qs);
    Session session(client, u"anonymous"_qs, u"x@y.z"_qs, u"/f.bin"_qs, local);
    QVERIFY(session.run(u"127.0.0.1"_qs, peer.port()));
    QCOMPARE(session.errorNumber, 0);
    // At the first piece, lastReply must still be the 150, even though the 226 arrived in the same
    // read.
    QCOMPARE(session.replyAtFirstPiece, u"150 Opening (21 bytes)"_qs);
    QCOMPARE(fileBytes(local), QByteArray("scripted file content"));
}

// Runs without a GUI, since only sockets and the event loop are used.
QTEST_GUILESS_MAIN(tst_FtpClient)
#include "tst_ftpclient.moc"
