// Header ingestion: SelectGroup over a group of many articles on the local INN (fresh
// install folder, so the headers come from the server), against a plain socket client
// fetching the same XHDR ranges in the same run. Prints the times and the memory the
// lists and the transfer took per article.
//
//     bench_usenet_headers [articles]     (default 200000; posting them takes a while)
#include "RecordingShell.h"
#include "BenchServers.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"
#include "usenet/UsenetController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A group the test servers create and post nothing to.
const QString kGroup = u"alt.binaries.misc.test"_s;

// Posts `count` articles over `connections` reader connections at once. One article in
// ten starts a posting ("(1/10)"), so the result list gets a tenth of the rows.
const char *kPoster = R"(
import os, socket, sys
port, first, count = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
s = socket.create_connection(("127.0.0.1", port)); r = s.makefile("rb")
r.readline(); s.sendall(b"MODE READER\r\n"); r.readline()
for i in range(first, first + count):
    s.sendall(b"POST\r\n")
    if not r.readline().startswith(b"340"): sys.exit("POST refused")
    part = i % 10 + 1
    s.sendall(b"From: bench@example.org\r\nNewsgroups: %s\r\n"
              b"Subject: Bench set %d - \"file%06d.mp3\" yEnc (%02d/10)\r\n\r\nx\r\n.\r\n"
              % (sys.argv[4].encode(), i // 10, i // 10, part))
    line = r.readline()
    if not line.startswith(b"240"): sys.exit("post failed: %r" % line)
)";

// The plain fetch: GROUP, then XHDR of each named header over the whole range, reading
// until the closing dot. Prints the seconds.
const char *kPlain = R"(
import socket, sys, time
port, group, headers = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
s = socket.create_connection(("127.0.0.1", port)); r = s.makefile("rb", buffering=1 << 20)
t = time.perf_counter()
r.readline(); s.sendall(b"MODE READER\r\n"); r.readline()
s.sendall(b"GROUP %s\r\n" % group.encode()); f = r.readline().split()
for h in headers:
    s.sendall(b"XHDR %s %s-%s\r\n" % (h.encode(), f[2], f[3]))
    if not r.readline().startswith(b"221"): sys.exit("XHDR refused")
    for line in r:
        if line == b".\r\n": break
print(time.perf_counter() - t)
)";

qint64 statusKiB(const char *field)
{
    QFile file(u"/proc/self/status"_s);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

double plainFetch(quint16 port, const QStringList &headers)
{
    QProcess process;
    process.start(u"python3"_s,
        QStringList { u"-c"_s, QString::fromLatin1(kPlain), QString::number(port), kGroup }
            + headers);
    process.waitForFinished(-1);
    return process.exitCode() == 0 ? process.readAllStandardOutput().trimmed().toDouble() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int articles = argc > 1 ? std::max(10, atoi(argv[1])) : 200000;
    const BenchServers bench({ "NNTP_PORT" });
    if (!bench.isValid()) {
        std::fprintf(stderr, "bench_usenet_headers: servers did not start: %s\n", qPrintable(bench.errorString()));
        return 1;
    }
    const TestServers &servers = bench.servers();
    const quint16 port = servers.port(u"NNTP_PORT"_s);

    // Two posters at once: the machine has two cores, and innd takes them in turn.
    QElapsedTimer clock;
    clock.start();
    constexpr int kPosters = 2;
    QList<QProcess *> posters;
    for (int i = 0; i < kPosters; ++i) {
        const int first = articles / kPosters * i;
        const int count = i + 1 == kPosters ? articles - first : articles / kPosters;
        auto *process = new QProcess(&app);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(u"python3"_s,
            { u"-c"_s, QString::fromLatin1(kPoster), QString::number(port), QString::number(first),
                QString::number(count), kGroup });
        posters.append(process);
    }
    for (QProcess *process : posters) {
        process->waitForFinished(-1);
        if (process->exitCode() != 0) {
            std::fprintf(stderr, "bench_usenet_headers: posting failed\n");
            return 1;
        }
    }
    std::printf("posted %d articles in %.1f s\n", articles, clock.nsecsElapsed() / 1e9);

    // The plain client first, so both meet a server whose spool is equally warm.
    plainFetch(port, { u"Subject"_s }); // warm-up
    const double plainSubject = plainFetch(port, { u"Subject"_s });
    const double plainBoth = plainFetch(port, { u"Subject"_s, u"Message-ID"_s });

    QTemporaryDir install;
    RecordingShell shell;
    LiveSettings live;
    live.nntpServer = u"127.0.0.1:"_s + QString::number(port);
    SettingsStore store(install.filePath(u"settings.ini"_s), install.filePath(u"key"_s));
    ItemList lstTree, lstTemp, lstGroups, lstMessages, lstMSGID;
    UsenetController controller(UsenetController::Parts { shell, live, store, lstTree, lstTemp,
        lstGroups, lstMessages, lstMSGID, install.path(), install.filePath(u"Haulwave.GRP"_s) });
    lstTree.setRedraw(false); // as a search leaves it in the Usenet mode

    const qint64 rssBefore = statusKiB("VmRSS:");
    qint64 subjectsDone = -1;
    QObject::connect(
        &controller.nntp(), &NntpClient::dataTransfer, [&](const NntpTransfer &transfer) {
            if (transfer.kind == NntpTransfer::Ended && subjectsDone < 0)
                subjectsDone = clock.nsecsElapsed();
        });
    clock.restart();
    controller.SelectGroup(kGroup, true);
    const double total = clock.nsecsElapsed() / 1e9;
    const double lastRow = subjectsDone / 1e9;
    const qint64 peak = statusKiB("VmHWM:");

    if (lstMSGID.count() != articles || lstTree.count() != articles / 10) {
        std::fprintf(stderr,
            "bench_usenet_headers: got %d message IDs and %d rows, wanted %d and %d\n",
            lstMSGID.count(), lstTree.count(), articles, articles / 10);
        return 1;
    }
    std::printf("SelectGroup, %d articles (%d rows):\n", articles, lstTree.count());
    std::printf(
        "  to the last row (XHDR Subject):      %.3f s   plain XHDR Subject:     %.3f s  (x%.2f)\n",
        lastRow, plainSubject, lastRow / plainSubject);
    std::printf("  whole (both headers, cache written): %.3f s   plain Subject+Message-ID: %.3f s  "
                "(x%.2f)\n",
        total, plainBoth, total / plainBoth);
    std::printf("  peak memory: %.1f MiB above the start, %.0f bytes per article\n",
        (peak - rssBefore) / 1024.0, (peak - rssBefore) * 1024.0 / articles);
    return 0;
}
