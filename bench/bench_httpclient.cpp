// Download speed of HttpClient against curl, both fetching the 200 MiB file of the local
// test server to disk in the same run, plus the processor time each used (less sensitive to
// other load on the machine than the wall-clock rate) and the program's peak memory.
//
//   bench_httpclient [ROUNDS]
//
// Uses the servers named by HAULWAVE_TEST_SERVERS when set; otherwise starts its own with
// scripts/test-servers in a folder beside this program (kept, so the file is made once).

#include "BenchStats.h"
#include "TestServers.h"
#include "components/HttpClient.h"
#include "components/waitWhile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

namespace {

// Divisor for every rate and size printed: a 200 MiB file fetched in 2.5 s gives 209715200 /
// 1048576 / 2.5 = 80 MiB/s.
constexpr double MiB = 1024.0 * 1024.0;

// User + system processor seconds of this process (RUSAGE_SELF, all threads) or of its
// waited-for children (RUSAGE_CHILDREN).
double processorSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    // Microseconds are folded into fractional seconds, so 1 s plus 250000 µs of user time and 0.5
    // s of system time sum to 1.75.
    auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One fetch's outcome; an empty `problem` means it succeeded, and main reads the figures only
// then.
struct Run
{
    double seconds = 0;
    double processor = 0;
    qint64 bytes = 0;
    QString problem;
    double rate() const { return bytes / MiB / seconds; }
};

Run withHttpClient(const QString &url, const QString &target)
{
    HttpClient client;
    client.document()->setOutputFileName(target);
    Run run;
    bool done = false;
    // The lambdas capture `run` and `done` by reference; tying the connections to this local
    // object disconnects them when the function returns.
    QObject context;
    QObject::connect(&client, &HttpClient::documentOutput, &context, [&](HttpDocument *d) {
        // Only the final `Ends` report sets the byte count and ends the wait; earlier progress
        // reports are ignored.
        if (d->state() == HttpDocument::Ends) {
            run.bytes = d->bytesSoFar();
            done = true;
        }
    });
    // A failure also sets `done`, so the wait ends whether the fetch succeeds or fails.
    QObject::connect(&client, &HttpClient::error, &context, [&](int number, const QString &text) {
        run.problem = QString("error %1: %2").arg(number).arg(text);
        done = true;
    });
    // RUSAGE_SELF counts every thread of this process, so work done off the main thread is
    // included too.
    const double processorBefore = processorSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    client.fetch(url);
    waitWhile([&] { return !done; }, nullptr);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.processor = processorSeconds(RUSAGE_SELF) - processorBefore;
    return run;
}

Run withCurl(const QString &url, const QString &target)
{
    Run run;
    QProcess curl;
    // RUSAGE_CHILDREN grows only once curl has been waited for, so the difference taken after
    // waitForFinished is this curl's time.
    const double processorBefore = processorSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    curl.start("curl", { "-s", "-o", target, url });
    // Waits at most 300000 ms (five minutes); a timeout or nonzero exit code marks the run as
    // failed, but time and size are still recorded.
    if (!curl.waitForFinished(300000) || curl.exitCode() != 0)
        run.problem = "curl failed: " + curl.errorString();
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.processor = processorSeconds(RUSAGE_CHILDREN) - processorBefore;
    run.bytes = QFileInfo(target).size();
    return run;
}

// Peak resident memory of this process so far, in MiB (VmHWM).
double peakMemory()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmHWM:   204800 kB" gives 204800 / 1024 = 200 MiB; -1 means the line or
        // the file was missing.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

bool sameFiles(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // Equal sizes are checked first, so the paired 1 MiB reads stay aligned.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A missing argument gives 5 rounds; an argument that is not a number becomes 0 and then 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QString sourceDir = qEnvironmentVariable("HAULWAVE_SOURCE_DIR");
    if (sourceDir.isEmpty())
        sourceDir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath("..");
    QString ownServers;
    // Starts servers only when none are named, then points HAULWAVE_TEST_SERVERS at their
    // servers.env so the shared lookup below finds them.
    if (qEnvironmentVariableIsEmpty("HAULWAVE_TEST_SERVERS")) {
        ownServers = QCoreApplication::applicationDirPath() + "/test-servers";
        QString problem;
        if (!TestServers::start(sourceDir, ownServers, &problem)) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        qputenv("HAULWAVE_TEST_SERVERS", (ownServers + "/servers.env").toLocal8Bit());
    }
    const TestServers servers = TestServers::fromEnvironment({ "HTTP_PORT", "HTTP_ROOT" });
    if (!servers.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(servers.errorString()));
        return 1;
    }

    const QString url = servers.httpUrl("/bench.bin");
    // The file as served from disk, against which the warm-up copy is checked byte for byte.
    const QString source = servers.httpRoot() + "/bench.bin";
    QTemporaryDir dir;
    const QString ours = dir.filePath("httpclient.bin");
    const QString theirs = dir.filePath("curl.bin");

    // One unmeasured round each, so both find the source in the page cache.
    withHttpClient(url, ours);
    // curl's warm-up copy is not compared with the source.
    withCurl(url, theirs);
    if (!sameFiles(ours, source)) {
        std::fprintf(stderr, "HttpClient's copy differs from %s\n", qPrintable(source));
        return 1;
    }

    std::printf("HttpClient vs curl, %s (%.0f MiB) to %s\n", qPrintable(url),
        QFileInfo(source).size() / MiB, qPrintable(dir.path()));
    std::printf("round  HttpClient MiB/s  curl MiB/s  ratio   HttpClient cpu s  curl cpu s\n");
    std::vector<double> ourRates, theirRates, ratios, ourProcessor, theirProcessor;
    for (int round = 1; round <= rounds; ++round) {
        // Both targets are removed each round, so every fetch writes a new file rather than
        // overwriting one.
        QFile::remove(ours);
        QFile::remove(theirs);
        const Run a = withHttpClient(url, ours);
        const Run b = withCurl(url, theirs);
        if (!a.problem.isEmpty() || !b.problem.isEmpty()) {
            std::fprintf(stderr, "%s %s\n", qPrintable(a.problem), qPrintable(b.problem));
            return 1;
        }
        ourRates.push_back(a.rate());
        theirRates.push_back(b.rate());
        // Above 1 means HttpClient was faster: 300 against 250 MiB/s gives 1.20.
        ratios.push_back(a.rate() / b.rate());
        ourProcessor.push_back(a.processor);
        theirProcessor.push_back(b.processor);
        std::printf("%5d  %16.0f  %10.0f  %5.2f  %16.2f  %10.2f\n", round, a.rate(), b.rate(),
            ratios.back(), a.processor, b.processor);
    }
    // Each column's median is taken on its own, so the median ratio need not equal the ratio of
    // the two median rates.
    std::printf("median %15.0f  %10.0f  %5.2f  %16.2f  %10.2f\n", median(ourRates),
        median(theirRates), median(ratios), median(ourProcessor), median(theirProcessor));
    std::printf("peak memory of this program: %.1f MiB (read buffer %lld KiB)\n", peakMemory(),
        HttpClient::ReadBufferSize / 1024);

    // Stops only servers this program started itself.
    if (!ownServers.isEmpty())
        TestServers::stop(sourceDir, ownServers);
    return 0;
}
