// The search server under query load: haulwave-server (the real program, built beside this
// benchmark) over an N-row SQLite index (default 1,000,000), driven by wrk at 16 connections
// with two-keyword file queries drawn from a list; beside it wrk against nginx serving one
// static result page of the same size (the ceiling for the HTTP part on this machine).
// Prints queries/s and the p50/p99 latency of both. Run by hand; no figure is checked.
//
//   bench_search_server [--rows N] [--index FILE] [--seconds S] [--connections C]
//                       [--threads T] [--compare-index FILE [--rounds R]]
//
// --index reuses (or makes once) an index file, since loading 10,000,000 rows takes a while.
// --compare-index runs a second server over another index file (made beforehand, e.g. by
// `--rows 10000000 --index FILE`) and times both with the same mix in R alternating rounds
// (default 5), printing how many times slower the other one is.
// Needs wrk and nginx (scripts/install-deps --bench).
#include "BenchStats.h"
#include "SearchBenchData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <cstdint>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace SearchBenchData;

namespace {

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QByteArray fetch(quint16 port, const QString &target)
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, port);
    socket.waitForConnected(3000);
    socket.write("GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray data;
    while (socket.waitForReadyRead(3000))
        data += socket.readAll();
    return data.mid(data.indexOf("\r\n\r\n") + 4);
}

struct WrkFigures
{
    double rate = 0;
    QString p50, p99;
    QString errors;
};

WrkFigures runWrk(quint16 port, const QString &script, int connections, int seconds,
                  const QString &path = u"/"_s)
{
    QProcess wrk;
    QStringList args {u"-t2"_s, u"-c%1"_s.arg(connections), u"-d%1s"_s.arg(seconds), u"--latency"_s};
    if (!script.isEmpty())
        args << u"-s"_s << script;
    args << u"http://127.0.0.1:%1"_s.arg(port) + path;
    wrk.start(u"wrk"_s, args);
    wrk.waitForFinished((seconds + 30) * 1000);
    const QString out = QString::fromUtf8(wrk.readAllStandardOutput());
    WrkFigures figures;
    static const QRegularExpression rate(u"Requests/sec:\\s+([0-9.]+)"_s);
    static const QRegularExpression p50(u"\\s50%\\s+(\\S+)"_s);
    static const QRegularExpression p99(u"\\s99%\\s+(\\S+)"_s);
    static const QRegularExpression errors(u"(Non-2xx[^\\n]*|Socket errors[^\\n]*)"_s);
    figures.rate = rate.match(out).captured(1).toDouble();
    figures.p50 = p50.match(out).captured(1);
    figures.p99 = p99.match(out).captured(1);
    auto it = errors.globalMatch(out);
    while (it.hasNext())
        figures.errors += it.next().captured(1) + u"; "_s;
    if (figures.rate == 0)
        std::fprintf(stderr, "wrk said:\n%s\n%s\n", qPrintable(out),
                     wrk.readAllStandardError().constData());
    return figures;
}

// A running haulwave-server over one index, once it answers from its copy in memory.
struct Server
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    quint16 port = 0;
    QByteArray copied; // its log line about the copy, empty if none was made
};

bool startServer(Server &server, const QString &program, const QString &indexPath,
                 const QString &logPath, int threads)
{
    server.port = freePort();
    // Logging to a file as it would in production.
    server.process->setStandardErrorFile(logPath);
    server.process->start(program, {u"serve"_s, u"--listen"_s, u"127.0.0.1:%1"_s.arg(server.port),
                                    u"--store"_s, indexPath, u"--threads"_s,
                                    QString::number(threads)});
    if (!server.process->waitForStarted(10000))
        return false;
    QElapsedTimer wait;
    wait.start();
    while (fetch(server.port, u"/redirect.asp?P=Q"_s).isEmpty() && wait.elapsed() < 10000)
        QThread::msleep(100);
    // File queries are answered from memory once the server has copied the files there.
    QFile log(logPath);
    while (server.copied.isEmpty() && server.process->state() != QProcess::NotRunning
           && wait.elapsed() < 30 * 60 * 1000) {
        QThread::msleep(200);
        log.open(QIODevice::ReadOnly);
        const QByteArray text = log.readAll();
        log.close();
        const qsizetype at = text.indexOf("files in memory: ");
        if (at >= 0)
            server.copied = text.mid(at, text.indexOf('\n', at) - at);
    }
    std::printf("server on %s: %s\n", qPrintable(indexPath),
                server.copied.isEmpty() ? "no copy of the files in memory" : server.copied.constData());
    return server.process->state() != QProcess::NotRunning;
}

void stopServer(Server &server)
{
    server.process->terminate();
    server.process->waitForFinished(5000);
}

// The average answer size over the first queries of the list, and results per page.
qint64 pageSizeOf(quint16 port, const QStringList &list, double *resultsPerPage)
{
    qint64 total = 0;
    int hits = 0;
    for (int i = 0; i < 50; ++i) {
        const QByteArray page = fetch(port, list[i]);
        total += page.size();
        hits += int(page.count("~~~") / 2);
    }
    *resultsPerPage = hits / 50.0;
    return total / 50;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 rows = 1000000;
    QString indexPath;
    QString compareIndex;
    int rounds = 5;
    int seconds = 10;
    int connections = 16;
    int threads = std::max(2, QThread::idealThreadCount());
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--rows")
            rows = args[i + 1].toLongLong();
        else if (args[i] == u"--index")
            indexPath = args[i + 1];
        else if (args[i] == u"--compare-index")
            compareIndex = args[i + 1];
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == u"--connections")
            connections = args[i + 1].toInt();
        else if (args[i] == u"--threads")
            threads = args[i + 1].toInt();
    }
    if (QStandardPaths::findExecutable(u"wrk"_s).isEmpty()
        || QStandardPaths::findExecutable(u"nginx"_s, {u"/usr/sbin"_s, u"/usr/bin"_s}).isEmpty()) {
        std::fprintf(stderr, "needs wrk and nginx: scripts/install-deps --bench\n");
        return 2;
    }
    const QString program = QCoreApplication::applicationDirPath() + u"/../haulwave-server"_s;
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "build haulwave-server first (%s)\n", qPrintable(program));
        return 2;
    }
    QTemporaryDir dir;
    if (!ensureIndex(indexPath, rows, dir))
        return 1;

    if (!compareIndex.isEmpty() && !QFileInfo::exists(compareIndex)) {
        std::fprintf(stderr, "no index file %s\n", qPrintable(compareIndex));
        return 2;
    }
    Server server;
    if (!startServer(server, program, indexPath, dir.filePath(u"server.log"_s), threads))
        return 1;

    const QStringList list = queries(500);
    QFile lua(dir.filePath(u"queries.lua"_s));
    lua.open(QIODevice::WriteOnly);
    lua.write("local queries = {\n");
    for (const QString &q : list)
        lua.write("  \"" + q.toUtf8() + "\",\n");
    lua.write("}\nlocal i = 0\nrequest = function()\n  i = i + 1\n"
              "  return wrk.format(\"GET\", queries[(i % #queries) + 1])\nend\n");
    lua.close();

    // A typical answer: its size is what nginx serves.
    double perPage = 0;
    const qint64 pageSize = pageSizeOf(server.port, list, &perPage);
    std::printf("queries: %lld distinct, %.1f results per page on average, %lld bytes per page\n",
                qint64(list.size()), perPage, pageSize);

    fetch(server.port, list.first()); // warm the store
    const WrkFigures search = runWrk(server.port, lua.fileName(), connections, seconds);
    // The HTTP side alone: an answer that needs no store.
    const WrkFigures discovery = runWrk(server.port, {}, connections, seconds,
                                        u"/redirect.asp?P=Q"_s);

    // Another index (a larger one) with the same query mix: both servers run, and the
    // rounds take turns, so a host whose speed drifts from minute to minute slows both
    // sides of each round's ratio alike.
    std::vector<double> ratios;
    if (!compareIndex.isEmpty()) {
        Server other;
        if (!startServer(other, program, compareIndex, dir.filePath(u"other.log"_s), threads))
            return 1;
        double otherPerPage = 0;
        const qint64 otherSize = pageSizeOf(other.port, list, &otherPerPage);
        std::printf("compared index: %.1f results per page on average, %lld bytes per page\n",
                    otherPerPage, otherSize);
        fetch(other.port, list.first());
        for (int round = 1; round <= rounds; ++round) {
            const WrkFigures a = runWrk(server.port, lua.fileName(), connections, seconds);
            const WrkFigures b = runWrk(other.port, lua.fileName(), connections, seconds);
            const double ratio = b.rate > 0 ? a.rate / b.rate : 0;
            ratios.push_back(ratio);
            std::printf("round %d: %.0f queries/s (p99 %s), compared index %.0f queries/s "
                        "(p99 %s): %.2f times slower\n",
                        round, a.rate, qPrintable(a.p99), b.rate, qPrintable(b.p99), ratio);
        }
        stopServer(other);
    }
    stopServer(server);

    // nginx with one static page of the same size.
    const QString root = dir.filePath(u"www"_s);
    QDir().mkpath(root);
    QFile page(root + u"/index.html"_s);
    page.open(QIODevice::WriteOnly);
    page.write(QByteArray(pageSize, 'x'));
    page.close();
    const quint16 nginxPort = freePort();
    QFile conf(dir.filePath(u"nginx.conf"_s));
    conf.open(QIODevice::WriteOnly);
    conf.write(u"worker_processes %1;\ndaemon off;\npid %2/nginx.pid;\nerror_log %2/nginx.err;\n"
               "events { worker_connections 1024; }\nhttp {\n access_log off;\n"
               " client_body_temp_path %2; proxy_temp_path %2; fastcgi_temp_path %2;\n"
               " uwsgi_temp_path %2; scgi_temp_path %2;\n"
               " server { listen 127.0.0.1:%3; root %4; }\n}\n"_s
                   .arg(threads)
                   .arg(dir.path())
                   .arg(nginxPort)
                   .arg(root)
                   .toUtf8());
    conf.close();
    QProcess nginx;
    nginx.start(u"nginx"_s, {u"-c"_s, conf.fileName(), u"-p"_s, dir.path()});
    QElapsedTimer wait;
    wait.start();
    while (fetch(nginxPort, u"/"_s).isEmpty() && wait.elapsed() < 10000)
        QThread::msleep(100);
    const WrkFigures ceiling = runWrk(nginxPort, {}, connections, seconds);
    nginx.terminate();
    nginx.waitForFinished(5000);

    std::printf("haulwave-server (%d threads), %d connections, %ds: %.0f queries/s, p50 %s, p99 %s %s\n",
                threads, connections, seconds, search.rate, qPrintable(search.p50),
                qPrintable(search.p99), qPrintable(search.errors));
    std::printf("haulwave-server discovery (no store):  %.0f requests/s, p50 %s, p99 %s %s\n",
                discovery.rate, qPrintable(discovery.p50), qPrintable(discovery.p99),
                qPrintable(discovery.errors));
    std::printf("nginx static page of %lld bytes:          %.0f requests/s, p50 %s, p99 %s %s\n",
                pageSize, ceiling.rate, qPrintable(ceiling.p50), qPrintable(ceiling.p99),
                qPrintable(ceiling.errors));
    const auto share = [&](double rate) { return ceiling.rate > 0 ? 100.0 * rate / ceiling.rate : 0.0; };
    std::printf("share of nginx's rate: queries %.1f%%, discovery %.1f%%\n", share(search.rate),
                share(discovery.rate));
    if (!ratios.empty())
        std::printf("compared index: %.2f times slower (median of %zu rounds' ratios)\n",
                    median(ratios), ratios.size());
    return 0;
}
