// The news client against a real INN 2.7 (plain, with AUTHINFO, over TLS, through a
// SOCKS5 proxy), and against a scripted peer for the faults and the volumes a real server
// does not produce on demand.
#include "ScriptedNntpPeer.h"
#include "TestServers.h"
#include "components/NntpClient.h"
#include "components/waitWhile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// One posted article, as scripts/nntp-test-server.py lists it in articles.tsv.
struct Posted
{
    QString group;
    // The article's number within its group; it stays 0 in the empty Posted that posted() returns
    // when no subject matches, which is why articles() checks it is above 0.
    qint64 number = 0;
    QString messageId;
    QString subject;
};

// Gives an empty array when the file cannot be opened, so a missing file only shows up as a failed
// comparison; articles() checks that the original it reads is not empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records every event of a client; answers a login request with `user` / `password`.
class Recorder : public QObject
{
public:
    // Every handler adds one to `events`, so closeDuringList and badCalls can prove that no event
    // at all followed a close or a refused call. Tests declare the client before its Recorder, so
    // the Recorder is destroyed first and `m_client` never refers to a destroyed client.
    explicit Recorder(NntpClient &client)
        : m_client(client)
    {
        connect(&client, &NntpClient::stateChanged, this, [this] {
            ++events;
            // Each change is kept as "connection/protocol", for example "Connected/Transaction",
            // so whole sequences of states can be compared as string lists.
            states.append(m_client.connectionStateText() + u'/' + m_client.protocolStateText());
        });
        connect(&client, &NntpClient::dataTransfer, this, [this](const NntpTransfer &transfer) {
            ++events;
            kinds.append(transfer.kind);
            // Overwritten by each report, so after Ended it holds the last count; tests compare it
            // with the total size of the data kept.
            bytes = transfer.bytesTransferred;
            if (transfer.kind == NntpTransfer::Data) {
                data += transfer.data;
                pieces.append(transfer.data);
                // Closing from inside the first data event is how closeDuringList checks that a
                // close in a handler stops the listing after Started and one Data.
                if (closeOnData)
                    m_client.close();
            }
            if (transfer.kind == NntpTransfer::Ended || transfer.kind == NntpTransfer::Failed) {
                ended = true;
                // OR-ed in and never cleared by reset(), so one busy report at any outcome of the
                // Recorder's life stays true until the end of the test.
                busyAtOutcome |= m_client.busy();
            }
        });
        connect(&client, &NntpClient::error, this, [this](int number, const QString &text) {
            ++events;
            errorNumber = number;
            errorText = text;
            // A BadRequest is left out because callWhileBusy provokes one while a listing is
            // running, when the client is busy by design.
            busyAtOutcome |= m_client.busy() && number != NntpClient::BadRequest;
        });
        // Direct: the parameters are references.
        connect(&client, &NntpClient::authenticationRequest, this,
            [this](QString &name, QString &secret) {
                ++events;
                ++loginRequests;
                // The values current at the moment of the request are handed over, so loginRefused
                // can change `user` and `password` between two requests and the second login uses
                // the new ones.
                name = user;
                secret = password;
            },
            Qt::DirectConnection);
        connect(&client, &NntpClient::groupSelected, this,
            [this](const QString &name, qint64 firstNumber, qint64 lastNumber, qint64 total) {
                ++events;
                group = name;
                first = firstNumber;
                last = lastNumber;
                count = total;
                // A GROUP reply raises groupSelected and no transfer events, so finish() stops on
                // this flag as well as on `ended`.
                selected = true;
                busyAtOutcome |= m_client.busy();
            });
    }

    // Forgets the outcome of the last request.
    void reset()
    {
        // Clears only what describes one request; `events`, `states`, `loginRequests`,
        // `busyAtOutcome` and the group numbers survive so tests can count across requests.
        kinds.clear();
        data.clear();
        pieces.clear();
        bytes = -1;
        ended = false;
        selected = false;
        errorNumber = 0;
        errorText.clear();
    }

    // Waits until `done` (or an error); false when `limit` passed first.
    bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = 20s)
    {
        // A timer of this call only: one that outlived it would write to a dead variable.
        bool timedOut = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&timedOut] { timedOut = true; });
        timer.start(limit);
        // The loop also stops on any error, yet the method still returns true then; callers check
        // `errorNumber` themselves. A nonzero `errorNumber` left from before ends the wait at
        // once, which is why callWhileBusy sets it back to 0 before calling finish().
        waitWhile([&] { return !done() && errorNumber == 0 && !timedOut; }, nullptr);
        return !timedOut;
    }
    bool connectTo(const QString &host)
    {
        m_client.connectToHost(host);
        // Ready means the protocol has reached Transaction and no command is still outstanding;
        // the scripted tests show that the client sends MODE READER during this wait.
        return waitFor([this] { return m_client.protocolState() == NntpClient::Transaction
                                    && !m_client.busy(); });
    }
    // A request that only raises an error also ends the wait, through the error check inside
    // waitFor().
    bool finish() { return waitFor([this] { return ended || selected; }); }

    QString user;
    QString password;
    // Read by the Data handler above; set by closeDuringList before it starts a listing.
    bool closeOnData = false;

    int events = 0;
    QStringList states;
    QList<int> kinds;
    QByteArray data;
    QList<QByteArray> pieces;
    // -1 means no transfer has reported a count since the last reset().
    qint64 bytes = -1;
    bool ended = false;
    int errorNumber = 0;
    QString errorText;
    int loginRequests = 0;
    bool selected = false;
    // The client still called itself busy while it reported an outcome: a receiver could
    // not send the next request from inside the event.
    bool busyAtOutcome = false;
    QString group;
    // The three group numbers stay -1 until a group is selected and are not cleared by reset().
    qint64 first = -1;
    qint64 last = -1;
    qint64 count = -1;

private:
    NntpClient &m_client;
};

// The lines of a text file (LF line ends).
QList<QByteArray> fileLines(const QString &path)
{
    // Splitting a file that ends in a line feed leaves an empty last element, which is dropped:
    // "a\nb\n" gives "a", "b", "" and then "a", "b".
    QList<QByteArray> lines = fileBytes(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The lines of delivered data (CR LF line ends).
QList<QByteArray> linesOf(const QByteArray &data)
{
    // "x\r\ny\r\n" splits into "x\r", "y\r", "" and ends as "x", "y"; the chop takes one byte from
    // every line, so callers rely on the data having CR LF ends, which wholeLines() checks.
    QList<QByteArray> lines = data.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(1); // the CR
    return lines;
}

// Every data event holds whole lines: it ends in CR LF.
bool wholeLines(const QList<QByteArray> &pieces)
{
    // An empty list passes, so a request that delivered no data events at all still counts as
    // whole lines.
    return std::all_of(pieces.begin(), pieces.end(),
        [](const QByteArray &piece) { return piece.endsWith("\r\n"); });
}

} // namespace

// Each slot connects a fresh NntpClient and Recorder; the real-server tests read their ports,
// credentials and the expected articles from the environment loaded once in initTestCase, while
// the scripted-peer tests need none of it.
class tst_NntpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void session_data();
    void session();
    void articles_data();
    void articles();
    void emptyGroupHasNoHeaders();
    void refusals_data();
    void refusals();
    void loginRefused_data();
    void loginRefused();
    void connectFailures_data();
    void connectFailures();
    void closeDuringList_data();
    void closeDuringList();
    void callWhileBusy();
    void badCalls_data();
    void badCalls();
    void faults_data();
    void faults();
    void xhdrRefusedFallsBackToHdr();
    void loginAskedInTheGreeting();
    void loginRetriesTheCommandOnce();
    void defaultPorts();
    void largeResponses_data();
    void largeResponses();
    void groupReply_data();
    void groupReply();

private:
    // Sets port, TLS, CA file and SOCKS proxy from the environment keys; connectFailures sets
    // these itself because it needs TLS without the CA and a proxy on another port.
    void useTransport(NntpClient &client, const QString &portKey, bool tls, bool socks) const;
    QList<Posted> postedIn(const QString &group) const;
    Posted posted(const QString &subject) const;
    QByteArray originalBody(const Posted &article) const;

    // Ports and paths taken from environment variables; every real-server test depends on them.
    TestServers m_servers;
    // The rows of articles.tsv, filled once by initTestCase and only read afterwards.
    QList<Posted> m_posted;
};

void tst_NntpClient::initTestCase()
{
    // Any missing variable makes isValid() false, and the QVERIFY2 below then fails the whole test
    // case with the reason.
    m_servers = TestServers::fromEnvironment({"NNTP_PORT", "NNTP_AUTH_PORT", "NNTP_TLS_PORT",
        "NNTP_TLS_CA", "NNTP_USER", "NNTP_PASSWORD", "NNTP_ORIGINALS", "SOCKS_PORT",
        "REFUSED_PORT"});
    QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
    const QList<QByteArray> rows = fileLines(m_servers.value("NNTP_ORIGINALS") + u"/articles.tsv"_qs);
    // The real-server tests expect more than 100 posted articles; a short file stops them here.
    QVERIFY(rows.size() > 100);
    // The first row is a header and is skipped. Each further row must have exactly four
    // tab-separated fields: group, number, Message-ID and subject.
    for (const QByteArray &row : rows.mid(1)) {
        const QList<QByteArray> fields = row.split('\t');
        QCOMPARE(fields.size(), 4);
        // A number field that is not decimal becomes 0 through toLongLong().
        m_posted.append({QString::fromUtf8(fields[0]), fields[1].toLongLong(),
            QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3])});
    }
}

void tst_NntpClient::useTransport(NntpClient &client, const QString &portKey, bool tls, bool socks) const
{
    // m_servers.port() maps the key to its port; the CA file is set only for TLS, and the proxy
    // points at the local SOCKS5 server.
    client.setPort(m_servers.port(portKey));
    client.setUseTls(tls);
    if (tls)
        client.setCaFile(m_servers.value("NNTP_TLS_CA"));
    if (socks) {
        client.Proxy().Mode = true;
        client.Proxy().Host = u"127.0.0.1"_qs;
        client.Proxy().Port = m_servers.port("SOCKS_PORT");
    }
}

QList<Posted> tst_NntpClient::postedIn(const QString &group) const
{
    QList<Posted> result;
    // Keeps the order of articles.tsv; session() takes the last entry's number as the group's
    // highest, which holds as long as the file lists each group in number order.
    for (const Posted &article : m_posted) {
        if (article.group == group)
            result.append(article);
    }
    return result;
}

Posted tst_NntpClient::posted(const QString &subject) const
{
    // Gives the first article with that subject, or a default Posted with number 0.
    for (const Posted &article : m_posted) {
        if (article.subject == subject)
            return article;
    }
    return {};
}

QByteArray tst_NntpClient::originalBody(const Posted &article) const
{
    // Builds NNTP_ORIGINALS/articles/<group>/<number>; the first arg() fills %1 and %2, the second
    // then fills %3, the lowest marker left.
    return fileBytes(u"%1/articles/%2/%3"_qs.arg(m_servers.value("NNTP_ORIGINALS"), article.group)
                         .arg(article.number));
}

// A whole session the way the program runs it, over each way of reaching the server.
void tst_NntpClient::session_data()
{
    QTest::addColumn<QString>("portKey");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("socks");
    QTest::addColumn<bool>("login");

    // Plain, SOCKS5, TLS and TLS through SOCKS5 use servers that need no login; only the last row
    // uses the listener that asks for one.
    QTest::newRow("plain") << "NNTP_PORT" << false << false << false;
    QTest::newRow("through SOCKS5") << "NNTP_PORT" << false << true << false;
    QTest::newRow("TLS") << "NNTP_TLS_PORT" << true << false << false;
    QTest::newRow("TLS through SOCKS5") << "NNTP_TLS_PORT" << true << true << false;
    QTest::newRow("login when asked") << "NNTP_AUTH_PORT" << false << false << true;
}

void tst_NntpClient::session()
{
    QFETCH(QString, portKey);
    QFETCH(bool, tls);
    QFETCH(bool, socks);
    QFETCH(bool, login);

    NntpClient client;
    // Credentials are always supplied, but only the AUTHINFO listener asks for them; loginRequests
    // shows whether it did.
    useTransport(client, portKey, tls, socks);
    Recorder recorder(client);
    recorder.user = m_servers.value("NNTP_USER");
    recorder.password = m_servers.value("NNTP_PASSWORD");

    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    QCOMPARE(recorder.errorNumber, 0);
    QCOMPARE(client.connectionStateText(), u"Connected"_qs);
    QCOMPARE(client.protocolStateText(), u"Transaction"_qs);
    QVERIFY2(client.lastReply().startsWith(u"200 "), qPrintable(client.lastReply()));
    // The first change after connectToHost is name resolution, still in the Base protocol state.
    QCOMPARE(recorder.states.first(), u"Resolving/Base"_qs);
    // Once connected, the protocol goes from Base through Authorization to Transaction, and these
    // are the last three states recorded.
    QCOMPARE(recorder.states.mid(recorder.states.size() - 3),
        QStringList({u"Connected/Base"_qs, u"Connected/Authorization"_qs,
            u"Connected/Transaction"_qs}));
    // INN lets anyone in; the auth listener asks at the first real command.
    QCOMPARE(recorder.loginRequests, 0);

    // LIST: the reply line, then every group the script made (and INN's own).
    recorder.reset();
    client.listGroups();
    // The client reports busy as soon as the request is issued, before the event loop runs.
    QVERIFY(client.busy());
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    QVERIFY(!client.busy());
    QCOMPARE(recorder.kinds.first(), int(NntpTransfer::Started));
    QCOMPARE(recorder.kinds.last(), int(NntpTransfer::Ended));
    // Everything between Started and Ended is Data; no other kind is reported in between.
    QCOMPARE(recorder.kinds.count(NntpTransfer::Data), recorder.kinds.size() - 2);
    QVERIFY(wholeLines(recorder.pieces));
    QCOMPARE(recorder.bytes, qint64(recorder.data.size()));
    QList<QByteArray> lines = linesOf(recorder.data);
    // LIST data keeps the server's reply line as its first line, so only lines after it hold group
    // names, whose first word is the name.
    QCOMPARE(lines.first(), QByteArray("215 Newsgroups in form \"group high low status\""));
    QSet<QByteArray> names;
    for (const QByteArray &line : lines.mid(1))
        names.insert(line.split(' ').first());
    const QList<QByteArray> expected = fileLines(m_servers.value("NNTP_ORIGINALS") + u"/groups.txt"_qs);
    // The set compares names; the size check below also catches a name delivered twice.
    QCOMPARE(names, QSet<QByteArray>(expected.begin(), expected.end()));
    QCOMPARE(lines.size() - 1, expected.size());
    // On the auth listener LIST triggers the one login, and the count stays at 1 through the later
    // requests.
    QCOMPARE(recorder.loginRequests, login ? 1 : 0);

    // GROUP: the range the script posted.
    const QString main = u"alt.binaries.sounds.mp3.test"_qs;
    const QList<Posted> articles = postedIn(main);
    QVERIFY(articles.size() > 100);
    recorder.reset();
    client.selectGroup(main);
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    QVERIFY(!client.busy());
    QCOMPARE(recorder.group, main);
    QCOMPARE(recorder.first, qint64(1));
    QCOMPARE(recorder.last, articles.last().number);
    QCOMPARE(recorder.count, qint64(articles.size()));
    // %1 fills both count and last, so this expects articles numbered 1 to N with no gaps: 144
    // articles give "211 144 1 144 alt.binaries.sounds.mp3.test".
    QCOMPARE(client.lastReply(), u"211 %1 1 %1 %2"_qs.arg(articles.size()).arg(main));

    // XHDR Subject over the whole range: every posted subject, in order.
    recorder.reset();
    // The range bounds go in as decimal strings; the articles run from 1 to their count.
    client.fetchHeaderRange(u"Subject"_qs, u"1"_qs, QString::number(articles.size()));
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    QVERIFY(wholeLines(recorder.pieces));
    QStringList got;
    // Unlike LIST, the header data holds no reply line, only "number subject" lines, compared here
    // in order with articles.tsv.
    for (const QByteArray &line : linesOf(recorder.data))
        got.append(QString::fromUtf8(line));
    QStringList want;
    for (const Posted &article : articles)
        want.append(u"%1 %2"_qs.arg(article.number).arg(article.subject));
    QCOMPARE(got, want);
    QVERIFY(client.lastReply().startsWith(u"221 "));

    // ARTICLE: head and the body exactly as posted, dot-stuffed lines included.
    const Posted dots = posted(u"Dots - \"notes.txt\" (1/1)"_qs);
    recorder.reset();
    client.fetchArticle(dots.number);
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    // The first blank line splits head from body: left(bodyStart + 2) keeps the head's final CR LF
    // so the whole Message-ID line can be matched, and mid(bodyStart + 4) starts at the first body
    // byte.
    const qsizetype bodyStart = recorder.data.indexOf("\r\n\r\n");
    QVERIFY(bodyStart > 0);
    QVERIFY(recorder.data.left(bodyStart + 2).contains("\r\nMessage-ID: " + dots.messageId.toUtf8() + "\r\n"));
    // The body must equal the original file after dot-unstuffing, lines that began with a dot
    // included.
    QCOMPARE(recorder.data.mid(bodyStart + 4), originalBody(dots));
    QCOMPARE(client.lastReply(), u"220 %1 %2 article"_qs.arg(dots.number).arg(dots.messageId));
    // Still 1: after the login for LIST the session keeps its authorization.
    QCOMPARE(recorder.loginRequests, login ? 1 : 0);

    QVERIFY(!recorder.busyAtOutcome);
    // Clearing first shows that close() raises exactly two state changes: the connection drops,
    // then the protocol returns to Base.
    recorder.states.clear();
    client.close();
    QCOMPARE(recorder.states, QStringList({u"Disconnected/Transaction"_qs, u"Disconnected/Base"_qs}));
    QVERIFY(!client.busy());
}

// Articles come back byte for byte, whatever they hold.
void tst_NntpClient::articles_data()
{
    QTest::addColumn<QString>("subject");

    // Each row names a subject from articles.tsv whose article body tests one kind of content.
    QTest::newRow("lines starting with a dot") << "Dots - \"notes.txt\" (1/1)";
    QTest::newRow("uuencode, last line starts with a dot") << "REQ: Live set - \"song.mp3\" (1/1)";
    QTest::newRow("yEnc part, 8-bit bytes") << "Clip - \"clip.mp3\" yEnc (001/120)";
    QTest::newRow("Base64 MIME") << "Base64 - \"a b.mp3\" (1/1)";
    QTest::newRow("a line of 100,000 characters") << "A very long line";
}

void tst_NntpClient::articles()
{
    QFETCH(QString, subject);
    const Posted article = posted(subject);
    // A number of 0 means the subject was not found in articles.tsv.
    QVERIFY(article.number > 0);

    NntpClient client;
    useTransport(client, "NNTP_PORT", false, false);
    Recorder recorder(client);
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    // Article numbers belong to a group, so the group is selected before fetching by number.
    client.selectGroup(article.group);
    QVERIFY(recorder.finish());
    recorder.reset();
    client.fetchArticle(article.number);
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    QCOMPARE(recorder.kinds.first(), int(NntpTransfer::Started));
    QCOMPARE(recorder.kinds.last(), int(NntpTransfer::Ended));
    QVERIFY(wholeLines(recorder.pieces));
    QCOMPARE(recorder.bytes, qint64(recorder.data.size()));

    const qsizetype bodyStart = recorder.data.indexOf("\r\n\r\n");
    QVERIFY(bodyStart > 0);
    const QByteArray head = recorder.data.left(bodyStart + 2);
    QVERIFY(head.contains("\r\nSubject: " + subject.toUtf8() + "\r\n"));
    QVERIFY(head.contains("\r\nMessage-ID: " + article.messageId.toUtf8() + "\r\n"));
    const QByteArray body = recorder.data.mid(bodyStart + 4);
    const QByteArray original = originalBody(article);
    QVERIFY(!original.isEmpty());
    // QCOMPARE reports the two lengths on failure; the bytes themselves go through QVERIFY, which
    // prints no content on failure.
    QCOMPARE(body.size(), original.size());
    QVERIFY(body == original);
}

void tst_NntpClient::emptyGroupHasNoHeaders()
{
    NntpClient client;
    useTransport(client, "NNTP_PORT", false, false);
    Recorder recorder(client);
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    client.selectGroup(u"alt.binaries.multimedia.test"_qs);
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    // An empty group is reported as count 0, first 1 and last 0, with last below first.
    QCOMPARE(recorder.count, qint64(0));
    QCOMPARE(recorder.first, qint64(1));
    QCOMPARE(recorder.last, qint64(0));

    recorder.reset();
    // A range from 1 to 0 still makes a request that ends cleanly, with Started then Ended, no
    // Data and a byte count of 0.
    client.fetchHeaderRange(u"Subject"_qs, u"1"_qs, u"0"_qs);
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    QCOMPARE(recorder.kinds, QList<int>({NntpTransfer::Started, NntpTransfer::Ended}));
    QCOMPARE(recorder.bytes, qint64(0));
}

// A 4xx reply ends the request with the server's words; the session goes on.
void tst_NntpClient::refusals_data()
{
    QTest::addColumn<QString>("group");   // selected first, unless empty
    QTest::addColumn<QString>("request"); // "GROUP NAME" or "ARTICLE N"
    QTest::addColumn<QString>("reply");

    // The first and last rows select nothing first; "ARTICLE 1" then has no current group.
    QTest::newRow("no such group") << "" << "GROUP nope.nope" << "411 No such group nope.nope";
    QTest::newRow("no such article") << "comp.lang.test" << "ARTICLE 999"
                                     << "423 No such article number 999";
    QTest::newRow("no group selected") << "" << "ARTICLE 1" << "412 Not in a newsgroup";
}

void tst_NntpClient::refusals()
{
    QFETCH(QString, group);
    QFETCH(QString, request);
    QFETCH(QString, reply);

    NntpClient client;
    useTransport(client, "NNTP_PORT", false, false);
    Recorder recorder(client);
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    if (!group.isEmpty()) {
        client.selectGroup(group);
        QVERIFY(recorder.finish());
    }
    recorder.reset();
    // The first word chooses the call and the second is its argument.
    const QStringList words = request.split(u' ');
    if (words[0] == u"GROUP")
        client.selectGroup(words[1]);
    else
        client.fetchArticle(words[1].toLongLong());
    QVERIFY(recorder.finish());
    // A 4xx reply ends the request with ReplyRefused carrying the reply line itself, raises no
    // transfer and no groupSelected, and leaves the connection in Transaction.
    QCOMPARE(recorder.errorNumber, int(NntpClient::ReplyRefused));
    QCOMPARE(recorder.errorText, reply);
    QCOMPARE(client.lastReply(), reply);
    QVERIFY(!recorder.selected);
    QVERIFY(recorder.kinds.isEmpty());
    QVERIFY(!client.busy());
    QCOMPARE(client.connectionStateText(), u"Connected"_qs);
    QCOMPARE(client.protocolStateText(), u"Transaction"_qs);

    recorder.reset();
    // A following successful GROUP shows the refusal did not spoil the session.
    client.selectGroup(u"comp.lang.test"_qs);
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    QVERIFY(recorder.selected);
}

void tst_NntpClient::loginRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reply");

    // The user column holds an environment key, not a name; an empty one means no user name is
    // given, and the server then answers 480 instead of 481.
    QTest::newRow("wrong password") << "NNTP_USER" << "wrong" << "481 Authentication failed";
    QTest::newRow("no user name given") << "" << "" << "480 Authentication required for command";
}

void tst_NntpClient::loginRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, reply);

    NntpClient client;
    useTransport(client, "NNTP_AUTH_PORT", false, false);
    Recorder recorder(client);
    // An empty key gives a null user name rather than a lookup.
    recorder.user = user.isEmpty() ? QString() : m_servers.value(user);
    recorder.password = password;
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    client.selectGroup(u"comp.lang.test"_qs);
    QVERIFY(recorder.finish());
    // The refused login surfaces as LoginRefused with the server's last reply, after one login
    // request.
    QCOMPARE(recorder.errorNumber, int(NntpClient::LoginRefused));
    QCOMPARE(client.lastReply(), reply);
    QCOMPARE(recorder.loginRequests, 1);
    QVERIFY(!recorder.selected);
    QVERIFY(!client.busy());
    // The protocol stays in Transaction, so the next request can try again.
    QCOMPARE(client.protocolStateText(), u"Transaction"_qs);

    // The session stays usable: with the right login the next command gets through.
    recorder.reset();
    recorder.user = m_servers.value("NNTP_USER");
    recorder.password = m_servers.value("NNTP_PASSWORD");
    client.selectGroup(u"comp.lang.test"_qs);
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    // The client asks for credentials again at the next command, so the count reaches 2.
    QCOMPARE(recorder.loginRequests, 2);
    // The reply's last number equals the number of articles posted to the group, which assumes
    // they are numbered from 1 without gaps.
    QCOMPARE(recorder.last, qint64(postedIn(u"comp.lang.test"_qs).size()));
}

void tst_NntpClient::connectFailures_data()
{
    QTest::addColumn<QString>("portKey");
    // Each row gives the error the client must raise and a word its text must contain, case
    // ignored.
    QTest::addColumn<QString>("proxyPortKey"); // empty: no proxy
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("says");

    QTest::newRow("refused") << "REFUSED_PORT" << "" << false << false
                             << int(NntpClient::CannotConnect) << "refused";
    QTest::newRow("proxy refuses") << "NNTP_PORT" << "REFUSED_PORT" << false << false
                                   << int(NntpClient::CannotConnect) << "proxy";
    QTest::newRow("certificate not trusted") << "NNTP_TLS_PORT" << "" << true << false
                                             << int(NntpClient::TlsFailed) << "self-signed";
    // The CA is trusted here, so the failure comes from the handshake itself rather than from the
    // certificate.
    QTest::newRow("TLS to a plain server") << "NNTP_PORT" << "" << true << true
                                           << int(NntpClient::TlsFailed) << "handshake";
    // A plain client at the TLS port receives no greeting, so the one-second reply timeout ends
    // the attempt.
    QTest::newRow("plain to the TLS server") << "NNTP_TLS_PORT" << "" << false << false
                                             << int(NntpClient::ReplyTimeout) << "reply";
}

void tst_NntpClient::connectFailures()
{
    QFETCH(QString, portKey);
    QFETCH(QString, proxyPortKey);
    QFETCH(bool, tls);
    QFETCH(bool, trustTestCa);
    QFETCH(int, error);
    QFETCH(QString, says);

    NntpClient client;
    client.setPort(m_servers.port(portKey));
    client.setUseTls(tls);
    if (trustTestCa)
        client.setCaFile(m_servers.value("NNTP_TLS_CA"));
    if (!proxyPortKey.isEmpty()) {
        client.Proxy().Mode = true;
        client.Proxy().Host = u"127.0.0.1"_qs;
        client.Proxy().Port = m_servers.port(proxyPortKey);
    }
    // The short timeout keeps the "plain to the TLS server" row well inside the 10-second wait
    // below.
    client.setReplyTimeout(1s);
    Recorder recorder(client);
    client.connectToHost(u"127.0.0.1"_qs);
    // The predicate is never true, so only an error or the limit ends the wait, and QVERIFY
    // demands that it was the error.
    QVERIFY(recorder.waitFor([] { return false; }, 10s)); // ends with the error
    QCOMPARE(recorder.errorNumber, error);
    QVERIFY2(recorder.errorText.contains(says, Qt::CaseInsensitive), qPrintable(recorder.errorText));
    // Every connection error names the host it tried to reach.
    QVERIFY(recorder.errorText.contains(u"127.0.0.1"_qs));
    // No reply line was ever received in these cases, so lastReply() stays empty.
    QVERIFY(client.lastReply().isEmpty());
    QCOMPARE(client.connectionStateText(), u"Disconnected"_qs);
    QCOMPARE(client.protocolStateText(), u"Base"_qs);
    QVERIFY(!client.busy());
    // Nothing was ever read from a server it could not trust.
    if (tls)
        QVERIFY(!recorder.states.contains(u"Connected/Base"_qs));
}

// Stop during a listing: close() ends it at once, and nothing of it follows.
void tst_NntpClient::closeDuringList_data()
{
    QTest::addColumn<bool>("insideDataEvent");
    QTest::newRow("inside the first data event") << true;
    QTest::newRow("right after the call") << false;
}

void tst_NntpClient::closeDuringList()
{
    QFETCH(bool, insideDataEvent);

    NntpClient client;
    useTransport(client, "NNTP_PORT", false, false);
    Recorder recorder(client);
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    recorder.reset();
    // With the flag set, the Recorder calls close() from its handler of the first Data event.
    recorder.closeOnData = insideDataEvent;
    client.listGroups();
    if (insideDataEvent)
        QVERIFY(recorder.waitFor([&] { return !recorder.kinds.isEmpty() && !client.busy(); }));
    else
        client.close();
    QCOMPARE(client.connectionStateText(), u"Disconnected"_qs);
    QCOMPARE(client.protocolStateText(), u"Base"_qs);
    QVERIFY(!client.busy());
    // Data already on its way must not raise late events; 300 ms of event processing gives it the
    // chance, and the count must not change.
    const int events = recorder.events;
    QTest::qWait(300);
    QCOMPARE(recorder.events, events);
    QCOMPARE(recorder.kinds, insideDataEvent ? QList<int>({NntpTransfer::Started, NntpTransfer::Data})
                                             : QList<int>());
    // A close asked for by the caller is not reported as an error.
    QCOMPARE(recorder.errorNumber, 0);
}

void tst_NntpClient::callWhileBusy()
{
    NntpClient client;
    useTransport(client, "NNTP_PORT", false, false);
    Recorder recorder(client);
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    client.listGroups();
    // A second request while LIST is still running.
    client.selectGroup(u"comp.lang.test"_qs);
    // Refused at once, and the listing goes on.
    QCOMPARE(recorder.errorNumber, int(NntpClient::BadRequest));
    QVERIFY(client.busy());
    // Must be cleared, because waitFor() stops at once on any nonzero errorNumber.
    recorder.errorNumber = 0;
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    QCOMPARE(recorder.kinds.last(), int(NntpTransfer::Ended));
    // The refused GROUP was never sent, so no group was selected.
    QVERIFY(!recorder.selected);
}

void tst_NntpClient::badCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("connectFirst");

    // Only the first row and the connect rows skip connecting; the rest call on a live session.
    QTest::newRow("request without a connection") << "list" << "" << false;
    QTest::newRow("group name with a blank") << "group" << "comp.lang test" << true;
    // The argument holds CR LF followed by another command; the call must be refused before
    // anything is sent.
    QTest::newRow("group name with a line break") << "group" << "comp\r\nQUIT" << true;
    QTest::newRow("header with a blank") << "header" << "Sub ject" << true;
    QTest::newRow("range not decimal") << "range" << "1x" << true;
    // A signed number is refused even though a client could read it as a number.
    QTest::newRow("range with a sign") << "range" << "-5" << true;
    QTest::newRow("negative article number") << "article" << "-1" << true;
    QTest::newRow("no server name") << "connect" << "" << false;
    QTest::newRow("server name with a line break") << "connect" << "a\nb" << false;
}

void tst_NntpClient::badCalls()
{
    QFETCH(QString, call);
    QFETCH(QString, argument);
    QFETCH(bool, connectFirst);

    NntpClient client;
    useTransport(client, "NNTP_PORT", false, false);
    Recorder recorder(client);
    if (connectFirst)
        QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    recorder.reset();
    // Clearing the states means any state change after the call shows up below.
    recorder.states.clear();
    const int before = recorder.events;
    if (call == u"list")
        client.listGroups();
    else if (call == u"group")
        client.selectGroup(argument);
    else if (call == u"header")
        client.fetchHeaderRange(argument, u"1"_qs, u"2"_qs);
    else if (call == u"range")
        client.fetchHeaderRange(u"Subject"_qs, argument, u"9"_qs);
    else if (call == u"article")
        client.fetchArticle(argument.toLongLong());
    else
        client.connectToHost(argument);
    // Refused inside the call, with nothing sent and nothing else raised.
    QCOMPARE(recorder.errorNumber, int(NntpClient::BadRequest));
    QVERIFY(!client.busy());
    // A refused call leaves the protocol state where it was: Transaction after connecting, Base
    // without.
    QCOMPARE(client.protocolState(), connectFirst ? int(NntpClient::Transaction) : int(NntpClient::Base));
    // A short wait lets any late event arrive before the counts are checked.
    QTest::qWait(100);
    QVERIFY(recorder.kinds.isEmpty());
    QVERIFY(recorder.states.isEmpty());
    // The error is the one and only event.
    QCOMPARE(recorder.events, before + 1);
}

// Faults a real server does not produce on demand, played by a scripted peer.
void tst_NntpClient::faults_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("command"); // what the client is asked for; empty: connect only
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("close");         // the peer hangs up after the reply
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("lastReply");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("connectedAfter");

    // The peer's greeting for most rows; the greeting rows replace it.
    const QByteArray ok = "200 scripted\r\n";
    const QList<int> none;
    // Short names keep the expected event lists in the rows readable.
    const int started = NntpTransfer::Started, piece = NntpTransfer::Data,
              failed = NntpTransfer::Failed, ended = NntpTransfer::Ended;
    // A line of exactly MaxLineBytes bytes; the rows append one "x" to go one byte past the limit.
    const QByteArray megabyte(NntpClient::MaxLineBytes, 'x');

    // The unterminated reply line is still taken once the peer hangs up, and is reported as a
    // refusal with its text.
    QTest::newRow("reply without CR LF, then a hang-up")
        << ok << QByteArray("GROUP") << QByteArray("411 No such group x") << true
        << int(NntpClient::ReplyRefused) << "411 No such group x" << none << QByteArray() << false;
    // The unterminated last line is not delivered: only the reply line and "alt.a 2 1 y" arrive as
    // two Data events, then Failed with ConnectionLost.
    QTest::newRow("listing line without CR LF, then a hang-up")
        << ok << QByteArray("LIST") << QByteArray("215 list\r\nalt.a 2 1 y\r\nalt.b 2 1") << true
        << int(NntpClient::ConnectionLost) << "215 list" << QList<int> {started, piece, piece, failed}
        << QByteArray("215 list\r\nalt.a 2 1 y\r\n") << false;
    // A 211 reply whose numbers do not parse ends in BadReply and a closed connection.
    QTest::newRow("garbage numbers in the GROUP reply")
        << ok << QByteArray("GROUP") << QByteArray("211 12 x7 -5 g\r\n") << false
        << int(NntpClient::BadReply) << "211 12 x7 -5 g" << none << QByteArray() << false;
    // For ARTICLE the reply line is not part of the data; what arrived before the hang-up is
    // delivered, then Failed.
    QTest::newRow("hang-up in the middle of an article")
        << ok << QByteArray("ARTICLE") << QByteArray("220 1 <a@b> article\r\nSubject: x\r\n\r\nbody\r\n")
        << true << int(NntpClient::ConnectionLost) << "220 1 <a@b> article"
        << QList<int> {started, piece, failed} << QByteArray("Subject: x\r\n\r\nbody\r\n") << false;
    // One byte over the limit gives Started then Failed with no Data, BadReply, and the connection
    // closed; the next row shows the same happens before any line end arrives.
    QTest::newRow("a line over 1 MiB")
        << ok << QByteArray("ARTICLE") << QByteArray("220 1 <a@b>\r\n") + megabyte + "x\r\n.\r\n"
        << false << int(NntpClient::BadReply) << "220 1 <a@b>" << QList<int> {started, failed}
        << QByteArray() << false;
    QTest::newRow("a line over 1 MiB without an end")
        << ok << QByteArray("ARTICLE") << QByteArray("220 1 <a@b>\r\n") + megabyte + "x"
        << false << int(NntpClient::BadReply) << "220 1 <a@b>" << QList<int> {started, failed}
        << QByteArray() << false;
    // Exactly MaxLineBytes is accepted, delivered whole, and the connection stays in Transaction.
    QTest::newRow("a line of exactly 1 MiB")
        << ok << QByteArray("ARTICLE") << QByteArray("220 1 <a@b>\r\n") + megabyte + "\r\n.\r\n"
        << false << 0 << "220 1 <a@b>" << QList<int> {started, piece, ended} << megabyte + "\r\n"
        << true;
    // Lines ending in a bare LF are accepted: "..dot" is unstuffed to ".dot", every line is
    // delivered with CR LF, and "." with LF ends the article.
    QTest::newRow("lines ending in a bare LF")
        << ok << QByteArray("ARTICLE") << QByteArray("220 1 <a@b>\n..dot\nplain\n.\n") << false << 0
        << "220 1 <a@b>" << QList<int> {started, piece, ended} << QByteArray(".dot\r\nplain\r\n")
        << true;
    // A greeting that is not a numbered reply is BadReply, and lastReply() stays empty.
    QTest::newRow("not a news server")
        << QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n") << QByteArray() << QByteArray() << false
        << int(NntpClient::BadReply) << "" << none << QByteArray() << false;
    // A 5xx greeting is a refusal whose text becomes lastReply().
    QTest::newRow("greeting refuses")
        << QByteArray("502 Access denied\r\n") << QByteArray() << QByteArray() << true
        << int(NntpClient::ReplyRefused) << "502 Access denied" << none << QByteArray() << false;
    // With no answer, the reply timeout fires; lastReply() is still "200 reader", the last line
    // read while connecting.
    QTest::newRow("silence after a command")
        << ok << QByteArray("GROUP") << QByteArray() << false << int(NntpClient::ReplyTimeout)
        << "200 reader" << none << QByteArray() << false;
    // The timeout also applies between lines of a listing: the lines already read are delivered,
    // then Failed.
    QTest::newRow("silence in the middle of a listing")
        << ok << QByteArray("LIST") << QByteArray("215 list\r\nalt.a 2 1 y\r\n") << false
        << int(NntpClient::ReplyTimeout) << "215 list" << QList<int> {started, piece, piece, failed}
        << QByteArray("215 list\r\nalt.a 2 1 y\r\n") << false;
    // A 400 reply is a refusal, and the peer's hang-up leaves the client disconnected.
    QTest::newRow("server says goodbye")
        << ok << QByteArray("GROUP") << QByteArray("400 Idle timeout\r\n") << true
        << int(NntpClient::ReplyRefused) << "400 Idle timeout" << none << QByteArray() << false;
    // A hang-up with no reply at all is ConnectionLost, with lastReply() unchanged from the
    // connect.
    QTest::newRow("hang-up instead of a reply")
        << ok << QByteArray("XHDR") << QByteArray() << true << int(NntpClient::ConnectionLost)
        << "200 reader" << none << QByteArray() << false;
}

void tst_NntpClient::faults()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(bool, close);
    QFETCH(int, error);
    QFETCH(QString, lastReply);
    QFETCH(QList<int>, kinds);
    QFETCH(QByteArray, data);
    QFETCH(bool, connectedAfter);

    ScriptedNntpPeer peer;
    QVERIFY(peer.listen());
    peer.setGreeting(greeting);
    // With Close the peer hangs up after sending the reply.
    const auto after = close ? ScriptedNntpPeer::After::Close : ScriptedNntpPeer::After::Nothing;
    if (!command.isEmpty())
        peer.setReply(command, reply, after);

    NntpClient client;
    client.setPort(peer.port());
    // Short enough that the timeout rows finish quickly, well inside finish()'s 20-second limit.
    client.setReplyTimeout(700ms);
    Recorder recorder(client);
    // Not verified at once: in the greeting rows the connect itself is expected to fail.
    const bool connected = recorder.connectTo(u"127.0.0.1"_qs);
    if (!command.isEmpty()) {
        QVERIFY(connected);
        QCOMPARE(recorder.errorNumber, 0);
        if (command == "LIST")
            client.listGroups();
        else if (command == "GROUP")
            client.selectGroup(u"g"_qs);
        else if (command == "XHDR")
            client.fetchHeaderRange(u"Subject"_qs, u"1"_qs, u"2"_qs);
        else
            client.fetchArticle(1);
        QVERIFY(recorder.finish());
    }
    QCOMPARE(recorder.errorNumber, error);
    QCOMPARE(client.lastReply(), lastReply);
    QCOMPARE(recorder.kinds, kinds);
    // The sizes are compared first because the data of the longest rows is too large to print
    // usefully on failure.
    QCOMPARE(recorder.data.size(), data.size());
    QVERIFY(recorder.data == data);
    QVERIFY(wholeLines(recorder.pieces));
    QVERIFY(!client.busy());
    QVERIFY(!recorder.busyAtOutcome);
    QCOMPARE(client.connectionStateText(), connectedAfter ? u"Connected"_qs : u"Disconnected"_qs);
    QCOMPARE(client.protocolStateText(), connectedAfter ? u"Transaction"_qs : u"Base"_qs);
    // A refusal carries the server's own words, so only other errors are checked for the host or
    // the word "reply".
    if (!recorder.errorText.isEmpty() && error != NntpClient::ReplyRefused)
        QVERIFY2(recorder.errorText.contains(u"127.0.0.1"_qs) || recorder.errorText.contains(u"reply"_qs),
            qPrintable(recorder.errorText));
}

void tst_NntpClient::xhdrRefusedFallsBackToHdr()
{
    ScriptedNntpPeer peer;
    QVERIFY(peer.listen());
    // XHDR is refused with 500; the same request is expected again as HDR with the same range.
    peer.setReply("XHDR", "500 What?\r\n");
    peer.setReply("HDR", "225 Headers follow\r\n1 one (1/2)\r\n2 two (2/2)\r\n.\r\n");
    NntpClient client;
    client.setPort(peer.port());
    Recorder recorder(client);
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    client.fetchHeaderRange(u"Subject"_qs, u"1"_qs, u"2"_qs);
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, 0);
    // The HDR data arrives without its reply line and without the closing dot, and lastReply() is
    // HDR's reply.
    QCOMPARE(recorder.data, QByteArray("1 one (1/2)\r\n2 two (2/2)\r\n"));
    QCOMPARE(peer.commands(),
        QList<QByteArray>({"MODE READER", "XHDR Subject 1-2", "HDR Subject 1-2"}));
    QCOMPARE(client.lastReply(), u"225 Headers follow"_qs);
}

void tst_NntpClient::loginAskedInTheGreeting()
{
    ScriptedNntpPeer peer;
    QVERIFY(peer.listen());
    // A 480 greeting makes the client log in before MODE READER, and the password with a blank
    // goes out as given.
    peer.setGreeting("480 Login first\r\n");
    peer.setReply("AUTHINFO USER", "381 And the password?\r\n");
    peer.setReply("AUTHINFO PASS", "281 Welcome\r\n");
    NntpClient client;
    client.setPort(peer.port());
    Recorder recorder(client);
    recorder.user = u"reader"_qs;
    recorder.password = u"secret words"_qs;
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    QCOMPARE(recorder.errorNumber, 0);
    QCOMPARE(recorder.loginRequests, 1);
    QCOMPARE(peer.commands(),
        QList<QByteArray>({"AUTHINFO USER reader", "AUTHINFO PASS secret words", "MODE READER"}));
    QCOMPARE(client.protocolStateText(), u"Transaction"_qs);
}

// After a login the refused command goes once more, and only once.
void tst_NntpClient::loginRetriesTheCommandOnce()
{
    ScriptedNntpPeer peer;
    QVERIFY(peer.listen());
    // The peer answers every GROUP with 480, so the retried GROUP is refused again; the client
    // then reports ReplyRefused instead of logging in a second time.
    peer.setReply("GROUP", "480 Authentication required for command\r\n");
    peer.setReply("AUTHINFO USER", "381 Enter password\r\n");
    peer.setReply("AUTHINFO PASS", "281 Authentication succeeded\r\n");
    NntpClient client;
    client.setPort(peer.port());
    Recorder recorder(client);
    recorder.user = u"reader"_qs;
    recorder.password = u"pw"_qs;
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    client.selectGroup(u"g"_qs);
    QVERIFY(recorder.finish());
    QCOMPARE(recorder.errorNumber, int(NntpClient::ReplyRefused));
    QCOMPARE(client.lastReply(), u"480 Authentication required for command"_qs);
    QCOMPARE(recorder.loginRequests, 1);
    // The exact command sequence proves one login and one repeat of the command.
    QCOMPARE(peer.commands(), QList<QByteArray>({"MODE READER", "GROUP g", "AUTHINFO USER reader",
                                  "AUTHINFO PASS pw", "GROUP g"}));
    QVERIFY(!client.busy());
}

void tst_NntpClient::defaultPorts()
{
    NntpClient client;
    // Without an explicit port the client uses 119, or 563 with TLS; a port set explicitly is
    // kept, and setPort(0) returns to the default.
    QCOMPARE(client.port(), 119);
    client.setUseTls(true);
    QCOMPARE(client.port(), 563);
    client.setPort(8563);
    QCOMPARE(client.port(), 8563);
    client.setPort(0);
    client.setUseTls(false);
    QCOMPARE(client.port(), 119);
}

// 200,000 lines arrive whole, in events of bounded size, in time linear in their size.
void tst_NntpClient::largeResponses_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<int>("lines");

    // Large enough that any per-line cost above linear shows in the timing check.
    const int count = 200000;
    QByteArray list = "215 Newsgroups follow\r\n";
    QByteArray xhdr = "221 Subject follows\r\n";
    for (int i = 0; i < count; ++i) {
        list += "alt.binaries.test.group" + QByteArray::number(i) + " 100 1 y\r\n";
        // For i = 0 this yields "1 Posting 0 - \"f.mp3\" (1/10)", the expected first line; for i =
        // 13 it yields "14 Posting 1 - \"f.mp3\" (4/10)".
        xhdr += QByteArray::number(i + 1) + " Posting " + QByteArray::number(i / 10) + " - \"f.mp3\" ("
            + QByteArray::number(i % 10 + 1) + "/10)\r\n";
    }
    // LIST counts one line more, because its data keeps the reply line.
    QTest::newRow("LIST of 200,000 groups") << QByteArray("LIST") << list + ".\r\n"
                                            << QByteArray("215 Newsgroups follow") << count + 1;
    QTest::newRow("XHDR of 200,000 lines") << QByteArray("XHDR") << xhdr + ".\r\n"
                                           << QByteArray("1 Posting 0 - \"f.mp3\" (1/10)") << count;
}

void tst_NntpClient::largeResponses()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, firstLine);
    QFETCH(int, lines);

    ScriptedNntpPeer peer;
    QVERIFY(peer.listen());
    peer.setReply(command, reply);

    // The same response read by a bare socket, only watching for its end: the cost of
    // moving the bytes, which the client's own work is measured against.
    QTcpSocket bare;
    bare.connectToHost(u"127.0.0.1"_qs, peer.port());
    QVERIFY(bare.waitForConnected(5000));
    QByteArray received;
    // Drains the greeting, which may end in either of the two lines, before the timer starts.
    QVERIFY(waitWhile([&] {
        received += bare.readAll();
        return !received.endsWith("200 reader\r\n") && !received.endsWith("200 scripted\r\n");
    }, nullptr));
    received.clear();
    QElapsedTimer timer;
    timer.start();
    bare.write(command + "\r\n");
    qint64 total = 0;
    QByteArray tail;
    // Only the last five bytes are kept across reads, so the terminator is found even when split
    // between two reads: a read ending in "\r\n." followed by one starting with "\r\n" gives
    // "\r\n.\r\n".
    waitWhile([&] {
        const QByteArray piece = bare.readAll();
        total += piece.size();
        tail = (tail + piece).right(5);
        return tail != "\r\n.\r\n";
    }, nullptr);
    const qint64 bareElapsed = timer.elapsed();
    QCOMPARE(total, qint64(reply.size()));
    // The bare socket has done its part; it is dropped at once.
    bare.abort();

    NntpClient client;
    client.setPort(peer.port());
    Recorder recorder(client);
    QVERIFY(recorder.connectTo(u"127.0.0.1"_qs));
    // Restarted after connecting so only the request itself is timed.
    timer.start();
    if (command == "LIST")
        client.listGroups();
    else
        client.fetchHeaderRange(u"Subject"_qs, u"1"_qs, u"200000"_qs);
    QVERIFY(recorder.finish());
    const qint64 elapsed = timer.elapsed();
    qInfo("%s: %lld ms, %lld data events; a bare socket: %lld ms", command.constData(), elapsed,
        qint64(recorder.pieces.size()), bareElapsed);
    QCOMPARE(recorder.errorNumber, 0);
    QVERIFY(wholeLines(recorder.pieces));
    // Each data event stays under DataEventBytes plus 100 bytes of slack for a line crossing the
    // bound; every line here is shorter than that.
    for (const QByteArray &piece : std::as_const(recorder.pieces))
        QVERIFY(piece.size() < NntpClient::DataEventBytes + 100);
    const QList<QByteArray> got = linesOf(recorder.data);
    QCOMPARE(got.size(), lines);
    QCOMPARE(got.first(), firstLine);
    // The response without its reply line and closing dot (LIST keeps the reply line).
    const qsizetype start = command == "LIST" ? 0 : reply.indexOf("\r\n") + 2;
    // For XHDR the start is the length of "221 Subject follows\r\n", 21, and the last 3 bytes
    // dropped are ".\r\n".
    QVERIFY(recorder.data == reply.mid(start, reply.size() - start - 3));
    // Linear work stays within a few times the bare socket's (measured: 1.1 to 3.5 times);
    // copying the rest of a read per line took 20 to 200 times as long.
    QVERIFY2(elapsed < 8 * bareElapsed + 1000,
        qPrintable(u"%1 ms, a bare socket %2 ms"_qs.arg(elapsed).arg(bareElapsed)));
}

void tst_NntpClient::groupReply_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QString>("name");

    // Parses a reply line alone, without a connection; the columns give the expected count, first,
    // last and name.
    QTest::newRow("INN") << QByteArray("211 144 1 144 alt.binaries.sounds.mp3.test") << true
                         << qint64(144) << qint64(1) << qint64(144) << "alt.binaries.sounds.mp3.test";
    QTest::newRow("empty group") << QByteArray("211 0 1 0 g") << true << qint64(0) << qint64(1)
                                 << qint64(0) << "g";
    // Article numbers above 2^32 must be kept whole in 64 bits.
    QTest::newRow("numbers beyond 32 bits") << QByteArray("211 5 4294967296 4294967300 g") << true
                                            << qint64(5) << qint64(4294967296) << qint64(4294967300)
                                            << "g";
    QTest::newRow("no name") << QByteArray("211 3 1 3") << true << qint64(3) << qint64(1)
                             << qint64(3) << "";
    // Runs of blanks between fields and a trailing blank are accepted.
    QTest::newRow("extra blanks") << QByteArray("211  3 1   3 g ") << true << qint64(3) << qint64(1)
                                  << qint64(3) << "g";
    QTest::newRow("letters") << QByteArray("211 3 1a 3 g") << false << qint64(0) << qint64(0)
                             << qint64(0) << "";
    QTest::newRow("negative") << QByteArray("211 3 -1 3 g") << false << qint64(0) << qint64(0)
                              << qint64(0) << "";
    QTest::newRow("too few numbers") << QByteArray("211 3 1") << false << qint64(0) << qint64(0)
                                     << qint64(0) << "";
    // 9999999999999999999 exceeds the largest qint64, 9223372036854775807, so the line is
    // rejected.
    QTest::newRow("too large") << QByteArray("211 3 1 9999999999999999999 g") << false << qint64(0)
                               << qint64(0) << qint64(0) << "";
    // Only a 211 code is parsed as a group reply.
    QTest::newRow("another code") << QByteArray("411 3 1 3 g") << false << qint64(0) << qint64(0)
                                  << qint64(0) << "";
}

void tst_NntpClient::groupReply()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ok);
    QFETCH(qint64, count);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QString, name);

    // The outputs start at 0 and are compared only on success, so what a failed parse leaves in
    // them is not checked.
    qint64 c = 0, f = 0, l = 0;
    QString n;
    QCOMPARE(NntpClient::parseGroupReply(line, &c, &f, &l, &n), ok);
    if (ok) {
        QCOMPARE(c, count);
        QCOMPARE(f, first);
        QCOMPARE(l, last);
        QCOMPARE(n, name);
    }
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_NntpClient)
#include "tst_nntpclient.moc"
