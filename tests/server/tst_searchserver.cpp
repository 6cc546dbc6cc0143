/*
 * Runs a real search server in this process over a small index and checks it end to end through
 * loopback sockets. initTestCase fills a temporary index with three sites and their files, waits
 * for the service's in-memory copy of the files, and starts an HttpListener whose handler forwards
 * each request to SearchService; every test shares that store, service and port. Raw-socket
 * helpers send one request and read one Content-Length-framed reply, and scan reads result pages
 * with the client's own LinkScanner. ClientSearch assembles the desktop client's SearchController
 * with recording lists, so two tests run the client's own search against the server.
 */
#include "RecordingShell.h"
#include "app/Settings.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "index/IndexStore.h"
#include "searchserver/DemoDirectory.h"
#include "searchserver/SearchRequest.h"
#include "server/CrawlJob.h"
#include "server/HttpListener.h"
#include "server/SearchService.h"
#include "websearch/EngineList.h"
#include "websearch/LinkScanner.h"
#include "websearch/SearchController.h"

#include <QElapsedTimer>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One answer read off a raw connection.
struct Reply
{
    // status stays 0 when no head arrives, and complete turns true only once the whole body that
    // Content-Length announces has been read.
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool complete = false;
};

// Reads one HTTP answer (Content-Length framed) from `socket`.
Reply readReply(QTcpSocket &socket, int timeoutMs = 5000)
{
    // Gathers bytes until a blank line ends the head, reads the status and Content-Length from it,
    // then returns as soon as that many body bytes are in; a reply without Content-Length never
    // completes and returns at the timeout or when the peer closes.
    Reply reply;
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (timer.elapsed() < timeoutMs) {
        // The head is parsed the first time the terminator appears; after that headEnd stays
        // fixed.
        if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
            reply.head = data.first(headEnd);
            // The status is the three characters after 'HTTP/1.1 ', e.g. 'HTTP/1.1 404 Not Found'
            // gives 404; anything that is not a number gives 0.
            reply.status = reply.head.mid(9, 3).toInt();
            for (const QByteArray &line : reply.head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
        }
        // data.size() - headEnd - 4 is the body received so far, the 4 being the CRLF CRLF that
        // ends the head.
        if (headEnd >= 0 && length >= 0 && data.size() - headEnd - 4 >= length) {
            reply.body = data.mid(headEnd + 4, length);
            reply.complete = true;
            return reply;
        }
        // The loop stops early only when nothing is buffered, nothing arrives within 100 ms and
        // the socket has disconnected; a peer that stays connected but silent keeps it waiting
        // until the timeout.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(100)
            && socket.state() != QAbstractSocket::ConnectedState)
            break;
        data += socket.readAll();
    }
    return reply;
}

// A failed connect returns a default Reply with status 0, which the callers' status comparisons
// then report as a failure.
Reply exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(request);
    socket.waitForBytesWritten(3000);
    return readReply(socket);
}

Reply get(quint16 port, const QByteArray &target)
{
    // Connection: close limits each connection to one request, and the Host names search.test so
    // that follow-up links can be checked against that host.
    return exchange(port, "GET " + target + " HTTP/1.1\r\nHost: search.test:" +
                              QByteArray::number(port) + "\r\nConnection: close\r\n\r\n");
}

// What the client's scan finds on a page: file names (before "~~~") and site titles
// (before "@@@") with what follows them, in page order.
struct Found
{
    QStringList files;     // name|address
    QStringList sites;     // title|extra
    QStringList followUps; // addresses of "here" anchors
};

// Feeds the whole page to LinkScanner and sorts each link by its text: 'here' marks a follow-up,
// text with '~~~' a file (text and address cut at the marker), and text with '@@@' a site (title
// and what follows).
Found scan(const QByteArray &page)
{
    Found found;
    LinkScanner scanner;
    scanner.append(page);
    scanner.scan(
        [&](const QString &link, const QString &text) {
            if (text == u"here")
                found.followUps << link;
            else if (text.contains(u"~~~"))
                found.files << text.section(u"~~~"_s, 0, 0) + u'|' + link.section(u"~~~"_s, 0, 0);
            else if (text.contains(u"@@@"))
                found.sites << text.section(u"@@@"_s, 0, 0) + u'|' + text.section(u"@@@"_s, 1);
        },
        [] { return false; });
    return found;
}

FileRecord file(const QString &site, const QString &folder, const QString &name,
                const QString &typeCode)
{
    FileRecord record;
    record.siteAddress = site;
    record.folder = folder;
    record.name = name;
    record.address = site + QString::fromLatin1(QUrl::toPercentEncoding(folder.mid(1), "/"))
        + QString::fromLatin1(QUrl::toPercentEncoding(name));
    record.extension = u'.' + name.section(u'.', -1).toUpper();
    record.typeCode = typeCode;
    record.size = 1000;
    return record;
}

// Site A is HTTP and B is FTP, so the link filters split their files; C holds the 120 files used
// for paging.
const QString kSiteA = u"http://a.test/"_s;
const QString kSiteB = u"ftp://b.test/"_s;
const QString kSiteC = u"http://c.test/"_s;

// The desktop program's search machinery: the real controller, its 22 HTTP components, the
// fetch timer and the lists, with a recording window, pointed at `host`.
struct ClientSearch
{
    // Writes a list with one selected engine before loading it, gives each of the 22 HttpClient
    // slots an instance, sets four connections with HTTP and FTP links on and news links off, and
    // builds the controller last, once every member handed to it exists.
    explicit ClientSearch(const QString &host)
        : engines(dir.filePath(u"HWEngines.lst"_s))
    {
        EngineRecord maker;
        maker.Name = u"Norvale Technologies"_s;
        maker.Address = u"http://unused.test/"_s;
        maker.Selected = 1;
        // The list must be committed before LoadEngines reads it.
        QSaveFile list(engines.filePath());
        list.open(QIODevice::WriteOnly);
        list.write(EngineList::formatLine(maker));
        list.commit();
        engines.LoadEngines(shell.scripted);
        QList<HttpClient *> slots;
        for (auto &client : clients) {
            client = std::make_unique<HttpClient>();
            slots.append(client.get());
        }
        timerH.setInterval(100);
        live.connections = 4;
        live.chkHTTP = 1;
        live.chkFTP = 1;
        live.chkNNTP = 0;
        controller = std::make_unique<SearchController>(SearchController::Parts {
            shell, lstTree, lstHTML, lstVisited, lstTemp, engines, slots, timerH, live});
        controller->setSearchServerHost(host);
    }

    // dir is declared before engines because the engines' file path is taken from it in the
    // initializer list.
    QTemporaryDir dir;
    RecordingShell shell;
    ItemList lstTree, lstHTML, lstVisited, lstTemp;
    EngineList engines;
    // unique_ptr keeps each client at a fixed address, so the raw pointers handed over in slots
    // stay valid for as long as this struct lives.
    std::array<std::unique_ptr<HttpClient>, 22> clients;
    QTimer timerH;
    LiveSettings live;
    // Declared last, so it is destroyed first, before any member it was given in Parts.
    std::unique_ptr<SearchController> controller;
};

} // namespace

// Slots run in the order they are declared and share one store, service and listener;
// signUpStoredOnce adds a sign-up and newFilesFoundAtOnce, the last slot, adds a file, so both
// changes stay in the shared index.
class tst_SearchServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void queryShapes_data();
    void queryShapes();
    void sitesAndTop100();
    void pagesFollowOneAnother();
    void otherPaths_data();
    void otherPaths();
    void signUpStoredOnce();
    void badRequests_data();
    void badRequests();
    void keepAliveServesSeveralRequests();
    void silentClientsDoNotHoldTheServer();
    void clientRoundTrip_data();
    void clientRoundTrip();
    void demoFolderOnAFreshIndex();
    void newFilesFoundAtOnce();

private:
    // Sends a GET to the shared port and scans the body; a status other than 200 is logged, and
    // the scan still runs so that the caller's comparison shows the failure.
    Found search(const QByteArray &target);

    // Members are destroyed in reverse order: the listener goes before the service its handler
    // calls, and m_dir outlives the store whose file it holds.
    QTemporaryDir m_dir;
    std::unique_ptr<IndexStore> m_store;
    std::unique_ptr<SearchService> m_service;
    std::unique_ptr<HttpListener> m_listener;
    quint16 m_port = 0;
};

void tst_SearchServer::initTestCase()
{
    QString error;
    m_store = IndexStore::open(m_dir.filePath(u"index.db"_s), &error);
    QVERIFY2(m_store, qPrintable(error));
    // QVERIFY2 inside the lambda returns only from the lambda, so initTestCase carries on after a
    // failed upsert.
    const auto site = [&](const QString &address, const QString &title, SiteKind kind) {
        SiteRecord record;
        record.address = address;
        record.title = title;
        record.kind = kind;
        QVERIFY2(m_store->upsertSite(record, &error), qPrintable(error));
    };
    site(kSiteA, u"Jazz Archive"_s, SiteKind::Http);
    site(kSiteB, u"Band FTP"_s, SiteKind::Ftp);
    site(kSiteC, u"Paging & Co"_s, SiteKind::Http);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Site A's five files cover one type, a second audio type, the video group, a keyword found
    // only in a folder name ('/big band/intro.mp3'), and a name full of HTML and marker
    // characters.
    QVERIFY2(m_store->upsertFiles({file(kSiteA, u"/music/"_s, u"big band swing.mp3"_s, u"MP3"_s),
                                   file(kSiteA, u"/music/"_s, u"band practice.wav"_s, u"WAV"_s),
                                   file(kSiteA, u"/video/"_s, u"cool jazz.avi"_s, u"AVI"_s),
                                   file(kSiteA, u"/big band/"_s, u"intro.mp3"_s, u"MP3"_s),
                                   file(kSiteA, u"/odd/"_s, u"Tom & Jerry <live> ~~~ 100%.mp3"_s,
                                        u"MP3"_s)},
                                  now, &error),
             qPrintable(error));
    QVERIFY2(m_store->upsertFiles({file(kSiteB, u"/pub/"_s, u"band live.mp3"_s, u"MP3"_s)}, now,
                                  &error),
             qPrintable(error));
    // arg(i, 3, 10, '0') pads to three digits, e.g. 7 gives 'paging 007.mp3', so all 120 names
    // differ.
    QVector<FileRecord> many;
    for (int i = 0; i < 120; ++i)
        many.append(file(kSiteC, u"/p/"_s, u"paging %1.mp3"_s.arg(i, 3, 10, QChar(u'0')), u"MP3"_s));
    QVERIFY2(m_store->upsertFiles(many, now, &error), qPrintable(error));

    SearchService::Config config;
    config.publicHost = u"search.example.org:8470"_s;
    config.workers = 2;
    m_service = std::make_unique<SearchService>(*m_store, config);
    // File queries below are answered from the copy in memory (folder queries excepted).
    QVERIFY(m_service->waitForFilesInMemory(10000));
    HttpListener::Options options;
    options.threads = 2;
    // silentClientsDoNotHoldTheServer waits past this head timeout before it counts closed
    // sockets.
    options.headTimeout = std::chrono::milliseconds(1500);
    m_listener = std::make_unique<HttpListener>(
        options, [this](const HttpListener::Request &request, int worker) {
            return m_service->handle(request, worker);
        });
    QVERIFY2(m_listener->start(&error), qPrintable(error));
    m_port = m_listener->port();
    QVERIFY(m_port != 0);
}

void tst_SearchServer::cleanupTestCase()
{
    // stop runs only when the listener exists, because initTestCase can fail before it is made.
    if (m_listener)
        m_listener->stop();
}

Found tst_SearchServer::search(const QByteArray &target)
{
    const Reply reply = get(m_port, target);
    if (reply.status != 200)
        qWarning() << "status" << reply.status << reply.body;
    return scan(reply.body);
}

// Every file-query shape the client sends answers with exactly the indexed files that
// match: all keywords, the type or group, the link filter, the folder when asked.
void tst_SearchServer::queryShapes_data()
{
    // Expected names are listed sorted because the test sorts what comes back. 'band' appears in
    // three file names: the MP3 files are band live.mp3 on FTP site B and big band swing.mp3 on
    // HTTP site A, and the audio group adds band practice.wav.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QStringList>("names");

    const QByteArray base = "/search.asp?T1=";
    QTest::newRow("one type")
        << base + "band&V=3.1&P=M&MP3=1&" << QStringList {"band live.mp3", "big band swing.mp3"};
    QTest::newRow("HTTP only") << base + "band&V=3.1&P=M&HTTP=1&MP3=1&"
                               << QStringList {"big band swing.mp3"};
    QTest::newRow("FTP only") << base + "band&V=3.1&P=M&FTP=1&MP3=1&"
                              << QStringList {"band live.mp3"};
    QTest::newRow("audio group")
        << base + "band&V=3.1&P=M&Audio=1&"
        << QStringList {"band live.mp3", "band practice.wav", "big band swing.mp3"};
    QTest::newRow("video group") << base + "jazz&V=3.1&P=M&Video=1&" << QStringList {"cool jazz.avi"};
    QTest::newRow("all types")
        << base + "band&V=3.1&P=M&ALL=1&"
        << QStringList {"band live.mp3", "band practice.wav", "big band swing.mp3"};
    QTest::newRow("every keyword must match")
        << base + "big+band&V=3.1&P=M&MP3=1&" << QStringList {"big band swing.mp3"};
    // ADV=1 also matches keywords in the folder, which brings in intro.mp3 from '/big band/'.
    QTest::newRow("keywords in the folder with ADV=1")
        << base + "big+band&V=3.1&P=M&ADV=1&MP3=1&"
        << QStringList {"big band swing.mp3", "intro.mp3"};
    QTest::newRow("an awkward name comes back whole")
        << base + "jerry&V=3.1&P=M&ALL=1&" << QStringList {"Tom & Jerry <live> ~~~ 100%.mp3"};
    QTest::newRow("no keywords: nothing") << base + "&V=3.1&P=M&ALL=1&" << QStringList {};
    // From here on, every row expects no files: operators and FTS syntax are searched for as
    // literal words that no indexed name holds, 'band%' keeps its '%', and usenet searches return
    // no file rows.
    QTest::newRow("FTS operators search for themselves")
        << base + "band+OR+jazz&V=3.1&P=M&ALL=1&" << QStringList {};
    QTest::newRow("FTS syntax: quotes, NEAR, star, minus, column")
        << base + "%22band%22+NEAR(jazz)+ba*+-live+name:band&V=3.1&P=M&ALL=1&" << QStringList {};
    // %00 and %01 split this into the words ÿ and band; every word must match and no name holds ÿ,
    // so nothing comes back.
    QTest::newRow("binary bytes") << base + "%00%FF%01band&V=3.1&P=M&ALL=1&" << QStringList {};
    QTest::newRow("'%' at the end") << base + "band%&V=3.1&P=M&ALL=1&" << QStringList {};
    QTest::newRow("usenet with a server") << base + "band&V=3.1&P=M&SERVER=news.test&U=1&"
                                          << QStringList {};
    QTest::newRow("usenet, bare shape") << base + "band&V=3.1&P=M&=1&" << QStringList {};
}

// Besides the names, checks the HTML content type and the Content-Security-Policy header of every
// answer, and that a file search yields no site links and no follow-up links.
void tst_SearchServer::queryShapes()
{
    QFETCH(QByteArray, target);
    QFETCH(QStringList, names);
    const Reply reply = get(m_port, target);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.head.contains("Content-Type: text/html"));
    QVERIFY(reply.head.contains("Content-Security-Policy: default-src 'none'"));
    const Found found = scan(reply.body);
    QStringList gotNames;
    for (const QString &row : found.files)
        gotNames << row.section(u'|', 0, 0);
    gotNames.sort();
    // The page carries names as the client decodes them; an awkward name differs only in
    // the escapes the client undoes itself.
    if (target.contains("jerry")) {
        QCOMPARE(found.files.size(), 1);
        // The page escapes '&' as &amp;, '<' as %3C, '~' as %7E and '%' as %25, while '>' is left
        // as it is.
        QVERIFY(found.files.first().startsWith(u"Tom &amp; Jerry %3Clive> %7E%7E%7E 100%25.mp3|"_s));
    } else {
        QCOMPARE(gotNames, names);
    }
    QVERIFY(found.sites.isEmpty());
    QVERIFY(found.followUps.isEmpty());
}

void tst_SearchServer::sitesAndTop100()
{
    // H=1 asks for sites: the two sites holding a file named with 'band' come back, and no file
    // rows.
    const Found sites = search("/search.asp?T1=band&V=3.1&P=M&H=1");
    QStringList titles;
    for (const QString &row : sites.sites)
        titles << row.section(u'|', 0, 0);
    titles.sort();
    QCOMPARE(titles, (QStringList {u"Band FTP"_s, u"Jazz Archive"_s}));
    QVERIFY(sites.files.isEmpty());

    // Top 100 lists sites by their count of files of the type, most first: C has 120 MP3 files, A
    // has 3 and B has 1. Titles are HTML-escaped, hence &amp;.
    const Found top = search("/search.asp?T1=&V=3.1&P=M&FT=MP3&S=1");
    QCOMPARE(top.sites, (QStringList {u"Paging &amp; Co|120 MP3 files"_s,
                                      u"Jazz Archive|3 MP3 files"_s, u"Band FTP|1 MP3 files"_s}));
    const Found wav = search("/search.asp?T1=&V=3.1&P=M&FT=WAV&S=1");
    QCOMPARE(wav.sites, (QStringList {u"Jazz Archive|1 WAV files"_s}));
}

// 120 matches: pages of 50, each with a "here" link to the next, the last without one,
// and no file twice.
void tst_SearchServer::pagesFollowOneAnother()
{
    QByteArray target = "/search.asp?T1=paging&V=3.1&P=M&MP3=1&";
    QStringList all;
    QList<int> sizes;
    // Follows at most four pages, stopping at the first page that has no follow-up link; a fourth
    // page would appear as an extra entry in sizes.
    for (int page = 1; page <= 4 && !target.isEmpty(); ++page) {
        const Found found = search(target);
        sizes << found.files.size();
        all << found.files;
        target.clear();
        if (!found.followUps.isEmpty()) {
            QCOMPARE(found.followUps.size(), 1);
            const QUrl next(found.followUps.first(), QUrl::TolerantMode);
            QCOMPARE(next.host(), u"search.test"_s); // the host the client asked
            // The link names the host the request gave, so only its path and query are reused
            // against the local port.
            target = next.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        }
    }
    // 120 files at 50 a page give 50, 50 and 20, and the set size shows that no name and address
    // pair repeats across pages.
    QCOMPARE(sizes, (QList<int> {50, 50, 20}));
    QCOMPARE(all.size(), 120);
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 120);
}

void tst_SearchServer::otherPaths_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body"); // empty: not compared

    // The discovery answer is the configured publicHost followed by <br>.
    QTest::newRow("discovery") << QByteArray("/redirect.asp?P=Q") << 200
                               << QByteArray("text/html") << QByteArray("search.example.org:8470<br>");
    QTest::newRow("demo listing") << QByteArray("/demo/") << 200 << QByteArray("text/html")
                                  << DemoDirectory::listingPage();
    const DemoDirectory::DemoFile &first = DemoDirectory::files().first();
    QTest::newRow("demo file") << ("/demo/" + first.name.toUtf8()) << 200
                               << QByteArray("audio/wav") << DemoDirectory::content(first);
    // Error answers are plain text, and their bodies are not compared.
    QTest::newRow("missing demo file") << QByteArray("/demo/none.wav") << 404
                                       << QByteArray("text/plain") << QByteArray();
    QTest::newRow("home") << QByteArray("/") << 200 << QByteArray("text/html") << QByteArray();
    QTest::newRow("unknown path") << QByteArray("/etc/passwd") << 404
                                  << QByteArray("text/plain") << QByteArray();
}

void tst_SearchServer::otherPaths()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    const Reply reply = get(m_port, target);
    QTEST(reply.status, "status");
    // On failure the message prints the whole head.
    QVERIFY2(reply.head.contains("Content-Type: " + contentType), reply.head.constData());
    if (!body.isEmpty())
        QCOMPARE(reply.body, body);
}

void tst_SearchServer::signUpStoredOnce()
{
    // The same sign-up sent twice gets 200 both times but adds a single row, counted by stats
    // before and after; an e-mail without '@' gets 400.
    IndexStats before;
    QString error;
    QVERIFY2(m_store->stats(before, &error), qPrintable(error));
    const QByteArray target = "/maillist.asp?Email=ann%40example.org&Name=Ann%20Lee&Program=Haulwave!";
    QCOMPARE(get(m_port, target).status, 200);
    QCOMPARE(get(m_port, target).status, 200);
    IndexStats after;
    QVERIFY2(m_store->stats(after, &error), qPrintable(error));
    QCOMPARE(after.signUps, before.signUps + 1);
    QCOMPARE(get(m_port, "/maillist.asp?Email=nobody&Name=x&Program=Haulwave!").status, 400);
}

// What a broken or hostile client sends gets a 4xx and costs the server nothing more.
void tst_SearchServer::badRequests_data()
{
    // The status shows which rule the request broke: 414 for a target that is too long, 400 for
    // one that parses as Bad or is not HTTP, 431 for headers that are too large, 405 for POST and
    // 413 for a body.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");

    const QByteArray end = " HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
    // The 10,000 keywords make a target of more than 20,000 bytes, which gets 414, while 33 short
    // keywords fit in length and get 400.
    QTest::newRow("10,000 keywords")
        << "GET /search.asp?ALL=1&T1=" + QByteArray("x+").repeated(10000) + end << 414;
    QTest::newRow("33 keywords") << "GET /search.asp?ALL=1&T1=" + QByteArray("x+").repeated(33) + end
                                 << 400;
    QTest::newRow("bad page number") << "GET /search.asp?T1=a&ALL=1&PG=99" + end << 400;
    QTest::newRow("request line of 40 KB")
        << "GET /search.asp?T1=" + QByteArray(40000, 'a') + end << 414;
    // Forty headers of about 1 KB each push the head past its size limit.
    QTest::newRow("headers of 40 KB")
        << "GET / HTTP/1.1\r\nHost: h\r\n" + QByteArray("X-Pad: " + QByteArray(1000, 'p') + "\r\n").repeated(40)
               + "\r\n"
        << 431;
    QTest::newRow("POST") << "POST /search.asp?T1=a&ALL=1" + end << 405;
    // A GET that carries a 5000-byte body is refused with 413.
    QTest::newRow("a body") << "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 5000\r\n\r\n"
                                   + QByteArray(5000, 'b')
                            << 413;
    QTest::newRow("not HTTP") << QByteArray("HELLO THERE\r\n\r\n") << 400;
    QTest::newRow("binary request line") << QByteArray("\x01\x02\xff\xfe\r\n\r\n", 8) << 400;
    // HTTP/1.0 needs no Host header, so this request is served.
    QTest::newRow("HTTP/1.0 without Host") << QByteArray("GET /redirect.asp?P=Q HTTP/1.0\r\n\r\n")
                                           << 200;
}

// Every answer, even an error, must be complete by its Content-Length, and an ordinary request
// sent right after it must still get 200.
void tst_SearchServer::badRequests()
{
    QFETCH(QByteArray, request);
    const Reply reply = exchange(m_port, request);
    QTEST(reply.status, "status");
    QVERIFY(reply.complete);
    // The server is still there for the next client.
    QCOMPARE(get(m_port, "/redirect.asp?P=Q").status, 200);
}

// Without Connection: close, three requests on one socket each get a whole answer with the two MP3
// 'band' files; readReply stops at Content-Length, which lets one reply follow another on the
// socket.
void tst_SearchServer::keepAliveServesSeveralRequests()
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, m_port);
    QVERIFY(socket.waitForConnected(3000));
    for (int i = 0; i < 3; ++i) {
        socket.write("GET /search.asp?T1=band&V=3.1&P=M&MP3=1& HTTP/1.1\r\nHost: h\r\n\r\n");
        const Reply reply = readReply(socket);
        QCOMPARE(reply.status, 200);
        QCOMPARE(scan(reply.body).files.size(), 2);
    }
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

// Clients that connect and say nothing, or stop half-way through a request, neither delay
// others nor stay connected past the head time-out (1.5 s here).
void tst_SearchServer::silentClientsDoNotHoldTheServer()
{
    // 200 sockets connect; the odd ones send half a request line and the even ones send nothing. A
    // fresh query must still be answered within a second, and after 2.5 s, past the 1.5 s head
    // timeout, all 200 must have been closed.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 200; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(u"127.0.0.1"_s, m_port);
        QVERIFY(socket->waitForConnected(3000));
        if (i % 2)
            socket->write("GET /search.asp?T1=ba");
        socket->flush();
        idle.push_back(std::move(socket));
    }
    QElapsedTimer timer;
    timer.start();
    const Reply reply = get(m_port, "/search.asp?T1=band&V=3.1&P=M&MP3=1&");
    QCOMPARE(reply.status, 200);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));

    QTest::qWait(2500);
    int closed = 0;
    for (auto &socket : idle) {
        // Waiting briefly lets each socket process the server's close before its state is read.
        socket->waitForReadyRead(10);
        socket->readAll();
        if (socket->state() != QAbstractSocket::ConnectedState)
            ++closed;
    }
    QCOMPARE(closed, 200);
}

// The desktop program's own search, from the query it builds to the lists it fills,
// against the server over loopback: exactly the indexed files with their sites, or the
// sites, and every page of a long result.
void tst_SearchServer::clientRoundTrip_data()
{
    // tree and html hold 'text|tag' rows of the client's lists: for files, the name with its
    // address and the site title with the site address; site modes fill only tree.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QStringList>("tree");  // text|tag
    QTest::addColumn<QStringList>("html");  // text|tag

    // a() builds the expected row for a site-A file with the same address rule as file(), so its
    // percent-encoding matches what the store holds.
    const auto a = [](const QString &folder, const QString &name) {
        return name + u'|' + file(kSiteA, folder, name, {}).address;
    };
    const QString siteA = u"Jazz Archive|"_s + kSiteA;
    const QString siteB = u"Band FTP|"_s + kSiteB;
    QTest::newRow("files of one type")
        << int(Shell::Mode::Files) << "band" << "MP3 Files"
        << QStringList {a(u"/music/"_s, u"big band swing.mp3"_s),
                        u"band live.mp3|ftp://b.test/pub/band%20live.mp3"_s}
        << QStringList {siteA, siteB};
    // The client undoes &amp;, %7E and %25 but keeps %3C, so the expected text carries %3C and the
    // tag is the stored address.
    QTest::newRow("the audio group, an awkward name")
        << int(Shell::Mode::Files) << "jerry" << "*Audio Files"
        << QStringList {a(u"/odd/"_s, u"Tom & Jerry <live> ~~~ 100%.mp3"_s).replace(
               u"<live>"_s, u"%3Clive>"_s).section(u'|', 0, 0)
                        + u'|' + file(kSiteA, u"/odd/"_s, u"Tom & Jerry <live> ~~~ 100%.mp3"_s, {}).address}
        << QStringList {siteA};
    // Each of the 120 results pairs with the site C row, so html holds 120 identical entries.
    QStringList paging;
    QStringList pagingSites;
    for (int i = 0; i < 120; ++i) {
        const QString name = u"paging %1.mp3"_s.arg(i, 3, 10, QChar(u'0'));
        paging << name + u'|' + file(kSiteC, u"/p/"_s, name, {}).address;
        pagingSites << u"Paging & Co|"_s + kSiteC;
    }
    QTest::newRow("three pages") << int(Shell::Mode::Files) << "paging" << "*ALL File Types"
                                 << paging << pagingSites;
    // Site modes fill only the tree with title and site address; top 100 lists all three sites
    // that hold MP3 files.
    QTest::newRow("websites") << int(Shell::Mode::Websites) << "band" << "MP3 Files"
                              << QStringList {u"Band FTP|"_s + kSiteB, u"Jazz Archive|"_s + kSiteA}
                              << QStringList {};
    QTest::newRow("top 100") << int(Shell::Mode::Top100) << "" << "MP3 Files"
                             << QStringList {u"Band FTP|"_s + kSiteB, u"Jazz Archive|"_s + kSiteA,
                                             u"Paging & Co|"_s + kSiteC}
                             << QStringList {};
}

// Builds a new ClientSearch against the local port and runs StartSearch; the checks below expect
// the whole search, every page included, to be done when it returns.
void tst_SearchServer::clientRoundTrip()
{
    QFETCH(int, mode);
    QFETCH(QString, keywords);
    QFETCH(QString, fileType);
    QFETCH(QStringList, tree);
    QFETCH(QStringList, html);

    ClientSearch client(u"127.0.0.1:"_s + QString::number(m_port));
    RecordingShell &shell = client.shell;
    const ItemList &lstTree = client.lstTree;
    const ItemList &lstHTML = client.lstHTML;
    shell.currentMode = Shell::Mode(mode);
    shell.keywords = keywords;
    shell.fileType = fileType;
    client.controller->StartSearch();

    QStringList gotTree;
    QStringList gotHtml;
    // Rows are read in pairs by index, and the html list may be shorter or empty, as in site
    // modes.
    for (int i = 0; i < lstTree.count(); ++i) {
        gotTree << lstTree.text(i) + u'|' + lstTree.tag(i);
        if (i < lstHTML.count())
            gotHtml << lstHTML.text(i) + u'|' + lstHTML.tag(i);
    }
    QCOMPARE(lstHTML.count(), html.size());
    // Pairs stay together: position i of both lists belongs to one result.
    QStringList pairs;
    for (int i = 0; i < gotHtml.size(); ++i)
        pairs << gotTree[i] + u" @ "_s + gotHtml[i];
    gotTree.sort();
    tree.sort();
    QCOMPARE(gotTree, tree);
    gotHtml.sort();
    html.sort();
    QCOMPARE(gotHtml, html);
    for (const QString &pair : pairs) {
        const QString address = pair.section(u" @ "_s, 0, 0).section(u'|', 1);
        const QString site = pair.section(u" @ "_s, 1).section(u'|', 1);
        QVERIFY2(address.startsWith(site), qPrintable(pair));
    }
    // A clean run ends with status Done and no messages recorded by the scripted shell.
    QCOMPARE(shell.status, u"Done"_s);
    QCOMPARE(shell.scripted.messages(), QStringList());
}

// What a first start on a fresh machine does: the server crawls its own demo folder into an
// empty index, and "demo" with "*Audio Files" lists every demo tone with the folder as site.
void tst_SearchServer::demoFolderOnAFreshIndex()
{
    // Uses its own empty store, service and listener, so the shared index's files do not appear;
    // the crawl fetches the server's own /demo/ listing over HTTP and must return 0.
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<IndexStore> store = IndexStore::open(dir.filePath(u"fresh.db"_s), &error);
    QVERIFY2(store, qPrintable(error));
    SearchService::Config config;
    config.publicHost = u"unused.test"_s;
    SearchService service(*store, config);
    HttpListener listener({}, [&service](const HttpListener::Request &request, int worker) {
        return service.handle(request, worker);
    });
    QVERIFY2(listener.start(&error), qPrintable(error));
    const QString host = u"127.0.0.1:"_s + QString::number(listener.port());

    CrawlSettings settings;
    settings.requestsPerSecond = 50;
    CrawlJob job(*store, settings);
    QCOMPARE(job.run({QUrl(u"http://"_s + host + u"/demo/"_s)}), 0);

    ClientSearch client(host);
    client.shell.keywords = u"demo"_s;
    client.shell.fileType = u"*Audio Files"_s;
    client.controller->StartSearch();
    QStringList tree;
    QStringList expected;
    for (int i = 0; i < client.lstTree.count(); ++i) {
        tree << client.lstTree.text(i) + u'|' + client.lstTree.tag(i);
        // Each result's site is the demo folder itself.
        QCOMPARE(client.lstHTML.tag(i), u"http://"_s + host + u"/demo/"_s);
    }
    for (const DemoDirectory::DemoFile &file : DemoDirectory::files())
        expected << file.name + u"|http://"_s + host + u"/demo/"_s + file.name;
    tree.sort();
    expected.sort();
    QCOMPARE(tree, expected);
    QCOMPARE(client.lstHTML.count(), expected.size());
    listener.stop();
}

// A file stored while the server runs is found by the very next query (the copy in memory
// is then out of date and small, so the store answers), and from memory once the copy is
// made again.
void tst_SearchServer::newFilesFoundAtOnce()
{
    // 'zebra' first finds nothing. After a zebra file is stored, the next query finds it at once,
    // and once waitForFilesInMemory reports the copy made again, the same query is answered from
    // memory, raising filesAnsweredFromMemory by exactly one.
    const QByteArray target = "/search.asp?T1=zebra&V=3.1&P=M&ALL=1&";
    QVERIFY(search(target).files.isEmpty());
    QString error;
    QVERIFY2(m_store->upsertFiles({file(kSiteA, u"/new/"_s, u"zebra crossing.mp3"_s, u"MP3"_s)},
                                  QDateTime::currentDateTimeUtc(), &error),
             qPrintable(error));
    QCOMPARE(search(target).files.size(), 1);
    QVERIFY(m_service->waitForFilesInMemory(10000));
    const qint64 fromMemory = m_service->filesAnsweredFromMemory();
    const Found found = search(target);
    QCOMPARE(found.files.size(), 1);
    QVERIFY(found.files.first().startsWith(u"zebra crossing.mp3|"_s));
    QCOMPARE(m_service->filesAnsweredFromMemory(), fromMemory + 1);
}

QTEST_GUILESS_MAIN(tst_SearchServer)
#include "tst_searchserver.moc"
