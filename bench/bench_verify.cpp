// Verification of a result list by the real verification code (VerifyController with its
// frmVerify, 10 connections, the timers at their real 1 s) against the local servers:
// 300 HTTP links (250 good files, 50 bad: 404 pages, pages saying "Not Found", a refused
// port), and 40 FTP links, 10 on each of 4 hosts. Beside it, `linkchecker` with 10 threads
// checks the same HTTP links from a page that lists them, in the same run.
//
//   bench_verify [ROUNDS]        (default 3; medians are printed too)
//
// Starts its own servers with scripts/test-servers (as root, for vsftpd). linkchecker
// comes with `scripts/install-deps --bench`.

#include "BenchStats.h"
#include "RecordingShell.h"
#include "BenchServers.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "components/ItemList.h"
#include "verify/VerifyController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGood = 250;
constexpr int kNotFoundText = 20;
constexpr int kMissing = 20;
constexpr int kRefused = 10;
constexpr int kFtpHosts = 4;
constexpr int kFtpPerHost = 10;

struct Result
{
    double seconds = 0;
    int rows = 0;  // rows left after the run
    int green = 0;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

Result verify(const QStringList &links, const QString &temp)
{
    RecordingShell shell;
    LiveSettings live;
    live.email = u"bench@example.org"_s;
    live.connections = 10;
    ItemList tree, html, sites;
    for (const QString &link : links) {
        tree.insertItem(-1, link.section(u'/', -1), link);
        html.appendItem(link);
    }
    VerifyController controller(VerifyController::Parts {shell, live, tree, html, sites, temp});
    QElapsedTimer clock;
    clock.start();
    controller.VerifyResults();
    Result result;
    result.seconds = clock.nsecsElapsed() / 1e9;
    if (qEnvironmentVariableIsSet("BENCH_VERIFY_DEBUG"))
        for (const QString &link : links)
            if (tree.findItem(link, ItemList::TagEquals) < 0)
                std::fprintf(stderr, "removed: %s\n", qPrintable(link));
    result.rows = tree.count();
    for (int row = 0; row < tree.count(); ++row) {
        const bool green = ItemList::colourMark(tree.text(row)) == 3;
        result.green += green;
        if (!green)
            std::fprintf(stderr, "bench_verify: not verified good: %s (%s)\n",
                qPrintable(tree.tag(row)), qPrintable(tree.text(row).mid(0, 2).toUtf8().toHex()));
    }
    return result;
}

double linkchecker(const QString &page)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(u"linkchecker"_s,
        {u"--threads"_s, u"10"_s, u"-r"_s, u"1"_s, u"--no-warnings"_s, u"-o"_s, u"none"_s, page});
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? clock.nsecsElapsed() / 1e9 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const BenchServers bench({"HTTP_PORT", "HTTP_ROOT", "FTP_PORT", "REFUSED_PORT"});
    if (!bench.isValid()) {
        std::fprintf(stderr, "bench_verify: servers did not start: %s\n", qPrintable(bench.errorString()));
        return 1;
    }
    const TestServers &servers = bench.servers();

    // The HTTP links and a page listing them for linkchecker.
    const QString root = servers.httpRoot() + u"/bv/"_s;
    QStringList httpLinks;
    for (int i = 0; i < kGood; ++i) {
        const QString name = u"good_%1.mp3"_s.arg(i, 3, 10, QLatin1Char('0'));
        writeFile(root + name, QByteArray(2048 + i, 'g'));
        httpLinks.append(servers.httpUrl(u"/bv/"_s + name));
    }
    for (int i = 0; i < kNotFoundText; ++i) {
        const QString name = u"text_%1.mp3"_s.arg(i);
        writeFile(root + name, "That file was Not Found.\n");
        httpLinks.append(servers.httpUrl(u"/bv/"_s + name));
    }
    for (int i = 0; i < kMissing; ++i)
        httpLinks.append(servers.httpUrl(u"/bv/missing_%1.mp3"_s.arg(i)));
    for (int i = 0; i < kRefused; ++i)
        httpLinks.append(servers.url("REFUSED_PORT", u"/refused_%1.mp3"_s.arg(i)));
    QByteArray page = "<html><body>\n";
    for (const QString &link : httpLinks)
        page += "<a href=\"" + link.toUtf8() + "\">" + link.section(u'/', -1).toUtf8() + "</a>\n";
    page += "</body></html>\n";
    writeFile(root + u"links.html"_s, page);

    // 4 hosts as the verification sees them (one check per host at a time), one server.
    const QStringList hosts {u"127.0.0.1"_s, u"localhost"_s, u"127.1"_s, u"127.0.1"_s};
    QStringList ftpLinks;
    for (const QString &host : hosts) {
        QString dots;
        for (int i = 0; i < kFtpPerHost; ++i) {
            ftpLinks.append(u"ftp://%1:%2/pub/%3music/a.mp3"_s.arg(host)
                                .arg(servers.port("FTP_PORT"))
                                .arg(dots));
            dots += u"./"_s;
        }
    }

    const QString temp = bench.filePath(u"temp"_s);
    QDir().mkpath(temp);
    std::printf("verification, %d round(s); 10 connections\n", rounds);
    std::vector<double> http, checker, ftp;
    for (int round = 0; round < rounds; ++round) {
        const Result h = verify(httpLinks, temp);
        const double l = linkchecker(servers.httpUrl(u"/bv/links.html"_s));
        const Result f = verify(ftpLinks, temp);
        if (h.rows != kGood || h.green != kGood || f.green != int(ftpLinks.size())) {
            std::fprintf(stderr, "bench_verify: wrong outcome: HTTP %d rows, %d green; FTP %d green\n",
                h.rows, h.green, f.green);
            return 1;
        }
        http.push_back(h.seconds);
        checker.push_back(l);
        ftp.push_back(f.seconds);
        std::printf("  round %d: HTTP phase %.2f s (300 links) | linkchecker %.2f s | FTP phase %.2f s "
                    "(%d links, %.3f s per link)\n",
            round + 1, h.seconds, l, f.seconds, int(ftpLinks.size()), f.seconds / ftpLinks.size());
        std::fflush(stdout);
    }
    std::printf("median:    HTTP phase %.2f s | linkchecker %.2f s | ratio %.2f | FTP phase %.2f s, "
                "%.3f s per link\n",
        median(http), median(checker), median(checker) / median(http), median(ftp),
        median(ftp) / ftpLinks.size());
    return 0;
}
