// A whole web search against curl: 200 result pages on the local HTTP server, fetched over
// 10 connections by a real SearchController (the fetch timer, 22 HTTP components, the
// scanner and the classifier) and by `curl --parallel --parallel-max 10`, in the same run.
// The search runs twice per round, once with a QNetworkAccessManager per HTTP component
// and once with one manager shared by all 22, each in a child process of its own so that
// its peak memory and thread count are its own.
//
//   bench_websearch [ROUNDS]      (default 11: a search takes about a tenth of a second,
//                                 so single rounds scatter widely)
//
// The pages: 50 engine pages (the engine list holds at most 51 engines), each with three
// follow-up links ("/bench/pNNN.html?q=song&x=1": the keyword, "?" and "&", so the
// classifier queues them) to 150 more pages; every page carries its own media links, so
// the results show which pages were read. Each search is checked against the server's
// request log (200 requests, 200 different pages) and its results; any difference ends
// the program with a failure.
//
// Starts its own servers through BenchServers, as the other benchmarks do (scripts/test-
// servers of HAULWAVE_SOURCE_DIR or of this tree, in a temporary folder, the script's large
// files cached beside this program or in HAULWAVE_TEST_CACHE).

#include "BenchStats.h"
#include "BenchServers.h"
#include "RecordingShell.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "components/waitWhile.h"
#include "websearch/EngineList.h"
#include "websearch/SearchController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEngines = 50;
constexpr int kFollowUpsPerEngine = 3;
constexpr int kPages = kEngines * (1 + kFollowUpsPerEngine);
constexpr int kMediaPerPage = 6;
constexpr int kConnections = 10;
constexpr int kClients = 22; // the main window's page-fetch components
const QString kKeyword = u"song"_s;

QString pagePath(int page)
{
    return u"/bench/p%1.html"_s.arg(page, 3, 10, QLatin1Char('0'));
}

// The address a search asks for: engine pages through the engine's "?q=|" template,
// follow-ups as their links name them.
QString pageAddress(const QString &base, int page)
{
    return base + pagePath(page)
        + (page < kEngines ? u"?q="_s + kKeyword : u"?q="_s + kKeyword + u"&x=1"_s);
}

QString mediaLink(int page, int item)
{
    return u"http://files.test/bench/p%1/song_%2.mp3"_s.arg(page, 3, 10, QLatin1Char('0')).arg(item);
}

// A result page of a few KiB: media links with the keyword, links the search ignores
// (no keyword), text around them, and on engine pages the links to the follow-ups.
QByteArray pageText(int page)
{
    QString html = u"<html><head><title>Bench engine: results for song, page %1</title></head>\n"
                   "<body>\n<h1>Results</h1>\n<table>\n"_s.arg(page);
    for (int item = 1; item <= kMediaPerPage; ++item) {
        html += u"<tr><td><a href=\"%1\">Song %2 of page %3</a></td>"
                "<td>3.%2 MB, 128 kbit/s, found on a server near you; reliable source.</td></tr>\n"
                "<tr><td><a href=\"http://www.ads.test/offer_%2.html\">Offer %2</a></td>"
                "<td>Unrelated offer text that every result page of this engine repeats.</td></tr>\n"_s
                    .arg(mediaLink(page, item))
                    .arg(item)
                    .arg(page);
    }
    html += u"</table>\n"_s;
    for (int line = 0; line < 12; ++line)
        html += u"<p class=\"note\">Results are sorted by relevance; links are checked now and then, "
                "and sizes are what the hosting server reported.</p>\n"_s;
    html += u"<p>"_s;
    if (page < kEngines) {
        for (int k = 0; k < kFollowUpsPerEngine; ++k) {
            const int next = kEngines + page * kFollowUpsPerEngine + k;
            html += u"<a href=\"%1?q=%2&x=1\">More results %3</a>\n"_s.arg(pagePath(next), kKeyword)
                        .arg(k + 1);
        }
    }
    html += u"<a href=\"/help.html\">Help</a> <a href=\"http://www.ads.test/\">Advertise</a></p>\n"
            "</body></html>\n"_s;
    return html.toUtf8();
}

bool writePages(const QString &root, QString *problem)
{
    if (!QDir().mkpath(root + u"/bench"_s)) {
        *problem = u"cannot make "_s + root + u"/bench"_s;
        return false;
    }
    for (int page = 0; page < kPages; ++page) {
        QFile file(root + pagePath(page));
        if (!file.open(QIODevice::WriteOnly) || file.write(pageText(page)) < 0) {
            *problem = file.fileName() + u": "_s + file.errorString();
            return false;
        }
    }
    return true;
}

// The server's request log from a given point on: how many /bench/ pages were asked for,
// and how many different ones.
class RequestLog
{
public:
    explicit RequestLog(const TestServers &servers)
        : m_file(servers.value(u"SERVERS_DIR"_s) + u"/http.log"_s)
    {
        mark();
    }

    void mark() { m_offset = QFileInfo(m_file).size(); }

    // {requests, distinct pages}
    std::pair<int, int> benchRequests() const
    {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return {-1, -1};
        file.seek(m_offset);
        static const QRegularExpression request(u"\"GET (/bench/\\S+) HTTP/1\\.[01]\""_s);
        int count = 0;
        QSet<QString> pages;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const auto match = request.match(QString::fromLatin1(line));
            if (match.hasMatch()) {
                ++count;
                pages.insert(match.captured(1));
            }
        }
        return {count, int(pages.size())};
    }

private:
    QString m_file;
    qint64 m_offset = 0;
};

// User + system processor seconds of this process (all threads) or of its waited-for
// children: less sensitive to other load than the wall clock.
double processorSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int threadCount()
{
    return int(QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

long maxResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

long residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// ---- the search, in a child process: `bench_websearch --child own|shared SERVERS_ENV` ----

struct Search
{
    Search(const QString &base, QNetworkAccessManager *shared)
        : engines(dir.path() + u"/HWEngines.lst"_s)
    {
        QSaveFile file(engines.filePath());
        file.open(QIODevice::WriteOnly);
        for (int page = 0; page < kEngines; ++page) {
            EngineRecord record;
            record.Name = u"Bench Engine %1"_s.arg(page + 1);
            record.Address = base + pagePath(page) + u"?q=|"_s;
            record.Selected = 1;
            file.write(EngineList::formatLine(record));
        }
        file.commit();
        engines.LoadEngines(shell.scripted);
        timerH.setInterval(100); // as the main window sets it
        QList<HttpClient *> slots;
        for (auto &client : clients) {
            client = shared ? std::make_unique<HttpClient>(shared) : std::make_unique<HttpClient>();
            slots.append(client.get());
        }
        live.connections = kConnections;
        live.chkHTTP = 1;
        live.chkFTP = 0;
        live.chkNNTP = 0;
        live.autoVerify = 0;
        controller = std::make_unique<SearchController>(SearchController::Parts {
            shell, tree, html, visited, temp, engines, slots, timerH, live});
        shell.keywords = kKeyword;
        shell.fileType = u"*Audio Files"_s;
    }

    // Every component fetches one small file at once, as the window's would have done
    // after a while of use; afterwards each is idle with its connection kept open.
    bool useEveryClient(const QString &url)
    {
        int pending = int(clients.size());
        bool failed = false;
        QObject context;
        for (auto &client : clients) {
            QObject::connect(client.get(), &HttpClient::documentOutput, &context,
                             [&](HttpDocument *d) {
                                 if (d->state() == HttpDocument::Ends)
                                     --pending;
                             });
            QObject::connect(client.get(), &HttpClient::error, &context, [&](int number) {
                std::fprintf(stderr, "warm-up fetch failed: %d\n", number);
                failed = true;
                --pending;
            });
            client->fetch(url);
        }
        waitWhile([&] { return pending > 0; }, nullptr);
        return !failed;
    }

    struct Timing
    {
        double seconds = 0;
        double processor = 0;
    };

    // Runs one search; nullopt (after saying why) when it did not read every page once.
    std::optional<Timing> run(RequestLog &log)
    {
        log.mark();
        const double processorBefore = processorSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        controller->StartSearch();
        const Timing timing {timer.nsecsElapsed() / 1e9,
                             processorSeconds(RUSAGE_SELF) - processorBefore};

        const auto [requests, distinct] = log.benchRequests();
        QSet<QString> pagesSeen;
        static const QRegularExpression media(u"^http://files\\.test/bench/(p\\d{3})/song_\\d\\.mp3$"_s);
        for (int i = 0; i < tree.count(); ++i) {
            const auto match = media.match(tree.tag(i));
            if (match.hasMatch())
                pagesSeen.insert(match.captured(1));
        }
        const QStringList messages = shell.scripted.messages();
        if (requests != kPages || distinct != kPages || tree.count() != kPages * kMediaPerPage
            || pagesSeen.size() != kPages || !messages.isEmpty() || shell.status != u"Done"_s) {
            std::fprintf(stderr,
                         "search did not read each of the %d pages once: %d requests of %d "
                         "pages in the server's log, %d results from %d pages (want %d), "
                         "status \"%s\", messages: %s\n",
                         kPages, requests, distinct, int(tree.count()), int(pagesSeen.size()),
                         kPages * kMediaPerPage, qPrintable(shell.status),
                         qPrintable(messages.join(u" | "_s)));
            return std::nullopt;
        }
        return timing;
    }

    QTemporaryDir dir;
    RecordingShell shell;
    ItemList tree, html, visited, temp;
    EngineList engines;
    std::array<std::unique_ptr<HttpClient>, kClients> clients;
    QTimer timerH;
    LiveSettings live;
    std::unique_ptr<SearchController> controller;
};

int runChild(const QString &variant, const QString &serversEnv)
{
    const TestServers servers = TestServers::fromFile(serversEnv, {u"HTTP_PORT"_s, u"SERVERS_DIR"_s});
    if (!servers.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(servers.errorString()));
        return 1;
    }
    const bool shared = variant == u"shared"_s;
    std::unique_ptr<QNetworkAccessManager> manager;
    if (shared)
        manager = std::make_unique<QNetworkAccessManager>();
    const int threadsBefore = threadCount();
    auto search = std::make_unique<Search>(servers.httpUrl(QString()), manager.get());
    const int threadsBuilt = threadCount();
    if (!search->useEveryClient(servers.httpUrl(u"/small.txt"_s)))
        return 1;
    const int threadsIdle = threadCount();
    const long residentIdle = residentKiB();

    RequestLog log(servers);
    // The first search is not measured: it pays for what a running program has done once.
    if (!search->run(log))
        return 1;
    const std::optional<Search::Timing> timing = search->run(log);
    if (!timing)
        return 1;
    std::printf("threads-before %d\nthreads-built %d\nthreads-idle %d\nrss-idle %ld\n"
                "seconds %.6f\nprocessor %.6f\nmaxrss %ld\n",
                threadsBefore, threadsBuilt, threadsIdle, residentIdle, timing->seconds,
                timing->processor, maxResidentKiB());
    return 0;
}

// ---- the parent: servers, pages, curl, the children, the figures ----

struct ChildRun
{
    double seconds = 0;
    double processor = 0;
    int threadsBefore = 0, threadsBuilt = 0, threadsIdle = 0;
    long residentIdle = 0, maxResident = 0;
};

std::optional<ChildRun> runSearchChild(const QString &variant, const QString &serversEnv)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {u"--child"_s, variant, serversEnv});
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        std::fprintf(stderr, "the %s search failed (%s)\n", qPrintable(variant),
                     qPrintable(child.errorString()));
        return std::nullopt;
    }
    QHash<QString, QString> values;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            values.insert(QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]));
    }
    ChildRun run;
    run.seconds = values.value(u"seconds"_s).toDouble();
    run.processor = values.value(u"processor"_s).toDouble();
    run.threadsBefore = values.value(u"threads-before"_s).toInt();
    run.threadsBuilt = values.value(u"threads-built"_s).toInt();
    run.threadsIdle = values.value(u"threads-idle"_s).toInt();
    run.residentIdle = values.value(u"rss-idle"_s).toLong();
    run.maxResident = values.value(u"maxrss"_s).toLong();
    if (run.seconds <= 0) {
        std::fprintf(stderr, "the %s search printed no time\n", qPrintable(variant));
        return std::nullopt;
    }
    return run;
}

// curl fetching the same addresses over at most 10 connections; nullopt unless each page
// answered 200 and the server saw each once.
struct CurlRun
{
    double seconds = 0;
    double processor = 0;
};

std::optional<CurlRun> runCurl(const QStringList &addresses, RequestLog &log)
{
    QStringList arguments {u"--parallel"_s, u"--parallel-max"_s, QString::number(kConnections),
                           u"-s"_s, u"-w"_s, u"%{http_code}\\n"_s};
    for (const QString &address : addresses)
        arguments << u"-o"_s << u"/dev/null"_s << address;
    log.mark();
    QProcess curl;
    const double processorBefore = processorSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    curl.start(u"curl"_s, arguments);
    const bool finished = curl.waitForFinished(300000);
    const CurlRun run {timer.nsecsElapsed() / 1e9, processorSeconds(RUSAGE_CHILDREN) - processorBefore};
    const QByteArray codes = curl.readAllStandardOutput();
    const auto [requests, distinct] = log.benchRequests();
    if (!finished || curl.exitCode() != 0 || codes.count("200\n") != addresses.size()
        || requests != addresses.size() || distinct != addresses.size()) {
        std::fprintf(stderr, "curl did not fetch each page once: exit %d, %lld answers 200, "
                             "%d requests of %d pages in the server's log (%s)\n",
                     curl.exitCode(), qlonglong(codes.count("200\n")), requests, distinct,
                     qPrintable(curl.errorString()));
        return std::nullopt;
    }
    return run;
}

struct Series
{
    std::vector<double> seconds;
    std::vector<double> processor;
    double best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double middle() const { return median(seconds); }
};

// Besides best and median, the median of the rounds' own ratios: a round's search and
// curl run back to back, so a change in the machine's speed between rounds cancels out.
void printFigures(const char *name, const Series &series, const Series &curl)
{
    std::vector<double> paired;
    for (size_t i = 0; i < series.seconds.size(); ++i)
        paired.push_back(curl.seconds[i] / series.seconds[i]);
    std::printf("%-23s best %6.3f s %7.1f pages/s %5.2f of curl   median %6.3f s %7.1f pages/s "
                "%5.2f of curl   per round %5.2f of curl   cpu %.3f s\n",
                name, series.best(), kPages / series.best(), curl.best() / series.best(),
                series.middle(), kPages / series.middle(), curl.middle() / series.middle(),
                median(paired), median(series.processor));
}

int runParent(int rounds)
{
    const BenchServers benchServers({u"HTTP_PORT"_s, u"HTTP_ROOT"_s, u"SERVERS_DIR"_s});
    if (!benchServers.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(benchServers.errorString()));
        return 1;
    }
    const TestServers &servers = benchServers.servers();
    // The children read the same list of servers.
    const QString serversEnv = servers.value(u"SERVERS_DIR"_s) + u"/servers.env"_s;
    QString problem;
    if (!writePages(servers.httpRoot(), &problem)) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    const QString base = servers.httpUrl(QString());
    QStringList addresses;
    for (int page = 0; page < kPages; ++page)
        addresses << pageAddress(base, page);
    RequestLog log(servers);

    std::printf("Web search vs curl: %d pages (%d engine pages with %d follow-ups each), "
                "%lld bytes each or so, on %s; %d connections, fetch timer 100 ms\n",
                kPages, kEngines, kFollowUpsPerEngine, qlonglong(pageText(0).size()),
                qPrintable(base), kConnections);
    std::printf("curl --parallel --parallel-max %d -s -o /dev/null URL ... (one -o per URL)\n\n",
                kConnections);

    // Unmeasured: brings the pages into the page cache and the server's code into memory.
    if (!runCurl(addresses, log))
        return 1;

    Series own, shared, curl;
    std::vector<ChildRun> ownRuns, sharedRuns;
    std::printf("round  own managers s  pages/s  shared manager s  pages/s  curl s  pages/s  "
                "own/curl  shared/curl\n");
    // Interleaved, so a change in the machine's load hits every contestant alike.
    for (int round = 1; round <= rounds; ++round) {
        const std::optional<CurlRun> c = runCurl(addresses, log);
        const std::optional<ChildRun> o = runSearchChild(u"own"_s, serversEnv);
        const std::optional<ChildRun> s = runSearchChild(u"shared"_s, serversEnv);
        if (!c || !o || !s)
            return 1;
        curl.seconds.push_back(c->seconds);
        curl.processor.push_back(c->processor);
        own.seconds.push_back(o->seconds);
        own.processor.push_back(o->processor);
        shared.seconds.push_back(s->seconds);
        shared.processor.push_back(s->processor);
        ownRuns.push_back(*o);
        sharedRuns.push_back(*s);
        std::printf("%5d  %14.3f  %7.1f  %16.3f  %7.1f  %6.3f  %7.1f  %8.2f  %11.2f\n", round,
                    o->seconds, kPages / o->seconds, s->seconds, kPages / s->seconds,
                    c->seconds, kPages / c->seconds, c->seconds / o->seconds,
                    c->seconds / s->seconds);
    }
    std::printf("\n");
    printFigures("search, own managers", own, curl);
    printFigures("search, shared manager", shared, curl);
    printFigures("curl", curl, curl);
    std::printf("(a slot whose page ends gets the next one at once, the 100 ms fetch timer "
                "is the backstop; goal: 0.8 of curl)\n\n");

    const auto describe = [](const char *name, const std::vector<ChildRun> &runs) {
        std::vector<double> peak, idle;
        for (const ChildRun &run : runs) {
            peak.push_back(run.maxResident / 1024.0);
            idle.push_back(run.residentIdle / 1024.0);
        }
        const ChildRun &first = runs.front();
        std::printf("%-15s threads: %d before the clients, %d with %d clients built, %d idle "
                    "after each client fetched once; RSS idle %.1f MiB; peak (ru_maxrss) "
                    "median %.1f MiB, highest %.1f MiB\n",
                    name, first.threadsBefore, first.threadsBuilt, kClients, first.threadsIdle,
                    median(idle), median(peak), *std::max_element(peak.begin(), peak.end()));
    };
    describe("own managers", ownRuns);
    describe("shared manager", sharedRuns);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == u"--child"_s)
        return runChild(arguments[2], arguments[3]);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    return runParent(rounds);
}
