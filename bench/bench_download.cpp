// A 500 MiB download over FTP (vsftpd) and over HTTP (the local HTTP server) by the real
// download code — DownloadController with the window's FtpClient and HttpClient — beside
// `curl` fetching the same files in the same run. Prints MB/s for each, the ratio to
// curl, and how often the progress display was redrawn per second.
//
//   bench_download [ROUNDS]        (default 3; the median of the rounds is printed too)
//
// Starts its own servers with scripts/test-servers (HAULWAVE_TEST_BIG=1 adds the 500 MiB
// file; it is made once and kept in the cache beside this program or HAULWAVE_TEST_CACHE).

#include "BenchStats.h"
#include "RecordingShell.h"
#include "BenchServers.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "components/FtpClient.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "download/DownloadController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kFileSize = 500LL * 1024 * 1024;

struct Run
{
    double seconds = 0;
    int progressCalls = 0;
};

double mbPerSecond(double seconds)
{
    return seconds > 0 ? double(kFileSize) / (1024.0 * 1024.0) / seconds : 0;
}

// One download through the controller; fails the program when the file is not whole.
Run viaController(const QString &link, const QString &folder)
{
    RecordingShell shell;
    LiveSettings live;
    live.destDir = folder + u'/';
    live.email = u"bench@example.org"_s;
    ItemList tree, files, sites;
    tree.insertItem(-1, u"bench500.bin"_s, link);
    FtpClient ftp;
    HttpClient http;
    DownloadController downloads(shell, live, tree, files, sites, ftp, http);
    QTimer seconds;
    QObject::connect(&seconds, &QTimer::timeout, &seconds, [&shell] { shell.tickSeconds(); });
    seconds.start(1000);

    QElapsedTimer clock;
    clock.start();
    downloads.DownloadItem(link, 0);
    Run run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.progressCalls = shell.progressCalls;
    const QString path = folder + u"/bench500.bin"_s;
    if (QFileInfo(path).size() != kFileSize || ItemList::colourMark(tree.text(0)) != 3) {
        std::fprintf(stderr, "bench_download: %s failed: %s\n", qPrintable(link),
            qPrintable(shell.status));
        std::exit(1);
    }
    QFile::remove(path);
    return run;
}

double viaCurl(const QString &link, const QString &folder)
{
    const QString path = folder + u"/curl.bin"_s;
    QElapsedTimer clock;
    clock.start();
    const int code = QProcess::execute(u"curl"_s, {u"-s"_s, u"-o"_s, path, link});
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (code != 0 || QFileInfo(path).size() != kFileSize) {
        std::fprintf(stderr, "bench_download: curl %s failed (%d)\n", qPrintable(link), code);
        std::exit(1);
    }
    QFile::remove(path);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    qputenv("HAULWAVE_TEST_BIG", "1"); // the 500 MiB file
    const BenchServers bench({"FTP_PORT", "HTTP_PORT"});
    if (!bench.isValid()) {
        std::fprintf(stderr, "bench_download: servers did not start: %s\n", qPrintable(bench.errorString()));
        return 1;
    }
    const TestServers &servers = bench.servers();
    const QString folder = bench.filePath(u"download"_s);
    QDir().mkpath(folder);

    const struct
    {
        const char *name;
        QString link;
    } protocols[] = {
        {"FTP ", u"ftp://127.0.0.1:%1/bench500.bin"_s.arg(servers.port("FTP_PORT"))},
        {"HTTP", servers.httpUrl(u"/bench500.bin"_s)},
    };

    std::printf("500 MiB download, %d round(s): MB/s of Haulwave! | curl | ratio | progress redraws/s\n",
        rounds);
    for (const auto &protocol : protocols) {
        std::vector<double> ours, theirs, ratios, redraws;
        for (int round = 0; round < rounds; ++round) {
            const Run run = viaController(protocol.link, folder);
            const double curl = viaCurl(protocol.link, folder);
            ours.push_back(mbPerSecond(run.seconds));
            theirs.push_back(mbPerSecond(curl));
            ratios.push_back(curl / run.seconds);
            redraws.push_back(run.progressCalls / run.seconds);
            std::printf("  %s round %d: %7.1f | %7.1f | %.2f | %5.1f\n", protocol.name, round + 1,
                ours.back(), theirs.back(), ratios.back(), redraws.back());
            std::fflush(stdout);
        }
        std::printf("%s median:  %7.1f | %7.1f | %.2f | %5.1f\n", protocol.name, median(ours),
            median(theirs), median(ratios), median(redraws));
    }
    return 0;
}
