/*
 * Runs the haulwave-server program end to end against a live PostgreSQL. It starts "serve" on a
 * port the kernel picks and reads that port from stderr. It runs "crawl" over the server's own
 * demo folder and "stats" as separate processes, then checks the search results over raw HTTP. It
 * then stops and restarts the database through the control program to check the 503 replies and
 * the recovery. Last, it sends SIGTERM and checks the exit code and the log. The crawl must finish
 * before any search counts are checked.
 */
#include "TestServers.h"
#include "searchserver/DemoDirectory.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Reply
{
    int status = 0;
    QByteArray body;
};

// One GET on a fresh connection; the server closes it after the answer.
Reply get(quint16 port, const QByteArray &target)
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // With Connection: close, the server closing the socket marks the end of the body, so reading
    // goes on until the close or until 10 s have passed.
    while (timer.elapsed() < 10000 && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(100);
        data += socket.readAll();
    }
    // Picks up any bytes that arrived together with the close.
    data += socket.readAll();
    Reply reply;
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return reply;
    // The status is the three characters after "HTTP/1.1 " at offset 9, so "HTTP/1.1 503 ..."
    // gives 503. A reply without a header end keeps status 0, which fails any status comparison.
    reply.status = data.mid(9, 3).toInt();
    reply.body = data.mid(headEnd + 4);
    return reply;
}

// Demo files of the server on `port` in a result page (the database may hold sites of
// earlier runs on other ports).
int demoHits(const QByteArray &page, quint16 port)
{
    // Counts the full address prefix with this port, so links to the same demo files stored under
    // other ports are not counted.
    return int(page.count("http://127.0.0.1:" + QByteArray::number(port) + "/demo/haulwave-demo-"));
}

} // namespace

// The haulwave-server program itself over a real PostgreSQL: serve, crawl its own demo
// folder, stats, a database that goes away (503) and comes back, and a clean stop.
class tst_SearchServerProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void serveCrawlAndSurviveTheDatabase();

private:
    QString m_program;
    TestServers m_servers;
};

void tst_SearchServerProcess::initTestCase()
{
    m_servers = TestServers::fromEnvironment({u"PG_URL"_s, u"PG_CONTROL"_s, u"SERVERS_DIR"_s});
    QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
    // The server binary is looked up in the same folder as HAULWAVE_BINARY.
    m_program = QFileInfo(qEnvironmentVariable("HAULWAVE_BINARY")).absolutePath()
        + u"/haulwave-server"_s;
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
}

void tst_SearchServerProcess::serveCrawlAndSurviveTheDatabase()
{
    const QString store = m_servers.value(u"PG_URL"_s);
    QProcess server;
    // Both the start-up line and the request log come on stderr.
    server.setReadChannel(QProcess::StandardError);
    server.start(m_program, {u"serve"_s, u"--listen"_s, u"127.0.0.1:0"_s, u"--public-host"_s,
                             u"pub.test:8470"_s, u"--store"_s, store, u"--threads"_s, u"2"_s});
    QVERIFY(server.waitForStarted(5000));
    // The kernel picks the port; the start-up line names it.
    QByteArray log;
    quint16 port = 0;
    static const QRegularExpression serving(u"serving on 127\\.0\\.0\\.1:(\\d+)"_s);
    QElapsedTimer timer;
    timer.start();
    // Stops once the port is found, after 10 s, or if the server exits. Everything read stays in
    // log, which is checked again after the stop.
    while (port == 0 && timer.elapsed() < 10000 && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        log += server.readAllStandardError();
        const auto match = serving.match(QString::fromUtf8(log));
        if (match.hasMatch())
            port = quint16(match.captured(1).toUInt());
    }
    QVERIFY2(port != 0, log.constData());

    // This request needs no database; its body echoes the --public-host value.
    QCOMPARE(get(port, "/redirect.asp?P=Q").body, QByteArray("pub.test:8470<br>"));

    QProcess crawl;
    crawl.start(m_program, {u"crawl"_s, u"--store"_s, store, u"--rate"_s, u"50"_s,
                            u"http://127.0.0.1:%1/demo/"_s.arg(port)});
    QVERIFY(crawl.waitForFinished(60000));
    QVERIFY2(crawl.exitCode() == 0, crawl.readAllStandardError().constData());

    QProcess stats;
    stats.start(m_program, {u"stats"_s, u"--store"_s, store});
    QVERIFY(stats.waitForFinished(30000));
    QCOMPARE(stats.exitCode(), 0);
    static const QRegularExpression files(u"^files (\\d+)$"_s, QRegularExpression::MultilineOption);
    const auto counted = files.match(QString::fromUtf8(stats.readAllStandardOutput()));
    QVERIFY(counted.hasMatch());
    // Uses at least rather than equal, because the store may still hold files from earlier runs.
    QVERIFY(counted.captured(1).toInt() >= DemoDirectory::files().size());

    const QByteArray query = "/search.asp?T1=demo&V=3.1&P=M&Audio=1&";
    Reply reply = get(port, query);
    QCOMPARE(reply.status, 200);
    QCOMPARE(demoHits(reply.body, port), DemoDirectory::files().size());

    // The database goes away: the server says so, and serves again once it is back.
    const QString control = m_servers.value(u"PG_CONTROL"_s);
    const QString dir = m_servers.value(u"SERVERS_DIR"_s);
    QCOMPARE(QProcess::execute(control, {u"pg-stop"_s, dir}), 0);
    // If a failed check returns early, this destructor starts the database again so later tests
    // find it running. Setting done after the explicit start keeps it from starting a second time.
    struct Restart
    {
        QString control, dir;
        bool done = false;
        ~Restart()
        {
            if (!done)
                QProcess::execute(control, {u"pg-start"_s, dir});
        }
    } restart {control, dir};
    QCOMPARE(get(port, query).status, 503);
    QCOMPARE(get(port, "/search.asp?T1=&V=3.1&P=M&FT=WAV&S=1").status, 503);
    QCOMPARE(get(port, "/redirect.asp?P=Q").status, 200); // what needs no database still works
    QCOMPARE(QProcess::execute(control, {u"pg-start"_s, dir}), 0);
    restart.done = true;
    timer.restart();
    do {
        reply = get(port, query);
    } while (reply.status != 200 && timer.elapsed() < 10000 && (QTest::qWait(200), true));
    QCOMPARE(reply.status, 200);
    QCOMPARE(demoHits(reply.body, port), DemoDirectory::files().size());

    server.terminate(); // SIGTERM
    QVERIFY(server.waitForFinished(5000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    log += server.readAllStandardError();
    // The server's own log must show the 503 replies it sent.
    QVERIFY2(log.contains(" 503 "), log.constData());
    // "stopped" as the last log line shows that the server shut down in order after SIGTERM.
    QVERIFY2(log.trimmed().endsWith("stopped"), log.right(200).constData());
}

QTEST_GUILESS_MAIN(tst_SearchServerProcess)
#include "tst_searchserverprocess.moc"
