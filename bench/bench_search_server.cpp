// The search server under query load: haulwave-server (the real program, built beside this
// benchmark) over an N-row SQLite index (default 1,000,000), driven by wrk at 16 connections
// with two-keyword file queries drawn from a list; beside it wrk against nginx serving one
// static result page of the same size (the ceiling for the HTTP part on this machine).
// Prints queries/s and the p50/p99 latency of both. Run by hand; no figure is checked.
//
//   bench_search_server [--rows N] [--index FILE] [--seconds S] [--connections C]
//                       [--threads T]
//
// --index reuses (or makes once) an index file, since loading 10,000,000 rows takes a while.
// Needs wrk and nginx (scripts/install-deps --bench).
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

#include <cmath>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 rows = 1000000;
    QString indexPath;
    int seconds = 10;
    int connections = 16;
    int threads = std::max(2, QThread::idealThreadCount());
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--rows")
            rows = args[i + 1].toLongLong();
        else if (args[i] == u"--index")
            indexPath = args[i + 1];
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

    // The server, logging to a file as it would in production.
    const quint16 serverPort = freePort();
    QProcess server;
    server.setStandardErrorFile(dir.filePath(u"server.log"_s));
    server.start(program, {u"serve"_s, u"--listen"_s, u"127.0.0.1:%1"_s.arg(serverPort),
                           u"--store"_s, indexPath, u"--threads"_s, QString::number(threads)});
    QElapsedTimer wait;
    wait.start();
    while (fetch(serverPort, u"/redirect.asp?P=Q"_s).isEmpty() && wait.elapsed() < 10000)
        QThread::msleep(100);
    // File queries are answered from memory once the server has copied the files there.
    QFile log(dir.filePath(u"server.log"_s));
    QByteArray copied;
    while (copied.isEmpty() && server.state() != QProcess::NotRunning
           && wait.elapsed() < 30 * 60 * 1000) {
        QThread::msleep(200);
        log.open(QIODevice::ReadOnly);
        const QByteArray text = log.readAll();
        log.close();
        const qsizetype at = text.indexOf("files in memory: ");
        if (at >= 0)
            copied = text.mid(at, text.indexOf('\n', at) - at);
    }
    std::printf("server: %s\n", copied.isEmpty() ? "no copy of the files in memory" : copied.constData());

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
    qint64 total = 0;
    int hits = 0;
    for (int i = 0; i < 50; ++i) {
        const QByteArray page = fetch(serverPort, list[i]);
        total += page.size();
        hits += int(page.count("~~~") / 2);
    }
    const qint64 pageSize = total / 50;
    std::printf("queries: %lld distinct, %.1f results per page on average, %lld bytes per page\n",
                qint64(list.size()), hits / 50.0, pageSize);

    fetch(serverPort, list.first()); // warm the store
    const WrkFigures search = runWrk(serverPort, lua.fileName(), connections, seconds);
    // The HTTP side alone: an answer that needs no store.
    const WrkFigures discovery = runWrk(serverPort, {}, connections, seconds,
                                        u"/redirect.asp?P=Q"_s);
    server.terminate();
    server.waitForFinished(5000);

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
    wait.restart();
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
    return 0;
}
