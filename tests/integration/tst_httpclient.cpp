/*
 * Runs HttpClient against local test servers, scripted peers and a SOCKS5 proxy, and judges each
 * fetch by the order of events it reports. EventLog hooks a client's documentOutput, error and
 * stateChanged signals. It turns them into a trace of state codes and E-numbered errors, along
 * with the received bytes and the state at each point. Tests start a fetch, wait with QTRY until
 * the log is done, match the trace against a pattern and compare the body with the file on disk.
 * The static helpers proxyFor and redirectAllowed are checked directly with data rows.
 */
#include "ScriptedHttpPeer.h"
#include "TestServers.h"
#include "WarningLog.h"
#include "components/HttpClient.h"
#include "components/waitWhile.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Everything one client reports, captured while each event runs. trace() reads like
// "1 3 3 4 E1002": data state codes, then "E" + number for the error event.
class EventLog final : public QObject
{
public:
    // With keepText false, getData() text is not gathered; the 50 MiB download uses this and
    // compares only bytes.
    explicit EventLog(HttpClient *client, bool keepText = true)
        : m_client(client)
    {
        connect(client, &HttpClient::documentOutput, this, [this, keepText](HttpDocument *d) {
            // depth counts how deeply documentOutput handlers are nested. A maxDepth above 1 would
            // mean an event was delivered from inside another event's handler.
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            // Each event adds its numeric state. In the traces below, 1 opens a body, 3 is a piece
            // and 5 is a normal end.
            steps.append(QString::number(d->state()));
            if (d->state() == HttpDocument::Begins) {
                totalAtBegin = d->totalSize();
                const QFileInfo file(d->outputFileName());
                // True only if the output file already exists and is empty at Begins, meaning it
                // was created or truncated before any piece was written.
                fileEmptyAtBegin = file.exists() && file.size() == 0;
            } else if (d->state() == HttpDocument::Piece) {
                const QByteArray piece = d->data();
                // Stays true only while every piece is non-empty and bytesSoFar equals the bytes
                // gathered so far plus this piece. For example, after 300 bytes a 100-byte piece
                // must report 400.
                inOrder
                    = inOrder && !piece.isEmpty() && d->bytesSoFar() == body.size() + piece.size();
                body += piece;
                if (keepText)
                    text += d->getData();
            }
            // onEvent runs inside the handler, so a test can cancel, refetch or spin the event
            // loop from within an event.
            if (onEvent)
                onEvent(d);
            --depth;
        });
        connect(client, &HttpClient::error, this, [this](int number, const QString &description) {
            steps.append("E" + QString::number(number));
            // Zero when the error is reported outside any documentOutput handler.
            depthAtError = depth;
            errorDescription = description;
            // The state is taken at the moment the error is reported; fetchOutcome expects it to
            // be Disconnected already.
            stateAtError = m_client->connectionState();
        });
        connect(client, &HttpClient::stateChanged, this,
            [this] { states.append(m_client->connectionState()); });
    }

    QString trace() const { return steps.join(' '); }
    bool done() const
    {
        // A log is done at a state-5 event or at any error. A cancelled request reaches neither,
        // so its log never becomes done.
        return !steps.isEmpty() && (steps.last() == "5" || steps.last().startsWith('E'));
    }
    int pieces() const { return steps.count("3"); }

    QStringList steps;
    QStringList states;
    QByteArray body;
    QString text;
    bool inOrder = true;
    // Stays 0 when no Begins event comes, as in the row where the connection closes before any
    // reply.
    qint64 totalAtBegin = 0;
    bool fileEmptyAtBegin = false;
    QString errorDescription;
    QString stateAtError;
    int depth = 0;
    int maxDepth = 0;
    int depthAtError = 0;
    std::function<void(HttpDocument *)> onEvent;

private:
    HttpClient *m_client;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Offset of the first byte where a and b differ, -1 when they are equal.
qint64 firstDifference(const QByteArray &a, const QByteArray &b)
{
    // Only the common prefix is compared. When it matches but the sizes differ, the shorter size
    // is returned: "abc" against "ab" gives 2.
    const qint64 n = std::min(a.size(), b.size());
    for (qint64 i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return i;
    }
    return a.size() == b.size() ? -1 : n;
}

} // namespace

class tst_HttpClient final : public QObject
{
    Q_OBJECT

private:
    TestServers m_servers;

    // Only "socks5" changes anything; any other value, such as "direct", leaves the proxy settings
    // as they were.
    void useProxy(HttpClient &client, const QString &proxy)
    {
        if (proxy == "socks5") {
            client.setProxyMode(true);
            client.setProxyHost("127.0.0.1");
            client.setProxyPort(m_servers.port("SOCKS_PORT"));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_servers = TestServers::fromEnvironment({ "HTTP_PORT", "HTTP_ROOT", "HTTPS_PORT",
            "SOCKS_PORT", "SILENT_PORT", "BLACKHOLE_PORT", "REFUSED_PORT" });
        QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
    }

    // A new client is idle and unproxied, with proxy port 1080, a 30 s connect and 60 s silence
    // time-out, and delivery option 1.
    void defaults()
    {
        HttpClient client;
        QCOMPARE(client.connectionState(), "Disconnected");
        QCOMPARE(client.protocolState(), "Base");
        QVERIFY(!client.busy());
        QVERIFY(!client.proxyMode());
        QCOMPARE(client.proxyPort(), 1080);
        QCOMPARE(client.connectTimeout(), 30s);
        QCOMPARE(client.silenceTimeout(), 60s);
        QCOMPARE(client.deliveryOption(), 1);
        QVERIFY(!client.startupFlag());
    }

    void fetchOutcome_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("trace");
        QTest::addColumn<QString>("bodyFile");
        QTest::addColumn<QByteArray>("bodyContains");

        // Matches a Begins, at least one piece, and the normal end.
        const QString ok = "^1( 3)+ 5$";
        // Every row appears twice, direct and through SOCKS5, with the proxy name put in front of
        // the row name.
        for (const QString proxy : { "direct", "socks5" }) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(proxy + ": " + name)) << proxy;
            };
            row("small file") << m_servers.httpUrl("/small.txt") << ok << "small.txt"
                              << QByteArray();
            row("every byte value")
                << m_servers.httpUrl("/allbytes.bin") << ok << "allbytes.bin" << QByteArray();
            // An error page's body is still delivered as pieces. Only after it come a state-4
            // event and error 1002.
            row("404 page comes before the error")
                << m_servers.httpUrl("/missing.html") << "^1( 3)+ 4 E1002$" << QString()
                << QByteArray("404 Object Not Found");
            row("500 page comes before the error")
                << m_servers.httpUrl("/status/500") << "^1( 3)+ 4 E1002$" << QString()
                << QByteArray("Status 500");
            row("redirect chain of 3")
                << m_servers.httpUrl("/redirect/3") << ok << "small.txt" << QByteArray();
            // Ten redirects still succeed. An eleventh, like a loop, fails with 1010 before any
            // Begins.
            row("10 redirects, the most allowed")
                << m_servers.httpUrl("/redirect/10") << ok << "small.txt" << QByteArray();
            row("11 redirects") << m_servers.httpUrl("/redirect/11") << "^4 E1010$" << QString()
                                << QByteArray();
            row("redirect loop") << m_servers.httpUrl("/loop") << "^4 E1010$" << QString()
                                 << QByteArray();
            row("refused port") << m_servers.url("REFUSED_PORT", "/") << "^4 E1003$" << QString()
                                << QByteArray();
            row("untrusted TLS certificate") << m_servers.url("HTTPS_PORT", "/small.txt", "https")
                                             << "^4 E1008$" << QString() << QByteArray();
        }
    }

    void fetchOutcome()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, url);
        QFETCH(QString, trace);
        QFETCH(QString, bodyFile);
        QFETCH(QByteArray, bodyContains);

        HttpClient client;
        useProxy(client, proxy);
        EventLog log(&client);
        // fetch() returns with the client busy and no longer Disconnected; the outcome arrives
        // later from the event loop.
        client.fetch(url);
        QVERIFY(client.connectionState() != "Disconnected");
        QVERIFY(client.busy());
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);

        QVERIFY2(QRegularExpression(trace).match(log.trace()).hasMatch(),
            qPrintable(log.trace() + " " + log.errorDescription));
        QVERIFY(log.inOrder);
        if (!bodyFile.isEmpty())
            QCOMPARE(log.body, readFile(m_servers.httpRoot() + "/" + bodyFile));
        QVERIFY2(log.body.contains(bodyContains), log.body.constData());
        // The text from getData() must equal the bytes one for one as Latin-1. The
        // every-byte-value row shows no byte is changed or dropped.
        QCOMPARE(log.text.toLatin1(), log.body);
        QCOMPARE(log.text.size(), log.body.size());
        if (log.steps.last().startsWith('E')) {
            QVERIFY(!log.errorDescription.isEmpty());
            // An error is reported only after the client is already Disconnected, and it always
            // comes with a description.
            QCOMPARE(log.stateAtError, "Disconnected");
        }
        QCOMPARE(log.states.first(), "Connecting");
        QCOMPARE(log.states.last(), "Disconnected");
        // Receiving is reached exactly when the trace opens with a Begins, so traces that hold
        // only an error never pass through it.
        QCOMPARE(log.states.contains("Receiving"), log.steps.first() == "1");
        QCOMPARE(client.connectionState(), "Disconnected");
        QCOMPARE(client.protocolState(), "Base");
        QVERIFY(!client.busy());
    }

    void largeFileToOutputFile_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::newRow("direct") << "direct";
        QTest::newRow("socks5") << "socks5";
    }

    void largeFileToOutputFile()
    {
        QFETCH(QString, proxy);
        QTemporaryDir dir;
        const QString target = dir.filePath("large.bin");
        const QByteArray source = readFile(m_servers.httpRoot() + "/large.bin");
        // The source is checked to be 50 MiB, so that several pieces and the exact byte comparison
        // below mean something.
        QCOMPARE(source.size(), 50 * 1024 * 1024);

        HttpClient client;
        useProxy(client, proxy);
        client.document()->setOutputFileName(target);
        EventLog log(&client, false);
        client.fetch(m_servers.httpUrl("/large.bin"));
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 60000);

        QVERIFY2(log.steps.first() == "1" && log.steps.last() == "5",
            qPrintable(log.steps.last() + " " + log.errorDescription));
        QVERIFY(log.pieces() > 1);
        QCOMPARE(log.totalAtBegin, source.size());
        QVERIFY(log.fileEmptyAtBegin);
        QVERIFY(log.inOrder); // bytes so far grew by each piece, no piece empty
        // The collected body and the written file must both match the source byte for byte; a
        // failure reports the first offset that differs.
        QCOMPARE(firstDifference(log.body, source), -1);
        QCOMPARE(firstDifference(readFile(target), source), -1);
    }

    // An existing 10000-byte file must be empty by Begins and end up exactly as small.txt, with no
    // old bytes left past the new content.
    void outputFileIsTruncatedWhenTheBodyBegins()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("small.txt");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
        old.close();

        HttpClient client;
        client.document()->setOutputFileName(target);
        EventLog log(&client);
        client.fetch(m_servers.httpUrl("/small.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
        QCOMPARE(log.steps.last(), "5");
        QVERIFY(log.fileEmptyAtBegin);
        QCOMPARE(readFile(target), readFile(m_servers.httpRoot() + "/small.txt"));
    }

    void unwritableOutputFile()
    {
        QTemporaryDir dir;
        HttpClient client;
        // A folder that does not exist makes the file unopenable. No Begins precedes error 1011,
        // and the error text names the path.
        client.document()->setOutputFileName(dir.filePath("no-such-folder/small.txt"));
        EventLog log(&client);
        client.fetch(m_servers.httpUrl("/small.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
        QCOMPARE(log.trace(), "4 E1011");
        QVERIFY(log.errorDescription.contains("no-such-folder"));
        QCOMPARE(client.connectionState(), "Disconnected");
    }

    void headersAreReplacedByEachReply()
    {
        HttpClient client;
        EventLog log(&client);
        HttpDocument *document = client.document();
        const QByteArray size
            = QByteArray::number(QFileInfo(m_servers.httpRoot() + "/small.txt").size());
        // Two fetches on one document: the second reply's headers replace the first's, so
        // Content-Length appears once, not twice.
        for (int round = 0; round < 2; ++round) {
            log.steps.clear();
            client.fetch(m_servers.httpUrl("/small.txt"));
            QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
            QCOMPARE(document->header("content-length"), size);
            int lengthHeaders = 0;
            for (const HttpDocument::Header &h : document->headers())
                lengthHeaders += h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
            QCOMPARE(lengthHeaders, 1);
        }
        // clearHeaders() empties the list that the replies filled.
        document->clearHeaders();
        QVERIFY(document->headers().isEmpty());
    }

    void timeouts_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("trace");

        // With 500 ms limits: a silent server gives 1006, a connect that never completes gives
        // 1005, and a drip whose interval far exceeds the silence limit gives one piece and then
        // 1009.
        QTest::newRow("silent server")
            << "direct" << m_servers.url("SILENT_PORT", "/") << "4 E1006";
        QTest::newRow("connect never completes")
            << "direct" << m_servers.url("BLACKHOLE_PORT", "/") << "4 E1005";
        QTest::newRow("body stalls after the first piece")
            << "direct" << m_servers.httpUrl("/drip?size=1000&chunk=100&interval=600000")
            << "1 3 4 E1009";
        // Through the proxy, the same silence and connect time-outs keep their own error numbers.
        QTest::newRow("socks5: silent server")
            << "socks5" << m_servers.url("SILENT_PORT", "/") << "4 E1006";
        QTest::newRow("socks5: connect never completes")
            << "socks5" << m_servers.url("BLACKHOLE_PORT", "/") << "4 E1005";
    }

    void timeouts()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, url);
        QFETCH(QString, trace);

        HttpClient client;
        useProxy(client, proxy);
        client.setConnectTimeout(500ms);
        client.setSilenceTimeout(500ms);
        EventLog log(&client);
        client.fetch(url);
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
        QCOMPARE(log.trace(), trace);
        QCOMPARE(client.connectionState(), "Disconnected");
    }

    void cancel_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("afterFirstPiece");

        QTest::newRow("while a drip-fed body arrives")
            << m_servers.httpUrl("/drip?size=3000&chunk=100&interval=20") << true;
        QTest::newRow("while connecting") << m_servers.url("BLACKHOLE_PORT", "/") << false;
    }

    void cancel()
    {
        QFETCH(QString, url);
        QFETCH(bool, afterFirstPiece);

        HttpClient client;
        client.setConnectTimeout(300ms);
        EventLog log(&client);
        client.fetch(url);
        if (afterFirstPiece)
            QTRY_VERIFY_WITH_TIMEOUT(log.pieces() >= 1, 20000);
        // cancel() ends things synchronously. On return the client is Disconnected, Base and not
        // busy, and it has reported neither an end nor an error.
        client.cancel();
        QCOMPARE(client.connectionState(), "Disconnected");
        QCOMPARE(client.protocolState(), "Base");
        QVERIFY(!client.busy());
        const QString traceAtCancel = log.trace();
        QVERIFY(!log.done());

        // The same request on a second client runs to its end (the whole drip, or the
        // connect time-out); the cancelled client must have stayed quiet all that time.
        HttpClient reference;
        reference.setConnectTimeout(300ms);
        EventLog referenceLog(&reference);
        reference.fetch(url);
        QTRY_VERIFY_WITH_TIMEOUT(referenceLog.done(), 20000);
        QCOMPARE(referenceLog.steps.last(), afterFirstPiece ? "5" : "E1005");
        // The cancelled client's trace must not have grown while the reference ran to its end.
        QCOMPARE(log.trace(), traceAtCancel);
        QCOMPARE(log.states.last(), "Disconnected");

        client.cancel(); // idle: nothing to end, nothing reported
        QCOMPARE(log.trace(), traceAtCancel);
    }

    // A request stopped while Qt's network thread still has news of it on the way (its
    // last piece, its error status, its end) is ended once: Qt hears of no second end (it
    // would warn "QNetworkReplyImplPrivate::error: Internal problem, this method must only
    // be called once"), and no event of it follows the stop. The next request of the same
    // client comes after all the network thread still had to say of the stopped one, so
    // its end is the moment to look.
    void stoppedRequestEndsOnce_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("atFirstPiece"); // else once the request is sent
        QTest::addColumn<bool>("byFetch");      // else by cancel()

        QTest::newRow("error page, cancelled at its first piece")
            << m_servers.httpUrl("/status/404") << true << false;
        QTest::newRow("small file, cancelled at its first piece")
            << m_servers.httpUrl("/small.txt") << true << false;
        QTest::newRow("large file, cancelled at its first piece")
            << m_servers.httpUrl("/large.bin") << true << false;
        QTest::newRow("error page, replaced by a fetch at its first piece")
            << m_servers.httpUrl("/status/404") << true << true;
        QTest::newRow("silent server, cancelled while waiting for the reply")
            << m_servers.url("SILENT_PORT", "/") << false << false;
    }

    void stoppedRequestEndsOnce()
    {
        QFETCH(QString, url);
        QFETCH(bool, atFirstPiece);
        QFETCH(bool, byFetch);

        // Collects Qt's warnings during the test, so the last compare can require that none were
        // raised.
        const WarningLog warnings;
        const QString next = m_servers.httpUrl("/small.txt");
        HttpClient client;
        EventLog log(&client);
        // Holds the step count at the moment of the stop, splitting the trace into the stopped
        // request's events and the next one's.
        qsizetype stoppedAt = -1;
        const auto stop = [&] {
            stoppedAt = log.steps.size();
            if (byFetch)
                client.fetch(next);
            else
                client.cancel();
        };
        // In the first-piece rows, the stop happens once, inside the handler of the first Piece
        // event.
        log.onEvent = [&](HttpDocument *document) {
            if (atFirstPiece && stoppedAt < 0 && document->state() == HttpDocument::Piece)
                stop();
        };
        client.fetch(url);
        if (!atFirstPiece) {
            // Otherwise the test waits until the request is out (state Requesting), then stops
            // from outside any event.
            QTRY_COMPARE_WITH_TIMEOUT(client.connectionState(), "Requesting", 20000);
            stop();
        }
        QTRY_VERIFY_WITH_TIMEOUT(stoppedAt >= 0, 20000);
        // The cancel rows start the next request here; the byFetch row has already started it
        // inside stop().
        if (!byFetch)
            client.fetch(next);
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);

        const QStringList stopped = log.steps.mid(0, stoppedAt);
        // The stopped request may show neither a state-4 nor an end event. What follows the stop
        // must be exactly the new small.txt request: Begins, one piece, end.
        QVERIFY2(!stopped.contains("4") && !stopped.contains("5"), qPrintable(log.trace()));
        QCOMPARE(log.steps.mid(stoppedAt).join(' '), "1 3 5");
        QCOMPARE(warnings.warnings(), QStringList());
    }

    // A second fetch() during a drip-fed body ends the first without a word. The first body is
    // cleared at the switch, so only small.txt must remain.
    void fetchWhileBusyEndsTheOldRequestQuietly()
    {
        HttpClient client;
        EventLog log(&client);
        client.fetch(m_servers.httpUrl("/drip?size=3000&chunk=100&interval=20"));
        QTRY_VERIFY_WITH_TIMEOUT(log.pieces() >= 1, 20000);
        const qsizetype before = log.steps.size();
        log.body.clear();
        client.fetch(m_servers.httpUrl("/small.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
        const QString after = log.steps.mid(before).join(' ');
        QVERIFY2(QRegularExpression("^1( 3)+ 5$").match(after).hasMatch(), qPrintable(after));
        QCOMPARE(log.body, readFile(m_servers.httpRoot() + "/small.txt"));
    }

    void nextFetchFromTheEndEvent()
    {
        HttpClient client;
        EventLog log(&client);
        int ends = 0;
        QString stateAtEnd;
        // Starts the next fetch from inside the first Ends handler, where the state is already
        // Disconnected. The redirected second fetch then adds small.txt a second time.
        log.onEvent = [&](HttpDocument *document) {
            if (document->state() != HttpDocument::Ends)
                return;
            stateAtEnd = client.connectionState();
            if (++ends == 1)
                client.fetch(m_servers.httpUrl("/redirect/2"));
        };
        client.fetch(m_servers.httpUrl("/small.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(ends, 2, 20000);
        QCOMPARE(stateAtEnd, "Disconnected");
        const QByteArray small = readFile(m_servers.httpRoot() + "/small.txt");
        QCOMPARE(log.body, small + small);
    }

    // A receiver that runs the event loop (as the link scan does) gets no event of the same
    // request inside its own; what happened meanwhile follows in order once it returns.
    void receiverThatYieldsGetsNoNestedEvents_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("trace");

        // In both rows the server has already sent more while the handler waits: more pieces in
        // the first, a silence time-out in the second.
        QTest::newRow("pieces arrive meanwhile")
            << m_servers.httpUrl("/drip?size=2000&chunk=100&interval=10") << "^1 3( 3)+ 5$";
        QTest::newRow("the silence time-out strikes meanwhile")
            << m_servers.httpUrl("/drip?size=2000&chunk=100&interval=600000") << "^1 3 4 E1009$";
    }

    void receiverThatYieldsGetsNoNestedEvents()
    {
        QFETCH(QString, url);
        QFETCH(QString, trace);

        // The reference is fed the same way, so when it is done, so is the server for the
        // client that waits.
        HttpClient reference;
        reference.setSilenceTimeout(300ms);
        EventLog referenceLog(&reference);
        HttpClient client;
        client.setSilenceTimeout(300ms);
        EventLog log(&client);
        bool yielded = false;
        // At the first piece, the handler fetches on the reference and spins the event loop until
        // that finishes. The client's own later pieces or its time-out must wait until the handler
        // returns.
        log.onEvent = [&](HttpDocument *document) {
            if (document->state() == HttpDocument::Piece && !yielded) {
                yielded = true;
                reference.fetch(url);
                waitWhile([&] { return !referenceLog.done(); }, nullptr);
            }
        };
        client.fetch(url);
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
        QVERIFY(yielded);
        QCOMPARE(referenceLog.steps.last(), log.steps.last());
        QVERIFY2(QRegularExpression(trace).match(log.trace()).hasMatch(), qPrintable(log.trace()));
        // A maxDepth of 1 shows that no event was nested. A depthAtError of 0 shows the time-out's
        // error came after the handler had returned.
        QCOMPARE(log.maxDepth, 1);
        QCOMPARE(log.depthAtError, 0);
        QVERIFY(log.inOrder);
        QCOMPARE(log.body, referenceLog.body);
    }

    void badAddress_data()
    {
        QTest::addColumn<QString>("address");
        // Each of these is rejected with 1001: empty or blank input, a non-HTTP scheme, no host, a
        // port above 65535 or a space in the host.
        QTest::newRow("empty") << "";
        QTest::newRow("blanks only") << "   ";
        QTest::newRow("ftp scheme") << "ftp://x";
        QTest::newRow("scheme without host") << "http://";
        QTest::newRow("https without host") << "https:///path";
        QTest::newRow("no scheme") << "garbage";
        QTest::newRow("mail address") << "mailto:someone@example.com";
        QTest::newRow("port out of range") << "http://127.0.0.1:99999/";
        QTest::newRow("space in host") << "http://exa mple.com/";
    }

    void badAddress()
    {
        QFETCH(QString, address);
        HttpClient client;
        EventLog log(&client);
        client.fetch(address);
        // Even a bad address leaves the client not Disconnected on return, because the 1001 error
        // comes later.
        QVERIFY(client.connectionState() != "Disconnected");
        QVERIFY(log.steps.isEmpty()); // reported from the event loop, not from inside fetch()
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 5000);
        QCOMPARE(log.trace(), "4 E1001");
        QCOMPARE(client.connectionState(), "Disconnected");
        QCOMPARE(client.protocolState(), "Base");
    }

    void scriptedFaults_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("trace");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("totalAtBegin");

        // 300 of 1000 promised bytes and then a close give 1009, with 1000 as the total at Begins.
        // No reply at all gives 1012 and no Begins, so the total stays 0. Without Content-Length
        // the total is -1, and the close ends the body normally.
        const QByteArray part(300, 'a');
        QTest::newRow("connection dropped before Content-Length is reached")
            << "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + part << "^1( 3)+ 4 E1009$"
            << part << qint64(1000);
        QTest::newRow("connection closed before any reply")
            << QByteArray() << "^4 E1012$" << QByteArray() << qint64(0);
        QTest::newRow("header lines end in a bare LF")
            << QByteArray("HTTP/1.1 200 OK\nContent-Length: 5\n\nhello") << "^1( 3)+ 5$"
            << QByteArray("hello") << qint64(5);
        QTest::newRow("no Content-Length, the body ends at the close")
            << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello") << "^1( 3)+ 5$"
            << QByteArray("hello") << qint64(-1);
    }

    void scriptedFaults()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, trace);
        QFETCH(QByteArray, body);
        QFETCH(qint64, totalAtBegin);

        // The peer sends the row's bytes exactly as given, whatever the request.
        ScriptedHttpPeer peer(reply);
        QVERIFY(peer.listen());
        HttpClient client;
        EventLog log(&client);
        client.fetch(peer.url("/page.html"));
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
        QVERIFY2(QRegularExpression(trace).match(log.trace()).hasMatch(), qPrintable(log.trace()));
        QCOMPARE(log.body, body);
        QCOMPARE(log.totalAtBegin, totalAtBegin);
        QCOMPARE(client.connectionState(), "Disconnected");
    }

    void proxyDown_data()
    {
        QTest::addColumn<QString>("proxyHost");
        QTest::newRow("socks5 proxy") << "127.0.0.1";
        QTest::newRow("http proxy") << "http://127.0.0.1";
    }

    void proxyDown()
    {
        QFETCH(QString, proxyHost);
        HttpClient client;
        client.setProxyMode(true);
        client.setProxyHost(proxyHost);
        client.setProxyPort(m_servers.port("REFUSED_PORT"));
        EventLog log(&client);
        client.fetch(m_servers.httpUrl("/small.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
        QCOMPARE(log.trace(), "4 E1007");
        QCOMPARE(client.connectionState(), "Disconnected");
    }

    // Clients over one manager each keep their own proxy, whichever starts first: the
    // manager holds only the proxy set last. The dead proxy's failure must still read as a
    // proxy failure when the direct client set the manager's proxy after it.
    void sharedManagerKeepsEachClientsProxy_data()
    {
        QTest::addColumn<bool>("deadProxyFirst");
        QTest::newRow("client with the dead proxy starts first") << true;
        QTest::newRow("direct client starts first") << false;
    }

    void sharedManagerKeepsEachClientsProxy()
    {
        QFETCH(bool, deadProxyFirst);
        QNetworkAccessManager shared;
        HttpClient proxied(&shared);
        HttpClient direct(&shared);
        // An empty host turns the proxy off for the direct client.
        proxied.useProxySetting("127.0.0.1", m_servers.port("REFUSED_PORT"));
        direct.useProxySetting(QString(), 0);
        EventLog proxiedLog(&proxied);
        EventLog directLog(&direct);

        const QString url = m_servers.httpUrl("/small.txt");
        // Both orders are tried, so each client in turn is the last to set the shared manager's
        // proxy.
        if (deadProxyFirst) {
            proxied.fetch(url);
            direct.fetch(url);
        } else {
            direct.fetch(url);
            proxied.fetch(url);
        }
        QTRY_VERIFY_WITH_TIMEOUT(proxiedLog.done() && directLog.done(), 20000);

        // The dead proxy's failure still reads as 1007 even when the direct client started after
        // it.
        QCOMPARE(proxiedLog.trace(), "4 E1007");
        QVERIFY2(QRegularExpression("^1( 3)+ 5$").match(directLog.trace()).hasMatch(),
            qPrintable(directLog.trace() + " " + directLog.errorDescription));
        QCOMPARE(directLog.body, readFile(m_servers.httpRoot() + "/small.txt"));
    }

    // Every request of a redirect chain goes through its own client's proxy, although the
    // other client on the manager puts its dead proxy there just before each of them. The
    // HTTP proxy is a scripted peer serving a site only it can reach, so it also shows that
    // no hop went out directly.
    void redirectsKeepTheirProxyOnASharedManager_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::newRow("socks5 proxy") << "socks5";
        QTest::newRow("http proxy") << "http";
    }

    void redirectsKeepTheirProxyOnASharedManager()
    {
        QFETCH(QString, proxy);
        const QByteArray proxiedPage = "served by the proxy";
        ScriptedHttpPeer httpProxy({});
        QVERIFY(httpProxy.listen());
        // Three redirects, /start -> /hop1 -> /hop2 -> /hop3, then the page.
        connect(&httpProxy, &ScriptedHttpPeer::requested, &httpProxy, [&] {
            const qsizetype n = httpProxy.requestLines().size();
            const QByteArray redirect = "HTTP/1.1 302 Found\r\nLocation: /hop"
                + QByteArray::number(n) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            httpProxy.setReply(n <= 3 ? redirect : ScriptedHttpPeer::reply(proxiedPage));
        });

        QNetworkAccessManager shared;
        HttpClient client(&shared);
        HttpClient dead(&shared);
        dead.useProxySetting("127.0.0.1", m_servers.port("REFUSED_PORT"));
        QString url;
        QByteArray page;
        if (proxy == "socks5") {
            client.useProxySetting("socks5://127.0.0.1", m_servers.port("SOCKS_PORT"));
            url = m_servers.httpUrl("/redirect/3");
            page = readFile(m_servers.httpRoot() + "/small.txt");
        } else {
            // The HTTP proxy's port comes from the scripted peer's own URL.
            client.useProxySetting("http://127.0.0.1", QUrl(httpProxy.url("/")).port());
            // A .invalid host never resolves, so only the HTTP proxy can answer for it.
            url = "http://proxied.invalid/start";
            page = proxiedPage;
        }
        EventLog log(&client);
        EventLog deadLog(&dead);
        // "Connecting" comes before the first request and before each redirect's.
        int requests = 0;
        // Each time the client enters Connecting, the dead client fetches through the refused
        // proxy, just before the client's own request goes out.
        connect(&client, &HttpClient::stateChanged, &dead, [&] {
            if (client.connectionState() == "Connecting") {
                ++requests;
                dead.fetch(m_servers.httpUrl("/small.txt"));
            }
        });

        client.fetch(url);
        QTRY_VERIFY_WITH_TIMEOUT(log.done() && !dead.busy(), 20000);

        QVERIFY2(QRegularExpression("^1( 3)+ 5$").match(log.trace()).hasMatch(),
            qPrintable(log.trace() + " " + log.errorDescription));
        QCOMPARE(log.body, page);
        // Four requests: the first plus three redirects.
        QCOMPARE(requests, 4);
        const QStringList deadErrors = deadLog.steps.filter(QRegularExpression("^E"));
        QVERIFY(!deadErrors.isEmpty());
        // Every error the dead client reported is the proxy failure 1007.
        QCOMPARE(deadErrors, QStringList(deadErrors.size(), QStringLiteral("E1007")));
        if (proxy == "http") {
            // The absolute-form request lines show that each hop, redirects included, went through
            // the HTTP proxy.
            const QList<QByteArray> expected { "GET http://proxied.invalid/start HTTP/1.1",
                "GET http://proxied.invalid/hop1 HTTP/1.1",
                "GET http://proxied.invalid/hop2 HTTP/1.1",
                "GET http://proxied.invalid/hop3 HTTP/1.1" };
            QCOMPARE(httpProxy.requestLines(), expected);
        }
    }

    // A client over a shared manager may be deleted at any point of a request: the manager
    // stays (it is not the client's) with nothing of that request left on it, and serves
    // the next client.
    void deletedClientLeavesTheSharedManager_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("deleteAfter");
        QTest::newRow("deleted right after fetch()") << m_servers.httpUrl("/small.txt") << "fetch";
        QTest::newRow("deleted while the body arrives")
            << m_servers.httpUrl("/drip?size=3000&chunk=100&interval=20") << "first piece";
        QTest::newRow("deleted once idle") << m_servers.httpUrl("/small.txt") << "end";
    }

    void deletedClientLeavesTheSharedManager()
    {
        QFETCH(QString, url);
        QFETCH(QString, deleteAfter);
        // The owner frees the manager, so a client that wrongly deletes it fails the check
        // below instead of freeing it twice.
        QObject owner;
        // The QPointer turns null if the manager is deleted, which the check below catches.
        auto *shared = new QNetworkAccessManager(&owner);
        const QPointer<QNetworkAccessManager> manager(shared);
        {
            HttpClient first(shared);
            EventLog log(&first);
            first.fetch(url);
            if (deleteAfter == "first piece")
                QTRY_VERIFY_WITH_TIMEOUT(log.pieces() >= 1, 20000);
            else if (deleteAfter == "end")
                QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
            // The client is still busy in every row but the last, so in those rows it is deleted
            // mid-request.
            QCOMPARE(first.busy(), deleteAfter != "end");
        }
        // Delivers pending deferred deletes, so anything the client left to deleteLater is gone
        // before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(manager);
        // No reply of the deleted client may still hang on the manager.
        QCOMPARE(shared->findChildren<QNetworkReply *>().size(), 0);

        HttpClient next(shared);
        EventLog log(&next);
        next.fetch(m_servers.httpUrl("/small.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(log.done(), 20000);
        QVERIFY2(QRegularExpression("^1( 3)+ 5$").match(log.trace()).hasMatch(),
            qPrintable(log.trace() + " " + log.errorDescription));
        QCOMPARE(log.body, readFile(m_servers.httpRoot() + "/small.txt"));
    }

    // A default client has a manager of its own, so its requests never queue behind other
    // clients' connections. Seven slow downloads at once: over one shared manager the
    // seventh waits for one of Qt's six connections per host and hits the connect
    // time-out; seven default clients all connect at once.
    void defaultClientHasItsOwnConnections_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<int>("connectTimeouts");
        QTest::newRow("default clients") << false << 0;
        QTest::newRow("clients over one shared manager") << true << 1;
    }

    void defaultClientHasItsOwnConnections()
    {
        QFETCH(bool, shared);
        QFETCH(int, connectTimeouts);
        QNetworkAccessManager manager;
        std::vector<std::unique_ptr<HttpClient>> clients;
        std::vector<std::unique_ptr<EventLog>> logs;
        // Seven clients with a 1.5 s connect time-out, each either on its own manager or all on
        // the one shared manager.
        for (int i = 0; i < 7; ++i) {
            clients.push_back(
                shared ? std::make_unique<HttpClient>(&manager) : std::make_unique<HttpClient>());
            clients.back()->setConnectTimeout(1500ms);
            logs.push_back(std::make_unique<EventLog>(clients.back().get()));
        }
        // About 3 s each, twice the connect time-out.
        for (const auto &client : clients)
            client->fetch(m_servers.httpUrl("/drip?size=600&chunk=100&interval=600"));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(logs.begin(), logs.end(), [](const auto &log) { return log->done(); }),
            20000);

        int timeouts = 0;
        for (const auto &log : logs) {
            // A connect time-out is counted. Every other client must finish normally with all 600
            // bytes.
            if (log->trace() == "4 E1005") {
                ++timeouts;
                continue;
            }
            QVERIFY2(QRegularExpression("^1( 3)+ 5$").match(log->trace()).hasMatch(),
                qPrintable(log->trace() + " " + log->errorDescription));
            QCOMPARE(log->body.size(), 600);
        }
        // On the shared manager exactly one client, the seventh in the queue, times out; with
        // managers of their own, none do.
        QCOMPARE(timeouts, connectTimeouts);
    }

    void proxyFor_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("hostName");

        QTest::newRow("mode off") << false << "proxy.lan" << int(QNetworkProxy::NoProxy) << "";
        QTest::newRow("mode on, empty host") << true << " " << int(QNetworkProxy::NoProxy) << "";
        QTest::newRow("bare host is socks5")
            << true << "proxy.lan" << int(QNetworkProxy::Socks5Proxy) << "proxy.lan";
        QTest::newRow("socks5:// prefix")
            << true << "socks5://proxy.lan" << int(QNetworkProxy::Socks5Proxy) << "proxy.lan";
        QTest::newRow("http:// prefix selects an http proxy")
            << true << "http://proxy.lan" << int(QNetworkProxy::HttpProxy) << "proxy.lan";
        QTest::newRow("prefix in capitals, trailing slash")
            << true << "HTTP://proxy.lan/" << int(QNetworkProxy::HttpProxy) << "proxy.lan";
    }

    void proxyFor()
    {
        QFETCH(bool, on);
        QFETCH(QString, host);
        QFETCH(int, type);
        QFETCH(QString, hostName);
        const QNetworkProxy proxy = HttpClient::proxyFor(on, host, 3128);
        QCOMPARE(int(proxy.type()), type);
        // Host name and port are checked only for a real proxy, and the port 3128 must pass
        // through unchanged.
        if (type != QNetworkProxy::NoProxy) {
            QCOMPARE(proxy.hostName(), hostName);
            QCOMPARE(proxy.port(), 3128);
        }
    }

    void useProxySetting_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("on");
        QTest::newRow("no proxy host: off") << "" << false;
        QTest::newRow("proxy host: on at host and port") << "proxy.lan" << true;
    }

    void useProxySetting()
    {
        QFETCH(QString, host);
        HttpClient client;
        client.setProxyMode(host.isEmpty()); // the opposite, so the change shows
        client.useProxySetting(host, 3128);
        // QTEST compares with the row's "on" column: an empty host turns the mode off, and any
        // host turns it on with host and port kept.
        QTEST(client.proxyMode(), "on");
        if (client.proxyMode()) {
            QCOMPARE(client.proxyHost(), host);
            QCOMPARE(client.proxyPort(), 3128);
        }
    }

    void redirectAllowed_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http to http") << "http://a/x"
                                      << "http://b/y" << true;
        QTest::newRow("http to https") << "http://a/x"
                                       << "https://a/x" << true;
        QTest::newRow("https to https") << "https://a/x"
                                        << "https://b/y" << true;
        // A downgrade from https to http, a non-HTTP scheme and a target without a host are
        // refused; every other row is allowed.
        QTest::newRow("https to http") << "https://a/x"
                                       << "http://a/x" << false;
        QTest::newRow("to ftp") << "http://a/x"
                                << "ftp://a/x" << false;
        QTest::newRow("to a host-less address") << "http://a/x"
                                                << "http:///y" << false;
    }

    void redirectAllowed()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(HttpClient::redirectAllowed(QUrl(from), QUrl(to)), allowed);
    }
};

// Runs without a GUI, since only the network and the event loop are used.
QTEST_GUILESS_MAIN(tst_HttpClient)
#include "tst_httpclient.moc"
