/*
 * Runs a web search end to end against real components and checks what the window, the lists and
 * the servers saw once it ended. Each test builds a Search fixture, which writes its engine rows
 * to a temporary list file, loads them, and gives the controller the shell, four lists, engine
 * list, 22 HTTP clients, fetch timer and live settings; the test then adjusts settings and calls
 * StartSearch. The checks made right after StartSearch rely on it returning only once the search
 * has finished or been stopped. Pages come from a local HTTP server, whose log RequestLog reads
 * from an offset taken before the search, or from a ScriptedHttpPeer that answers every query with
 * one page.
 */
#include "RecordingShell.h"
#include "ScriptedHttpPeer.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "components/TransferClient.h"
#include "websearch/EngineList.h"
#include "websearch/SearchController.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using Mode = Shell::Mode;

namespace {

// A web search over real components: the controller, 22 HTTP components, the fetch timer
// and the lists, with a recording stand-in for the window.
struct Search
{
    // Members are built in declaration order, so dir exists before engines takes its path.
    // QSaveFile writes the rows and commits them as a whole before LoadEngines reads the file.
    // LoadEngines reports through shell.scripted, which is why tests expecting no prompt compare
    // its messages with an empty list.
    explicit Search(const QList<EngineRecord> &engineRows)
        : engines(dir.path() + u"/HWEngines.lst"_s)
    {
        QSaveFile file(engines.filePath());
        file.open(QIODevice::WriteOnly);
        for (const EngineRecord &row : engineRows)
            file.write(EngineList::formatLine(row));
        file.commit();
        engines.LoadEngines(shell.scripted);
        // Several tests check that this timer is inactive once the search has ended.
        timerH.setInterval(100);
        // slots keeps the clients in array order as plain pointers; the unique_ptrs in clients own
        // them for the fixture's lifetime.
        QList<HttpClient *> slots;
        for (auto &client : clients) {
            client = std::make_unique<HttpClient>();
            slots.append(client.get());
        }
        // Defaults for every test: ten connections, HTTP and NNTP links on, FTP off, which is why
        // the first engine page's FTP link gives no result in filesFromTwoEngines. Tests change
        // these fields after the controller is built and before StartSearch, and the search
        // follows the changed values.
        live.connections = 10;
        live.chkHTTP = 1;
        live.chkFTP = 0;
        live.chkNNTP = 1;
        live.nntpServer = u"news.test"_s;
        controller = std::make_unique<SearchController>(SearchController::Parts {
            shell, tree, html, visited, temp, engines, slots, timerH, live});
        // Set last; tests that need other keywords or none overwrite them before StartSearch.
        shell.keywords = u"song"_s;
    }

    // What the window's Stop does to the parts a search uses.
    void stop()
    {
        // The timer stops first so it cannot fire during the teardown, then each client not
        // already disconnected is cancelled, and only then is the controller stopped. The status
        // is written last, so it still reads Cancelled. when stopEndsTheSearch checks it.
        timerH.stop();
        for (auto &client : clients) {
            if (client->connectionState() != u"Disconnected")
                client->cancel();
        }
        shell.cancelFlag = true;
        controller->stop();
        shell.setStatus(u"Cancelled."_s);
    }

    // Each entry as text|tag, so one comparison covers both the shown text and the stored address;
    // an empty list gives an empty QStringList.
    static QStringList rows(const ItemList &list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.text(i) + u'|' + list.tag(i);
        return out;
    }

    QTemporaryDir dir;
    RecordingShell shell;
    ItemList tree, html, visited, temp;
    EngineList engines;
    std::array<std::unique_ptr<HttpClient>, 22> clients;
    QTimer timerH;
    LiveSettings live;
    // Declared last so it is destroyed first, while every part it was given still exists.
    std::unique_ptr<SearchController> controller;
};

// Selected defaults to 1 and UseExplorer to 0. The '|' in an address is where the keywords go: an
// address ending in q=| is logged as q=song.
EngineRecord engine(const QString &name, const QString &address, int selected = 1,
                    int useExplorer = 0)
{
    EngineRecord record;
    record.Name = name;
    record.Address = address;
    record.Selected = selected;
    record.UseExplorer = useExplorer;
    return record;
}

// The request paths the local HTTP server logged from `offset` of its log on.
class RequestLog
{
public:
    // The offset is the log's size now, so paths() returns only requests made after construction;
    // a missing log has size 0.
    explicit RequestLog(const TestServers &servers)
        : m_file(servers.value(u"SERVERS_DIR"_s) + u"/http.log"_s)
    {
        m_offset = QFile(m_file).size();
    }

    QStringList paths() const
    {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(m_offset);
        // Only GET lines whose path contains /websearch/ are kept, in log order, so other traffic
        // in the shared log is skipped; a line holding "GET /websearch/engine1.html?q=song
        // HTTP/1.1" yields /websearch/engine1.html?q=song. A log that cannot be opened gives an
        // empty list.
        static const QRegularExpression request(u"\"GET (\\S+) HTTP/1\\.[01]\""_s);
        QStringList out;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const auto match = request.match(QString::fromLatin1(line));
            if (match.hasMatch() && match.captured(1).contains(u"/websearch/"))
                out << match.captured(1);
        }
        return out;
    }

private:
    QString m_file;
    qint64 m_offset = 0;
};

// Sorting both sides lets a comparison ignore the order in which parallel connections finished.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The two prompts that close a search that found nothing, in this order.
const QString kNoResults =
    u"No results were returned.  Try modifying the search (be more specific or more broad)."_s;
const QString kMoreEngines =
    u"You may also try selecting addional Search Engine Resources.  Click SETUP, then SAVE DIRECTORY / ENGINES."_s;

// The maker's server answers every query with the same page. A file page names the site of
// each file ("~~~") and lists Usenet postings; a site page lists sites ("@@@").
QByteArray makerPage(bool sites)
{
    // Site entries carry a count after @@@; the tests expect the links with @@@ and the count cut
    // off, and only Song Site and Other Site in the tree.
    if (sites)
        return ScriptedHttpPeer::reply(
            "<html><body>"
            "<a href=\"http://site.test/@@@12\">Song Site@@@12 files</a>\r\n"
            "<a href=\"http://other.test/@@@3\">Other Site@@@3 files</a>\r\n"
            "<a href=\"http://third.test/@@@1\">Song Site@@@1 file</a>\r\n"
            "</body></html>");
    // The file entry joins file and site with ~~~ in both address and text; tests expect the file
    // in the tree with Song Site in html, and the posting in the tree with None|None in html.
    return ScriptedHttpPeer::reply(
        "<html><body>"
        "<a href=\"http://files.test/a_song.mp3~~~http://site.test/\">a_song.mp3~~~Song Site</a>\r\n"
        "<a href=\"nntp://abc!d/alt.binaries.sounds/1\">song posting</a>\r\n"
        "</body></html>");
}

} // namespace

// QtTest runs these slots in declaration order, after initTestCase.
class tst_WebSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void filesFromTwoEngines();
    void connectionCountOneFetchesInQueueOrder();
    void makerServerQueries_data();
    void makerServerQueries();
    void top100WithAGroupAsksForOneType();
    void failedPagesAreReported();
    void noEngineSelected();
    void emptyKeywordsChangeNothing();
    void stopEndsTheSearch();
    void alternativeTransferFetchesAlone();
    void debugWindowGetsThePage();

private:
    // m_http is the local HTTP server's base URL, to which tests append paths.
    TestServers m_servers;
    QString m_http;
};

void tst_WebSearch::initTestCase()
{
    // If the ports cannot be read, failing here stops every test function from running.
    m_servers = TestServers::fromEnvironment({u"HTTP_PORT"_s, u"SILENT_PORT"_s, u"REFUSED_PORT"_s});
    QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
    m_http = m_servers.httpUrl(QString());
}

void tst_WebSearch::filesFromTwoEngines()
{
    // The third engine is not selected, so its never= query must not appear in the log. Engine
    // Two's page comes from the slow path in pieces, so results arrive across several reads.
    Search s({engine(u"Engine One"_s, m_http + u"/websearch/engine1.html?q=|"_s),
              engine(u"Engine Two"_s,
                     m_http + u"/slow/websearch/engine2.html?chunk=50&interval=2&q=|"_s),
              engine(u"Not Selected"_s, m_http + u"/websearch/engine1.html?never=|"_s, 0)});
    const RequestLog log(m_servers);
    s.controller->StartSearch();

    QCOMPARE(s.shell.scripted.messages(), QStringList());
    QCOMPARE(s.shell.status, u"Done"_s);
    const QStringList results = Search::rows(s.tree);
    const QString local = m_http;
    for (const QString &expected :
         {u"First Song|"_s + local + u"/websearch/files/first song.mp3"_s,
          u"Second song|http://files.test/music/second_song.mp3"_s,
          u"redirected|http://files.test/third_song.mp3"_s,
          u"fifth_song.mp3|http://files.test/dir/fifth_song.mp3"_s,
          u"Song Six|http://files.test/song six.MP3"_s,
          u"Seventh song|http://files.test/seventh_song.mp3"_s,
          u"Slow song 1|http://slow.test/archive/song_001.mp3"_s,
          u"Slow song 120|http://slow.test/archive/song_120.mp3"_s})
        QVERIFY2(results.contains(expected), qPrintable(expected));
    // 5 on the first page (its ftp link is off), 1 new on the second, 120 on the slow page
    // split in pieces.
    QCOMPARE(s.tree.count(), 126);
    // One html row per file result, each None|None here.
    QCOMPARE(s.html.count(), 126);
    QCOMPARE(Search::rows(s.html), QStringList(126, u"None|None"_s));
    // Two follow-up pages were fetched: engine1-2.html linked from the first page, and
    // engine1.html?page=1 linked from that one. Sorted because ten connections finish in any
    // order.
    QCOMPARE(sorted(log.paths()),
             sorted({u"/websearch/engine1.html?q=song"_s,
                     u"/slow/websearch/engine2.html?chunk=50&interval=2&q=song"_s,
                     u"/websearch/engine1-2.html?q=song&page=2"_s,
                     u"/websearch/engine1.html?q=song&page=1"_s}));
    // The caption holds the tree count after two leading blanks.
    QCOMPARE(s.shell.caption, u"  Search Results (126)"_s);
    QVERIFY(!s.shell.busy);
    QVERIFY(!s.shell.searchRunning);
    QVERIFY(s.shell.resultsEnabled);
    QVERIFY(s.shell.searchMenus);
    QCOMPARE(s.shell.focusedFirst, 1);
    // The keywords enter the history once.
    QCOMPARE(s.shell.history, QStringList {u"song"_s});
    QVERIFY(!s.timerH.isActive());
}

void tst_WebSearch::connectionCountOneFetchesInQueueOrder()
{
    Search s({engine(u"Engine One"_s, m_http + u"/websearch/engine1.html?q=|"_s),
              engine(u"Engine Two"_s, m_http + u"/websearch/engine2.html?q=|"_s)});
    // With one connection the log order is exactly the fetch order.
    s.live.connections = 1;
    const RequestLog log(m_servers);
    s.controller->StartSearch();
    // Follow-up pages go to the end of the queue.
    QCOMPARE(log.paths(),
             (QStringList {u"/websearch/engine1.html?q=song"_s, u"/websearch/engine2.html?q=song"_s,
                           u"/websearch/engine1-2.html?q=song&page=2"_s,
                           u"/websearch/engine1.html?q=song&page=1"_s}));
    QCOMPARE(s.tree.count(), 126);
}

void tst_WebSearch::makerServerQueries_data()
{
    // Each row sets the mode, whether only the maker's engines are used, keywords and file type,
    // and expects the request lines the peer received plus the tree and html rows.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("nvtOnly");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QStringList>("requests"); // in order when fetched one at a time
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("html");
    QTest::addColumn<bool>("sitePage");

    const QStringList fileResults {u"a_song.mp3|http://files.test/a_song.mp3"_s,
                                   u"song posting|nntp://abc!d/alt.binaries.sounds/1"_s};
    const QStringList fileSites {u"Song Site|http://site.test/"_s, u"None|None"_s};
    // Both maker engine rows become queries to /search.asp on the peer, not to the addresses
    // written in the rows: one for HTTP links with the audio group, one for Usenet with the news
    // server from live settings.
    QTest::newRow("both maker entries of the list")
        << int(Mode::Files) << false << "song" << "*Audio Files"
        << QStringList {u"GET /search.asp?T1=song&V=3.1&P=M&HTTP=1&Audio=1& HTTP/1.1"_s,
                        u"GET /search.asp?T1=song&V=3.1&P=M&SERVER=news.test&U=1& HTTP/1.1"_s}
        << fileResults << fileSites << false;
    // Two keywords: the file link has only one of them; Usenet postings are not filtered.
    QTest::newRow("maker engines only: usenet index first")
        << int(Mode::Files) << true << "big song" << "MP3 Files"
        << QStringList {u"GET /search.asp?T1=big+song&V=3.1&P=M&SERVER=news.test&U=1& HTTP/1.1"_s,
                        u"GET /search.asp?T1=big+song&V=3.1&P=M&HTTP=1&MP3=1& HTTP/1.1"_s}
        << QStringList {u"song posting|nntp://abc!d/alt.binaries.sounds/1"_s}
        << QStringList {u"None|None"_s} << false;
    // Websites mode sends a single H=1 query with no type; the tree gets site rows and html stays
    // empty.
    QTest::newRow("websites")
        << int(Mode::Websites) << false << "song" << ""
        << QStringList {u"GET /search.asp?T1=song&V=3.1&P=M&H=1 HTTP/1.1"_s}
        << QStringList {u"Song Site|http://site.test/"_s, u"Other Site|http://other.test/"_s}
        << QStringList {} << true;
    // Top 100 sends empty keywords with the chosen type as FT and S=1.
    QTest::newRow("top 100 of one type")
        << int(Mode::Top100) << false << "" << "Quicktime Files"
        << QStringList {u"GET /search.asp?T1=&V=3.1&P=M&FT=MOV&S=1 HTTP/1.1"_s}
        << QStringList {u"Song Site|http://site.test/"_s, u"Other Site|http://other.test/"_s}
        << QStringList {} << true;
}

void tst_WebSearch::makerServerQueries()
{
    QFETCH(int, mode);
    QFETCH(bool, nvtOnly);
    QFETCH(bool, sitePage);
    // The peer gives the same page to every request: the site page or the file page, by the row's
    // sitePage.
    ScriptedHttpPeer maker(makerPage(sitePage));
    QVERIFY(maker.listen());
    Search s({engine(u"Norvale Technologies"_s, u"http://maker.test/search.asp?T1=|"_s),
              engine(u"Norvale Technologies - Usenet Search"_s, u"http://maker.test/u?T1=|"_s),
              engine(u"Engine One"_s, m_http + u"/websearch/engine1.html?q=|"_s, 0)});
    // Queries go to the peer's own address.
    s.controller->setSearchServerHost(maker.host());
    s.shell.currentMode = Mode(mode);
    QFETCH(QString, keywords);
    s.shell.keywords = keywords;
    QFETCH(QString, fileType);
    s.shell.fileType = fileType;
    s.live.nvtOnly = nvtOnly ? 1 : 0;
    // One connection, so the requests arrive in the order the data rows list.
    s.live.connections = 1;
    s.controller->StartSearch();

    QStringList requests;
    for (const QByteArray &line : maker.requestLines())
        requests << QString::fromLatin1(line);
    QTEST(requests, "requests");
    QTEST(Search::rows(s.tree), "tree");
    QTEST(Search::rows(s.html), "html");
    QCOMPARE(s.shell.scripted.messages(), QStringList());
    QCOMPARE(s.shell.status, u"Done"_s);
}

void tst_WebSearch::top100WithAGroupAsksForOneType()
{
    ScriptedHttpPeer maker(makerPage(true));
    QVERIFY(maker.listen());
    Search s({});
    s.controller->setSearchServerHost(maker.host());
    s.shell.currentMode = Mode::Top100;
    s.shell.keywords.clear();
    s.shell.fileType = u"*Video Files"_s;
    s.shell.scripted.shown.clear(); // the empty engine list said so at loading
    s.controller->StartSearch();
    // A type group such as *Video Files is refused before any connection to the peer, and the
    // search still ends with Done.
    QCOMPARE(s.shell.scripted.messages(),
             QStringList {u"Please select specific file type to view top 100 websites."_s});
    QCOMPARE(s.shell.scripted.shown.first().icon, Prompts::Icon::Critical);
    QCOMPARE(maker.connections(), 0);
    QCOMPARE(s.shell.status, u"Done"_s);
}

void tst_WebSearch::failedPagesAreReported()
{
    // A port that refuses connections, giving the Could Not Connect error.
    const QString dead = u"http://127.0.0.1:"_s + QString::number(m_servers.port(u"REFUSED_PORT"_s));
    Search s({engine(u"Missing"_s, m_http + u"/websearch/missing.html?q=|"_s),
              engine(u"Dead"_s, dead + u"/search?q=|"_s)});
    s.controller->StartSearch();
    const QStringList messages = s.shell.scripted.messages();
    // The two errors come in whichever order the fetches fail, so only they are sorted; the
    // closing prompts follow in fixed order.
    QCOMPARE(messages.size(), 4);
    QCOMPARE(sorted(messages.mid(0, 2)),
             sorted({u"Error 404 : Object Not Found - Missing"_s,
                     u"Error : Could Not Connect - Dead"_s}));
    QCOMPARE(messages.mid(2), (QStringList {kNoResults, kMoreEngines}));
    const auto &shown = s.shell.scripted.shown;
    QCOMPARE(shown[0].icon, Prompts::Icon::Critical);
    QCOMPARE(shown[1].icon, Prompts::Icon::Critical);
    QCOMPARE(shown[2].icon, Prompts::Icon::None);
    QCOMPARE(shown[3].icon, Prompts::Icon::Information);
    QCOMPARE(shown[3].title, u"No Results"_s);
    // The last error stays visible in panel 2 after the search.
    QVERIFY(s.shell.errorFlag != 0);
    QCOMPARE(s.shell.status, u"Done"_s);
}

void tst_WebSearch::noEngineSelected()
{
    // With every engine unselected, the error comes first, then the same two closing prompts as a
    // search with no results.
    Search s({engine(u"Engine One"_s, m_http + u"/websearch/engine1.html?q=|"_s, 0)});
    s.controller->StartSearch();
    QCOMPARE(s.shell.scripted.messages(),
             (QStringList {u"Error : No Engines Selected. Please Select Search Engines."_s,
                           kNoResults, kMoreEngines}));
}

void tst_WebSearch::emptyKeywordsChangeNothing()
{
    Search s({engine(u"Engine One"_s, m_http + u"/websearch/engine1.html?q=|"_s)});
    // The existing row must survive: empty keywords end the search before the lists are touched.
    s.tree.insertItem(-1, u"kept"_s, u"http://h/kept.mp3"_s);
    s.shell.keywords.clear();
    s.controller->StartSearch();
    QCOMPARE(s.shell.scripted.messages(), QStringList {u"Please Enter Keywords for Search"_s});
    QCOMPARE(s.shell.scripted.shown.last().icon, Prompts::Icon::Critical);
    QCOMPARE(s.tree.count(), 1);
    QVERIFY(!s.shell.busy);
}

void tst_WebSearch::stopEndsTheSearch()
{
    const QString silent = u"http://127.0.0.1:"_s + QString::number(m_servers.port(u"SILENT_PORT"_s));
    // The silent engine keeps a fetch open, so the search cannot reach Done by itself before
    // stop().
    Search s({engine(u"Silent"_s, silent + u"/search?q=|"_s),
              engine(u"Engine Two"_s,
                     m_http + u"/slow/websearch/engine2.html?chunk=20&interval=20&q=|"_s)});
    // Stop once the slow page has delivered some results.
    QObject context;
    // context is declared after s and so destroyed before it, removing this connection, whose
    // lambda holds s by reference, first. stop() is queued with singleShot(0) rather than called
    // here, so it runs after the insertion that emitted itemsInserted has returned.
    QObject::connect(&s.tree, &ItemList::itemsInserted, &context, [&s] {
        if (s.tree.count() == 3)
            QTimer::singleShot(0, &s.tree, [&s] { s.stop(); });
    });
    s.controller->StartSearch();
    QCOMPARE(s.shell.status, u"Cancelled."_s);
    QCOMPARE(s.shell.scripted.messages(), QStringList());
    // At least the three rows seen at the stop, fewer than the 120 the slow page holds.
    QVERIFY(s.tree.count() >= 3 && s.tree.count() < 120);
    QVERIFY(!s.shell.cancelFlag); // cleared when the search returned to idle
    QVERIFY(!s.shell.busy);
    QVERIFY(!s.timerH.isActive());
    // Nothing of the stopped search arrives afterwards.
    const int found = s.tree.count();
    QTest::qWait(300);
    QCOMPARE(s.tree.count(), found);
}

void tst_WebSearch::alternativeTransferFetchesAlone()
{
    // The flag goes by host, so the flagged engine sits on another name of the server.
    const QString other = u"http://localhost:"_s + QString::number(m_servers.port(u"HTTP_PORT"_s));
    // UseExplorer is 1 for Old Engine, so its page goes through the controller's transfer client;
    // the large, slow page keeps that transfer receiving long enough for other fetches to show up
    // if they ran.
    Search s({engine(u"Old Engine"_s,
                     other + u"/slow/websearch/engine2.html?chunk=2000&interval=20&q=|"_s, 1, 1),
              engine(u"Engine One"_s, m_http + u"/websearch/engine1.html?q=|"_s)});
    bool othersRanDuringTransfer = false;
    int resultsBeforeTransferEnded = -1;
    QObject context;
    QObject::connect(&s.controller->transfer(), &TransferClient::stateChanged, &context,
                     [&](int state) {
                         if (state == TransferClient::ReceivingResponse) {
                             for (const auto &client : s.clients)
                                 othersRanDuringTransfer = othersRanDuringTransfer || client->busy();
                             othersRanDuringTransfer = othersRanDuringTransfer || s.timerH.isActive();
                         }
                         if (state == TransferClient::ResponseCompleted)
                             resultsBeforeTransferEnded = s.tree.count();
                     });
    s.controller->StartSearch();
    QVERIFY(!othersRanDuringTransfer);
    // The page is scanned only once it is all in.
    QCOMPARE(resultsBeforeTransferEnded, 0);
    QCOMPARE(s.tree.count(), 126);
    QCOMPARE(s.shell.scripted.messages(), QStringList());
}

void tst_WebSearch::debugWindowGetsThePage()
{
    Search s({engine(u"Engine One"_s, m_http + u"/websearch/engine1.html?q=|"_s)});
    // One connection fixes the fetch order, and so which page reaches the debug window last.
    s.live.connections = 1;
    s.shell.debugMarked = true;
    s.controller->StartSearch();
    // The last page fetched was the first page again, through its own follow-up link.
    QTRY_VERIFY(s.shell.debugText.startsWith(u"<html><head><title>Engine One"_s));
    QVERIFY(s.shell.debugText.contains(u"</body></html>"_s));
}

// Runs with a QCoreApplication and no GUI; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_WebSearch)
#include "tst_websearch.moc"
