// Listing parse and crawl speed: the HTTP parser over a generated 50 MB "Index of" page
// (nginx autoindex rows), the FTP parser over a generated 50 MB Unix LIST, and a crawl of
// a local nginx autoindex tree of 100,000 files (100 folders of 1,000) with no pause
// between requests. Prints figures only.
//
// Uses the servers named by HAULWAVE_TEST_SERVERS when set, else starts its own.
#include "BenchServers.h"
#include "TestServers.h"
#include "components/waitWhile.h"
#include "crawl/Crawler.h"
#include "crawl/FtpListing.h"
#include "crawl/HttpListing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Size goal in bytes for each generated listing. The generators stop only after passing it, so
// each ends at most one row (plus the page footer) above 50,000,000 bytes, and the 4096-byte
// reserve slack covers that overshoot.
constexpr qsizetype kTarget = 50 * 1000 * 1000;
constexpr int kRuns = 3;

// Builds an nginx-style "Index of" page. Rows where i is a multiple of 50 (0, 50, 100…) are
// folders with a "-" size. Every other row is a track whose href writes each space as %20 and
// whose size is 1000 + i*7, so row i=3 lists 1021.
QByteArray autoindexPage()
{
    QByteArray page = "<html>\r\n<head><title>Index of /big/</title></head>\r\n<body>\r\n"
                      "<h1>Index of /big/</h1><hr><pre><a href=\"../\">../</a>\r\n";
    page.reserve(kTarget + 4096);
    char row[512];
    // The size is checked before each row is added, so the last row may push the page past
    // kTarget.
    for (int i = 0; page.size() < kTarget; ++i) {
        int n;
        if (i % 50 == 0)
            n = std::snprintf(row, sizeof row,
                "<a href=\"folder%07d/\">folder%07d/</a>%*s16-Dec-2026 21:23                   -\r\n",
                i, i, 37, "");
        else
            n = std::snprintf(row, sizeof row,
                "<a href=\"track%%20%07d%%20live.mp3\">track %07d live.mp3</a>%*s16-Dec-2026 21:23 %19d\r\n",
                i, i, 28, "", 1000 + i * 7);
        // snprintf returns the formatted length, which is how many bytes are appended; the longest
        // row fits well inside the 512-byte buffer.
        page.append(row, n);
    }
    page += "</pre><hr></body>\r\n</html>\r\n";
    return page;
}

// Same pattern as autoindexPage, but in Unix LIST form. Every 50th line is a directory of size
// 4096; the others are files of size 1000 + i*7, dated with a year instead of a time. There is no
// header or footer.
QByteArray unixList()
{
    QByteArray list;
    list.reserve(kTarget + 4096);
    char row[512];
    for (int i = 0; list.size() < kTarget; ++i) {
        int n;
        if (i % 50 == 0)
            n = std::snprintf(row, sizeof row,
                "drwxr-xr-x    2 0        0            4096 Dec 16 21:23 folder%07d\r\n", i);
        else
            n = std::snprintf(row, sizeof row,
                "-rw-r--r--    1 ftp      ftp      %10d Jan 15  2024 track %07d live.mp3\r\n",
                1000 + i * 7, i);
        list.append(row, n);
    }
    return list;
}

// Runs parse kRuns times on the same data and keeps the shortest time. The entry count shown is
// the last run's. A 50 MB input parsed in 0.5 s prints 100.0 MB/s.
template<typename Parse>
void measure(const char *what, const QByteArray &data, Parse parse)
{
    double best = 1e300;
    qsizetype entries = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        entries = parse(data);
        best = std::min(best, clock.nsecsElapsed() / 1e9);
    }
    std::printf("%-34s %6.1f MB  %9lld entries  %7.3f s  %7.1f MB/s  %10.0f entries/s\n", what,
        data.size() / 1e6, static_cast<long long>(entries), best, data.size() / 1e6 / best,
        entries / best);
}

// 100 folders of 1,000 empty .mp3 files under ROOT/bench100k, named apart per folder.
bool makeTree(const QString &root)
{
    QDir dir(root);
    if (!dir.mkpath(u"bench100k"_s))
        return false;
    for (int folder = 0; folder < 100; ++folder) {
        // The folder number is padded to three digits, so folder 7 becomes bench100k/f007.
        const QString path = root + u"/bench100k/f%1"_s.arg(folder, 3, 10, QChar(u'0'));
        if (!dir.mkpath(path))
            return false;
        for (int file = 0; file < 1000; ++file) {
            // Names differ between folders: equal listings would count as copies.
            QFile f(path + u"/track %1-%2.mp3"_s.arg(folder, 3, 10, QChar(u'0'))
                               .arg(file, 4, 10, QChar(u'0')));
            // Opening for writing creates the empty file. The QFile closes it when it goes out of
            // scope at the end of each iteration.
            if (!f.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("bench_listing: best of %d runs\n", kRuns);

    {
        const QByteArray page = autoindexPage();
        const QUrl url(u"http://127.0.0.1:8080/big/"_s);
        // The URL is only the base handed to the parser; no request is made for this measurement.
        measure("HTTP \"Index of\" page (nginx rows)", page,
            [&](const QByteArray &data) { return HttpListing::parse(data, url).entries.size(); });
    }
    {
        const QByteArray list = unixList();
        measure("FTP Unix LIST", list, [](const QByteArray &data) {
            const FtpListing::Listing listing = FtpListing::parse(data, false);
            // Unreadable lines are reported once per run on stderr but do not stop the
            // measurement.
            if (!listing.unreadable.isEmpty())
                std::fprintf(stderr, "bench_listing: %lld unreadable lines\n",
                    static_cast<long long>(listing.unreadable.size()));
            return listing.entries.size();
        });
    }

    // Set only when the program starts its own servers. It keeps them alive until main returns and
    // decides which errorString is printed.
    std::unique_ptr<BenchServers> own;
    TestServers servers;
    if (!qEnvironmentVariableIsEmpty("HAULWAVE_TEST_SERVERS")) {
        servers = TestServers::fromEnvironment({u"NGINX_PORT"_s, u"NGINX_ROOT"_s});
    } else {
        own = std::make_unique<BenchServers>(QStringList {u"NGINX_PORT"_s, u"NGINX_ROOT"_s});
        servers = own->servers();
    }
    if (!servers.isValid()) {
        std::fprintf(stderr, "bench_listing: no nginx for the crawl: %s\n",
            qPrintable(own ? own->errorString() : servers.errorString()));
        return 1;
    }
    const QString root = servers.value(u"NGINX_ROOT"_s);
    QElapsedTimer making;
    making.start();
    if (!makeTree(root)) {
        std::fprintf(stderr, "bench_listing: could not write the tree under %s\n", qPrintable(root));
        return 1;
    }
    std::printf("tree of 100,000 files written in %.1f s\n", making.elapsed() / 1000.0);

    CrawlSettings settings;
    // A rate this high leaves no wait between requests, so only the crawler's own work is timed.
    settings.requestsPerSecond = 1e9; // no pause: the crawler's own speed
    Crawler crawler(settings);
    CrawlSummary summary;
    bool done = false;
    // The handler stores the summary and sets done, which ends the waitWhile below.
    QObject::connect(&crawler, &Crawler::finished, &crawler, [&](const CrawlSummary &s) {
        summary = s;
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    crawler.start(QUrl(servers.url(u"NGINX_PORT"_s, u"/bench100k/"_s)));
    waitWhile([&] { return !done; }, nullptr);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("%-34s %9d files  %4d listings  %7.3f s  %10.0f files/s  (complete: %s)\n",
        "crawl of nginx autoindex", summary.files, summary.pages, seconds, summary.files / seconds,
        summary.complete ? "yes" : "no");
    // The tree is removed whatever the result, so the next run writes it afresh.
    QDir(root + u"/bench100k"_s).removeRecursively();
    // Succeeds only for a complete crawl that found all 100 × 1,000 = 100,000 files.
    return summary.complete && summary.files == 100000 ? 0 : 1;
}
