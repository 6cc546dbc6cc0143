// haulwave-server: the maker's search server. Answers the desktop program's discovery,
// searches and sign-ups over HTTP from an index of media files, and fills that index by
// crawling open directories and FTP servers.

#include "index/IndexStore.h"
#include "server/CrawlJob.h"
#include "server/HttpListener.h"
#include "server/SearchService.h"
#include "server/ServerLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Set only by requestStop; crawl hands its address to CrawlJob::run, while serve waits with
// sigwait instead of reading it.
std::atomic<bool> g_stop{false};

// The SIGINT and SIGTERM handler; storing to the atomic flag is all it does.
void requestStop(int)
{
    g_stop = true;
}

// Prints to stderr and returns 2, the exit status main and crawl use for a bad command line.
int usage()
{
    std::fputs("usage: haulwave-server serve [--listen ADDR:PORT] [--public-host HOST:PORT]\n"
               "                             [--store ADDRESS] [--threads N] [--no-demo]\n"
               "                             [--no-files-in-memory]\n"
               "       haulwave-server crawl [--store ADDRESS] [--depth N] [--pages N]\n"
               "                             [--rate REQUESTS_PER_SECOND] URL...\n"
               "       haulwave-server stats [--store ADDRESS]\n"
               "ADDRESS: a SQLite file (or sqlite:PATH) or postgresql://user@host:port/db;\n"
               "default: the file index.db in the user's data folder.\n",
               stderr);
    return 2;
}

QString defaultStore()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + u"/haulwave-server"_s;
    // The folder is made first so the store can create its file there; a failure here shows up
    // later as an open error in openStore.
    QDir().mkpath(folder);
    return folder + u"/index.db"_s;
}

std::unique_ptr<IndexStore> openStore(const QCommandLineParser &parser)
{
    // The --store value is passed on as written, or else the default file; on failure the address
    // and error are logged and null is returned, and every caller then exits with 1.
    const QString address = parser.isSet(u"store"_s) ? parser.value(u"store"_s) : defaultStore();
    QString error;
    std::unique_ptr<IndexStore> store = IndexStore::open(address, &error);
    if (!store)
        ServerLog::line(u"cannot open the index store "_s + address + u": "_s + error);
    return store;
}

// Each waiting client holds a descriptor; the soft limit (often 1024) would refuse new
// clients long before the listener's own connection limit.
void raiseDescriptorLimit()
{
    rlimit limit{};
    // The soft limit is raised only when it is below the hard limit, and a failing setrlimit is
    // ignored, so the server runs on with the old limit.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int serve(const QCommandLineParser &parser)
{
    QString listen = parser.isSet(u"listen"_s) ? parser.value(u"listen"_s) : u"127.0.0.1:8470"_s;
    // The port is split at the last colon so a bracketed IPv6 address works: "[::1]:8470" gives
    // "[::1]" and 8470, and the brackets are stripped below. Without a colon the port is -1 and
    // portOk stays false; an empty or non-numeric port also fails toInt, and all of these return
    // 2.
    const qsizetype colon = listen.lastIndexOf(u':');
    bool portOk = false;
    const int port = colon < 0 ? -1 : listen.mid(colon + 1).toInt(&portOk);
    if (!portOk || port < 0 || port > 65535) {
        ServerLog::line(u"--listen wants ADDRESS:PORT, not "_s + listen);
        return 2;
    }
    QString address = listen.left(colon);
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);

    std::unique_ptr<IndexStore> store = openStore(parser);
    if (!store)
        return 1;

    HttpListener::Options options;
    options.address = address;
    options.port = quint16(port);
    // An explicit count is at least 1, so a non-number, which toInt reads as 0, gives 1; the
    // default is at least 2, so a machine reporting 1 ideal thread still gets 2.
    options.threads = parser.isSet(u"threads"_s)
        ? std::max(1, parser.value(u"threads"_s).toInt())
        : std::max(2, QThread::idealThreadCount());

    SearchService::Config config;
    config.publicHost = parser.isSet(u"public-host"_s) ? parser.value(u"public-host"_s)
                                                       : QStringLiteral(HAULWAVE_MAKER_HOST);
    // The service's reader slots are one per worker, so this must match the listener's thread
    // count for every worker index to have a slot.
    config.workers = options.threads;
    config.demo = !parser.isSet(u"no-demo"_s);
    config.filesInMemory = !parser.isSet(u"no-files-in-memory"_s);
    SearchService service(*store, config);

    // The listener's threads must not take SIGINT/SIGTERM: the main thread waits for them.
    // A handler first, since a shell starts background jobs with SIGINT ignored, and an
    // ignored signal never reaches sigwait.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before the listener exists because new threads inherit it, leaving SIGINT
    // and SIGTERM to the main thread's sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, writing to a client that has closed its connection gives a write error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    // Declared after the store and the service, so it is destroyed first, and no request reaches a
    // destroyed service or store.
    HttpListener listener(
        options,
        [&service](const HttpListener::Request &request, int worker) {
            return service.handle(request, worker);
        },
        &ServerLog::line);
    QString error;
    if (!listener.start(&error)) {
        ServerLog::line(error);
        return 1;
    }
    ServerLog::line(u"serving on %1:%2 (%3 threads), public host %4, demo folder %5"_s
                        .arg(address)
                        .arg(listener.port())
                        .arg(options.threads)
                        .arg(config.publicHost, config.demo ? u"/demo/"_s : u"off"_s));
    int signal = 0;
    // Blocks until SIGINT or SIGTERM is pending; the signal number is logged, and the listener is
    // stopped before returning.
    sigwait(&stopSignals, &signal);
    ServerLog::line(u"stopping on signal %1"_s.arg(signal));
    listener.stop();
    ServerLog::line(u"stopped"_s);
    return 0;
}

int crawl(const QCommandLineParser &parser)
{
    // Every positional argument after "crawl" is a start address; main lets crawl through with any
    // count.
    const QStringList addresses = parser.positionalArguments().mid(1);
    if (addresses.isEmpty())
        return usage();
    QList<QUrl> starts;
    for (const QString &text : addresses) {
        const QUrl url = QUrl::fromUserInput(text);
        // fromUserInput adds a scheme to input such as "example.org/music"; input that yields no
        // host is rejected. One bad address returns 2 before the store is opened.
        if (!url.isValid() || url.host().isEmpty()) {
            ServerLog::line(u"not an address: "_s + text);
            return 2;
        }
        starts.append(url);
    }
    std::unique_ptr<IndexStore> store = openStore(parser);
    if (!store)
        return 1;
    CrawlSettings settings;
    // Negative depths become 0 and page counts below 1 become 1, so a non-number gives depth 0 or
    // one page; a rate that is not positive keeps the default in CrawlSettings.
    if (parser.isSet(u"depth"_s))
        settings.maxDepth = std::max(0, parser.value(u"depth"_s).toInt());
    if (parser.isSet(u"pages"_s))
        settings.maxPages = std::max(1, parser.value(u"pages"_s).toInt());
    if (parser.isSet(u"rate"_s)) {
        const double rate = parser.value(u"rate"_s).toDouble();
        if (rate > 0)
            settings.requestsPerSecond = rate;
    }
    // Here the signals are not blocked, so the handler sets g_stop, which job.run is given; any
    // failure gives exit status 1.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    CrawlJob job(*store, settings);
    const int failures = job.run(starts, &g_stop);
    return failures == 0 ? 0 : 1;
}

int stats(const QCommandLineParser &parser)
{
    std::unique_ptr<IndexStore> store = openStore(parser);
    if (!store)
        return 1;
    IndexStats figures;
    QString error;
    if (!store->stats(figures, &error)) {
        ServerLog::line(u"stats: "_s + error);
        return 1;
    }
    QTextStream(stdout) << "sites " << figures.sites << "\nfiles " << figures.files
                        << "\nvanished files " << figures.vanishedFiles << "\nsign-ups "
                        << figures.signUps << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"haulwave-server"_s);
    QCoreApplication::setApplicationVersion(u"3.1"_s);

    QCommandLineParser parser;
    parser.addPositionalArgument(u"command"_s, u"serve, crawl or stats"_s);
    parser.addOptions({
        {u"listen"_s, u"Address and port to listen on (127.0.0.1:8470)."_s, u"addr:port"_s},
        {u"public-host"_s, u"Host[:port] named in the discovery answer."_s, u"host"_s},
        {u"store"_s, u"Index store: SQLite file, sqlite:PATH or postgresql://..."_s, u"address"_s},
        {u"threads"_s, u"Listener threads."_s, u"n"_s},
        {u"no-demo"_s, u"Do not serve the demo folder."_s},
        {u"no-files-in-memory"_s, u"Answer file queries from the store, without a copy in memory."_s},
        {u"depth"_s, u"Crawl: folder levels below the start."_s, u"n"_s},
        {u"pages"_s, u"Crawl: most listings to read."_s, u"n"_s},
        {u"rate"_s, u"Crawl: requests per second to the site."_s, u"r"_s},
    });
    // A parse error is printed, then the usage text, with status 2.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return usage();
    }
    const QStringList positional = parser.positionalArguments();
    const QString command = positional.value(0);
    // serve and stats take no other positional argument; an unknown command or extra arguments
    // give the usage text.
    if (command == u"serve" && positional.size() == 1)
        return serve(parser);
    if (command == u"crawl")
        return crawl(parser);
    if (command == u"stats" && positional.size() == 1)
        return stats(parser);
    return usage();
}
