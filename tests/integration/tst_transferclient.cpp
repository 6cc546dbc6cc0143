#include "ScriptedHttpPeer.h"
#include "TestServers.h"
#include "WarningLog.h"
#include "components/TransferClient.h"
#include "components/waitWhile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

using States = QList<int>;

const States GoodFetch { TransferClient::Connecting, TransferClient::Connected,
    TransferClient::Requesting, TransferClient::ReceivingResponse,
    TransferClient::ResponseCompleted, TransferClient::Disconnected };

// Plays the program's page reader: opens an address, waits while the client executes and
// neither its done flag (set on Disconnected) nor the cancel flag is set, then reads
// chunks until one comes back empty. The cancel flag doubles as the test's bound, so a
// client that never ends fails the test instead of hanging it. Every state is recorded with
// what the client said at that moment.
class PageReader final : public QObject
{
public:
    explicit PageReader(TransferClient *client)
        : m_client(client)
    {
        connect(client, &TransferClient::stateChanged, this, [this](int state) {
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            states.append(state);
            executingAt.append(m_client->stillExecuting());
            if (state == TransferClient::Disconnected)
                done = true;
            if (onState)
                onState(state);
            --depth;
        });
    }

    // False when the bound ran out before the client finished.
    bool fetch(const QString &address, std::chrono::milliseconds bound = 20s)
    {
        states.clear();
        executingAt.clear();
        done = false;
        m_client->setProtocol(TransferClient::Protocol::Http);
        m_client->openUrl(address);
        return waitForEnd(bound);
    }

    bool waitForEnd(std::chrono::milliseconds bound = 20s)
    {
        bool cancel = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&cancel] { cancel = true; });
        guard.start(bound);
        return waitWhile([this] { return m_client->stillExecuting() && !done; }, &cancel);
    }

    // The whole document as the program reads it; the chunk sizes go to *sizes.
    QByteArray readAll(int maxChars = 1024, QList<qsizetype> *sizes = nullptr)
    {
        QByteArray bytes;
        for (int guard = 0; guard < 1000000; ++guard) {
            const QString chunk = m_client->getChunk(maxChars);
            if (chunk.isEmpty())
                return bytes;
            if (sizes)
                sizes->append(chunk.size());
            bytes += chunk.toLatin1();
        }
        return bytes;
    }

    // True when the client had stopped executing at every end state it raised, and was
    // executing at every other.
    bool executingMatchesStates() const
    {
        for (qsizetype i = 0; i < states.size(); ++i) {
            const bool end = states[i] == TransferClient::Disconnected
                || states[i] == TransferClient::Error
                || states[i] == TransferClient::ResponseCompleted;
            if (executingAt[i] == end)
                return false;
        }
        return true;
    }

    States states;
    QList<bool> executingAt;
    bool done = false;
    int depth = 0;
    int maxDepth = 0;
    std::function<void(int)> onState;

private:
    TransferClient *m_client;
};

QString describe(const States &states)
{
    QStringList numbers;
    for (int state : states)
        numbers.append(QString::number(state));
    return numbers.join(' ');
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes /drip sends: A..Z over and over.
QByteArray dripBody(int size)
{
    QByteArray body;
    for (int i = 0; i < size; ++i)
        body.append(char('A' + i % 26));
    return body;
}

QByteArray noLengthReply(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + body;
}

// Sets environment variables for one scope and puts the old values back.
class EnvironmentScope
{
public:
    ~EnvironmentScope()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key(), *it.value());
            else
                qunsetenv(it.key());
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    void remember(const char *name)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name,
                qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace

class tst_TransferClient final : public QObject
{
    Q_OBJECT

private:
    TestServers m_servers;
    // The servers are local: a proxy named by the environment that runs the tests must not
    // come between (the proxy test sets its own).
    EnvironmentScope m_noProxy;

private Q_SLOTS:
    void initTestCase()
    {
        m_servers = TestServers::fromEnvironment({ "HTTP_PORT", "HTTP_ROOT", "HTTPS_PORT",
            "SILENT_PORT", "BLACKHOLE_PORT", "REFUSED_PORT" });
        QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
        for (const char *name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" })
            m_noProxy.unset(name);
    }

    void defaults()
    {
        TransferClient client;
        QCOMPARE(client.protocol(), TransferClient::Protocol::Default);
        client.setProtocol(TransferClient::Protocol::Http);
        QCOMPARE(client.protocol(), TransferClient::Protocol::Http);
        QCOMPARE(client.connectTimeout(), 30s);
        QCOMPARE(client.silenceTimeout(), 60s);
        QCOMPARE(client.maxDocumentSize(), qint64(32 * 1024 * 1024));
        QVERIFY(!client.stillExecuting());
        QCOMPARE(client.getChunk(), QString());
        QCOMPARE(client.errorNumber(), 0);
        QCOMPARE(client.errorText(), QString());
        client.setConnectTimeout(0ms);
        client.setSilenceTimeout(-5ms);
        QCOMPARE(client.connectTimeout(), 1ms);
        QCOMPARE(client.silenceTimeout(), 1ms);
    }

    void wholeDocument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QList<qsizetype>>("chunkSizes");

        QTest::newRow("every byte value, 1024-char chunks")
            << "/allbytes.bin"
            << "allbytes.bin" << 1024 << QList<qsizetype> { 1024 };
        QTest::newRow("every byte value, 300-char chunks")
            << "/allbytes.bin"
            << "allbytes.bin" << 300 << QList<qsizetype> { 300, 300, 300, 124 };
        QTest::newRow("large page in default chunks")
            << "/drip?size=5000&chunk=5000&interval=0" << QString() << 1024
            << QList<qsizetype> { 1024, 1024, 1024, 1024, 904 };
        QTest::newRow("redirect chain of 3") << "/redirect/3"
                                             << "small.txt" << 1024 << QList<qsizetype>();
        QTest::newRow("10 redirects, the most followed")
            << "/redirect/10"
            << "small.txt" << 1024 << QList<qsizetype>();
    }

    // Two rounds on one client: the second goes over the connection the first left open,
    // where the socket never connects again, and must report the same states.
    void wholeDocument()
    {
        QFETCH(QString, path);
        QFETCH(QString, file);
        QFETCH(int, maxChars);
        QFETCH(QList<qsizetype>, chunkSizes);
        const QByteArray expected
            = file.isEmpty() ? dripBody(5000) : readFile(m_servers.httpRoot() + "/" + file);
        QVERIFY(!expected.isEmpty());

        TransferClient client;
        PageReader reader(&client);
        for (int round = 0; round < 2; ++round) {
            QVERIFY(reader.fetch(m_servers.httpUrl(path)));
            QVERIFY2(reader.states == GoodFetch,
                qPrintable(describe(reader.states) + " " + client.errorText()));
            QVERIFY(reader.executingMatchesStates());
            QCOMPARE(client.errorNumber(), 0);
            QCOMPARE(client.errorText(), QString());

            QList<qsizetype> sizes;
            QCOMPARE(reader.readAll(maxChars, &sizes), expected);
            if (!chunkSizes.isEmpty())
                QCOMPARE(sizes, chunkSizes);
            QCOMPARE(client.getChunk(maxChars), QString()); // stays empty
        }
    }

    // Qt 6.4 sometimes hands the final reply of a redirect the headers of the redirect
    // reply as well (a Content-Length of "0, 101"). It comes and goes with timing (up to one
    // fetch in twenty here), so a hundred in a row usually catch a page that would be cut
    // short or refused for it.
    void redirectedPagesAreNeverMisjudgedByTheirHeaders()
    {
        const QByteArray expected = readFile(m_servers.httpRoot() + "/small.txt");
        TransferClient client;
        client.setMaxDocumentSize(expected.size());
        PageReader reader(&client);
        for (int i = 0; i < 100; ++i) {
            QVERIFY(reader.fetch(m_servers.httpUrl("/redirect/1")));
            QVERIFY2(reader.states == GoodFetch,
                qPrintable(QString("fetch %1: %2 %3")
                               .arg(i)
                               .arg(describe(reader.states), client.errorText())));
            QCOMPARE(reader.readAll(), expected);
        }
    }

    void getChunkKeepsEveryByteAsOneCharacter()
    {
        TransferClient client;
        PageReader reader(&client);
        QVERIFY(reader.fetch(m_servers.httpUrl("/allbytes.bin")));
        QCOMPARE(client.getChunk(0), QString()); // nothing asked, nothing taken
        const QString first = client.getChunk(256);
        QCOMPARE(first.size(), 256);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(first.at(i).unicode(), ushort(i));
        QCOMPARE(client.getChunk(2000).size(), 768);
        QCOMPARE(client.getChunk(), QString());
    }

    // The program reads the document only once the client is done; nothing of it shows
    // before, so a reader never sees half a page.
    void dripArrivesWholeOnlyAtTheEnd()
    {
        TransferClient client;
        PageReader reader(&client);
        client.openUrl(m_servers.httpUrl("/drip?size=2000&chunk=100&interval=20"));
        int looksWhileReceiving = 0;
        bool leaked = false;
        bool cancel = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&cancel] { cancel = true; });
        guard.start(20s);
        QVERIFY(waitWhile(
            [&] {
                if (!client.stillExecuting())
                    return false;
                if (reader.states.contains(TransferClient::ReceivingResponse))
                    ++looksWhileReceiving;
                leaked = leaked || !client.getChunk().isEmpty();
                return true;
            },
            &cancel));
        QVERIFY(!leaked);
        QVERIFY2(looksWhileReceiving > 5, qPrintable(QString::number(looksWhileReceiving)));
        QCOMPARE(reader.states, GoodFetch);
        QCOMPARE(reader.readAll(), dripBody(2000));
    }

    void failure_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("connectMs");
        QTest::addColumn<int>("silenceMs");
        QTest::addColumn<States>("states");
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<QString>("textStart");

        using T = TransferClient;
        const States refused { T::Connecting, T::Error, T::Disconnected };
        const States sent { T::Connecting, T::Connected, T::Requesting, T::Error, T::Disconnected };
        const States answered { T::Connecting, T::Connected, T::Requesting, T::ReceivingResponse,
            T::Error, T::Disconnected };
        const int normal = 30000;

        QTest::newRow("404 page") << m_servers.httpUrl("/missing.html") << normal << normal
                                  << answered << int(T::HttpStatus) << "HTTP 404 Object Not Found";
        QTest::newRow("500 page") << m_servers.httpUrl("/status/500") << normal << normal
                                  << answered << int(T::HttpStatus) << "HTTP 500";
        QTest::newRow("refused port") << m_servers.url("REFUSED_PORT", "/") << normal << normal
                                      << refused << int(T::ConnectFailed) << QString();
        QTest::newRow("connect never completes")
            << m_servers.url("BLACKHOLE_PORT", "/") << 300 << normal << refused
            << int(T::ConnectTimeout) << "No connection within 0.3 s";
        QTest::newRow("connect never completes, silence time-out the shorter")
            << m_servers.url("BLACKHOLE_PORT", "/") << normal << 300 << refused
            << int(T::ConnectTimeout) << "No connection within 0.3 s";
        QTest::newRow("silent server") << m_servers.url("SILENT_PORT", "/") << normal << 300 << sent
                                       << int(T::SilenceTimeout) << "No data for 0.3 s";
        QTest::newRow("page stalls after its first piece")
            << m_servers.httpUrl("/drip?size=1000&chunk=100&interval=600000") << normal << 300
            << answered << int(T::SilenceTimeout) << "No data for 0.3 s";
        QTest::newRow("self-signed certificate")
            << m_servers.url("HTTPS_PORT", "/small.txt", "https") << normal << normal << refused
            << int(T::TlsFailure) << QString();
        QTest::newRow("11 redirects") << m_servers.httpUrl("/redirect/11") << normal << normal
                                      << sent << int(T::RedirectRefused) << QString();
        QTest::newRow("redirect loop") << m_servers.httpUrl("/loop") << normal << normal << sent
                                       << int(T::RedirectRefused) << QString();
    }

    // Each failing fetch follows a good one that was never read: a failure must not leave
    // the old page (or its own error page) to be read as links.
    void failure()
    {
        QFETCH(QString, url);
        QFETCH(int, connectMs);
        QFETCH(int, silenceMs);
        QFETCH(States, states);
        QFETCH(int, errorNumber);
        QFETCH(QString, textStart);

        TransferClient client;
        PageReader reader(&client);
        QVERIFY(reader.fetch(m_servers.httpUrl("/small.txt")));
        QCOMPARE(reader.states, GoodFetch);

        client.setConnectTimeout(std::chrono::milliseconds(connectMs));
        client.setSilenceTimeout(std::chrono::milliseconds(silenceMs));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(reader.fetch(url));
        QCOMPARE(reader.states, states);
        QVERIFY(reader.executingMatchesStates());
        QCOMPARE(client.errorNumber(), errorNumber);
        QVERIFY(!client.errorText().isEmpty());
        QVERIFY(!client.stillExecuting());
        QCOMPARE(client.getChunk(), QString());
        // The short time-outs ended it, not the test's bound.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(client.errorText().startsWith(textStart), qPrintable(client.errorText()));
    }

    void badAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("ftp scheme") << "ftp://127.0.0.1/file";
        QTest::newRow("no scheme") << "garbage";
        QTest::newRow("scheme without host") << "http://";
        QTest::newRow("file address") << "file:///etc/hostname";
    }

    // Ends at once: both states come before openUrl returns, so no wait is needed.
    void badAddress()
    {
        QFETCH(QString, address);
        TransferClient client;
        PageReader reader(&client);
        QVERIFY(reader.fetch(m_servers.httpUrl("/small.txt")));
        reader.states.clear();
        reader.executingAt.clear();

        client.openUrl(address);
        QCOMPARE(reader.states, (States { TransferClient::Error, TransferClient::Disconnected }));
        QVERIFY(reader.executingMatchesStates());
        QVERIFY(!client.stillExecuting());
        QCOMPARE(client.errorNumber(), int(TransferClient::BadAddress));
        QVERIFY(client.errorText().contains(address));
        QCOMPARE(client.getChunk(), QString());
    }

    void sizeLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("peerReply");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<States>("states");
        QTest::addColumn<int>("size");

        using T = TransferClient;
        const States announced { T::Connecting, T::Connected, T::Requesting, T::Error,
            T::Disconnected };
        const States received { T::Connecting, T::Connected, T::Requesting, T::ReceivingResponse,
            T::Error, T::Disconnected };
        QTest::newRow("50 MiB announced, 64 KiB allowed")
            << "/large.bin" << QByteArray() << qint64(64 * 1024) << announced << -1;
        QTest::newRow("exactly the limit")
            << "/allbytes.bin" << QByteArray() << qint64(1024) << GoodFetch << 1024;
        QTest::newRow("one byte over, announced")
            << "/allbytes.bin" << QByteArray() << qint64(1023) << announced << -1;
        QTest::newRow("no length given, over the limit as it arrives")
            << "/page.html" << noLengthReply(QByteArray(5000, 'x')) << qint64(1000) << received
            << -1;
        QTest::newRow("no length given, within the limit")
            << "/page.html" << noLengthReply(QByteArray(1000, 'x')) << qint64(1000) << GoodFetch
            << 1000;
    }

    void sizeLimit()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, peerReply);
        QFETCH(qint64, limit);
        QFETCH(States, states);
        QFETCH(int, size);

        ScriptedHttpPeer peer(peerReply);
        QVERIFY(peer.listen());
        TransferClient client;
        client.setMaxDocumentSize(limit);
        PageReader reader(&client);
        QVERIFY(reader.fetch(peerReply.isEmpty() ? m_servers.httpUrl(path) : peer.url(path)));
        QCOMPARE(reader.states, states);
        const QByteArray document = reader.readAll();
        if (size < 0) {
            QCOMPARE(client.errorNumber(), int(TransferClient::TooLarge));
            QVERIFY(!client.errorText().isEmpty());
            QVERIFY(document.isEmpty());
        } else {
            QCOMPARE(client.errorNumber(), 0);
            QCOMPARE(document.size(), size);
        }
    }

    void scriptedReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<States>("states");
        QTest::addColumn<QByteArray>("document");

        using T = TransferClient;
        QTest::newRow("connection dropped before Content-Length is reached")
            << "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(300, 'a')
            << States { T::Connecting, T::Connected, T::Requesting, T::ReceivingResponse, T::Error,
                   T::Disconnected }
            << QByteArray();
        QTest::newRow("connection closed before any reply")
            << QByteArray()
            << States { T::Connecting, T::Connected, T::Requesting, T::Error, T::Disconnected }
            << QByteArray();
        QTest::newRow("no Content-Length, the page ends at the close") << noLengthReply(
            "<a href=\"x\">x</a>") << GoodFetch << QByteArray("<a href=\"x\">x</a>");
    }

    void scriptedReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(States, states);
        QFETCH(QByteArray, document);

        ScriptedHttpPeer peer(reply);
        QVERIFY(peer.listen());
        TransferClient client;
        PageReader reader(&client);
        QVERIFY(reader.fetch(peer.url("/page.html")));
        QCOMPARE(reader.states, states);
        QCOMPARE(client.errorNumber() != 0, states.contains(TransferClient::Error));
        QCOMPARE(reader.readAll(), document);
    }

    void cancel_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QString>("referenceEnd");

        QTest::newRow("while a drip-fed page arrives")
            << m_servers.httpUrl("/drip?size=3000&chunk=100&interval=20")
            << int(TransferClient::ReceivingResponse) << "completed";
        QTest::newRow("while connecting")
            << m_servers.url("BLACKHOLE_PORT", "/") << int(TransferClient::Connecting) << "error";
    }

    void cancel()
    {
        QFETCH(QString, url);
        QFETCH(int, cancelAt);
        QFETCH(QString, referenceEnd);

        TransferClient client;
        client.setConnectTimeout(300ms);
        PageReader reader(&client);
        client.openUrl(url);
        QTRY_VERIFY_WITH_TIMEOUT(reader.states.contains(cancelAt), 20000);
        client.cancel();
        QVERIFY(!client.stillExecuting());
        QCOMPARE(client.getChunk(), QString());
        QCOMPARE(client.errorNumber(), 0);
        const States atCancel = reader.states;

        // The same request on a second client runs to its end (the whole drip, or the
        // connect time-out); the cancelled client must stay quiet all that time.
        TransferClient reference;
        reference.setConnectTimeout(300ms);
        PageReader referenceReader(&reference);
        QVERIFY(referenceReader.fetch(url));
        QCOMPARE(referenceReader.states.contains(TransferClient::ResponseCompleted),
            referenceEnd == "completed");
        QCOMPARE(reader.states, atCancel);
        QCOMPARE(client.getChunk(), QString());

        client.cancel(); // idle: nothing to end, nothing reported
        QCOMPARE(reader.states, atCancel);

        // And it fetches the next page as usual.
        QVERIFY(reader.fetch(m_servers.httpUrl("/allbytes.bin")));
        QCOMPARE(reader.states, GoodFetch);
        QCOMPARE(reader.readAll(), readFile(m_servers.httpRoot() + "/allbytes.bin"));
    }

    // A page stopped while Qt's network thread still has news of it on the way (its error
    // status, its end) is ended once: Qt hears of no second end (it would warn
    // "QNetworkReplyImplPrivate::error: Internal problem, this method must only be called
    // once"). The next page of the same client comes after all the network thread still
    // had to say of the stopped one, so its end is the moment to look.
    void stoppedRequestEndsOnce_data()
    {
        QTest::addColumn<bool>("byOpenUrl"); // else by cancel()
        QTest::newRow("cancelled") << false;
        QTest::newRow("replaced by the next page") << true;
    }

    void stoppedRequestEndsOnce()
    {
        QFETCH(bool, byOpenUrl);

        const WarningLog warnings;
        const QString next = m_servers.httpUrl("/allbytes.bin");
        TransferClient client;
        PageReader reader(&client);
        bool stopped = false;
        reader.onState = [&](int state) {
            if (state != TransferClient::ReceivingResponse || stopped)
                return;
            stopped = true;
            if (byOpenUrl)
                client.openUrl(next);
            else
                client.cancel();
        };
        client.openUrl(m_servers.httpUrl("/status/404"));
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 20000);
        if (byOpenUrl)
            QVERIFY(reader.waitForEnd());
        else
            QVERIFY(reader.fetch(next));
        QCOMPARE(reader.states.mid(reader.states.indexOf(TransferClient::ResponseCompleted)),
            (States { TransferClient::ResponseCompleted, TransferClient::Disconnected }));
        QCOMPARE(reader.states.count(TransferClient::Error), 0);
        QCOMPARE(reader.readAll(), readFile(m_servers.httpRoot() + "/allbytes.bin"));
        QCOMPARE(warnings.warnings(), QStringList());
    }

    void openUrlWhileRunningAbandonsTheOldRequest()
    {
        TransferClient client;
        PageReader reader(&client);
        client.openUrl(m_servers.httpUrl("/drip?size=3000&chunk=100&interval=20"));
        QTRY_VERIFY_WITH_TIMEOUT(reader.states.contains(TransferClient::ReceivingResponse), 20000);
        QVERIFY(reader.fetch(m_servers.httpUrl("/allbytes.bin")));
        QCOMPARE(reader.states, GoodFetch);
        QCOMPARE(reader.readAll(), readFile(m_servers.httpRoot() + "/allbytes.bin"));

        // Nothing of the drip arrives later either.
        TransferClient reference;
        PageReader referenceReader(&reference);
        QVERIFY(referenceReader.fetch(m_servers.httpUrl("/drip?size=3000&chunk=100&interval=20")));
        QCOMPARE(reader.states, GoodFetch);
        QCOMPARE(client.getChunk(), QString());
    }

    // A receiver that runs the event loop gets no state inside its own; the states of the
    // meantime follow in order once it returns.
    void statesNeverNest()
    {
        TransferClient client;
        PageReader reader(&client);
        bool waited = false;
        reader.onState = [&](int state) {
            if (state == TransferClient::ReceivingResponse) {
                waitWhile([&] { return client.stillExecuting(); }, nullptr);
                waited = true;
            }
        };
        QVERIFY(reader.fetch(m_servers.httpUrl("/drip?size=1000&chunk=100&interval=10")));
        QVERIFY(waited);
        QCOMPARE(reader.states, GoodFetch);
        QCOMPARE(reader.maxDepth, 1);
        QCOMPARE(reader.readAll(), dripBody(1000));
    }

    // A receiver that starts the next page from the end of the last one gets the new page's
    // states only, never the rest of the old one's.
    void openUrlFromAReceiver()
    {
        TransferClient client;
        PageReader reader(&client);
        int starts = 0;
        reader.onState = [&](int state) {
            if (state == TransferClient::ResponseCompleted && starts++ == 0)
                client.openUrl(m_servers.httpUrl("/allbytes.bin"));
        };
        client.openUrl(m_servers.httpUrl("/small.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(reader.states.count(TransferClient::Disconnected), 1, 20000);
        const States bothPages = States(GoodFetch.begin(), GoodFetch.end() - 1) + GoodFetch;
        QCOMPARE(reader.states, bothPages);
        QCOMPARE(reader.maxDepth, 1);
        QCOMPARE(reader.readAll(), readFile(m_servers.httpRoot() + "/allbytes.bin"));
    }

    void platformProxy_data()
    {
        QTest::addColumn<bool>("exempt");
        QTest::newRow("proxy that refuses") << false;
        QTest::newRow("proxy that refuses, server named in no_proxy") << true;
    }

    // The client asks the platform for its proxy on every request. (Qt's process-wide proxy
    // choice never proxies loopback addresses, so only the client's own factory can send
    // these requests to the proxy.)
    void platformProxy()
    {
        QFETCH(bool, exempt);
        EnvironmentScope environment;
        environment.set(
            "http_proxy", "http://127.0.0.1:" + QByteArray::number(m_servers.port("REFUSED_PORT")));
        if (exempt)
            environment.set("no_proxy", "127.0.0.1");

        TransferClient client;
        PageReader reader(&client);
        QVERIFY(reader.fetch(m_servers.httpUrl("/small.txt")));
        if (exempt) {
            QCOMPARE(reader.states, GoodFetch);
            QCOMPARE(reader.readAll(), readFile(m_servers.httpRoot() + "/small.txt"));
        } else {
            QCOMPARE(reader.states,
                (States { TransferClient::Connecting, TransferClient::Error,
                    TransferClient::Disconnected }));
            QCOMPARE(client.errorNumber(), int(TransferClient::ConnectFailed));
            QCOMPARE(reader.readAll(), QByteArray());
        }
    }
};

QTEST_GUILESS_MAIN(tst_TransferClient)
#include "tst_transferclient.moc"
