// File queries of the search server in process, without HTTP: the copy of the files in
// memory (what `serve` answers from) beside the SQLite store itself, over the same synthetic
// index and query mix as bench_search_server. Prints the time to copy the files into memory,
// the bytes it holds per file, per query mean / p50 / p99 / max with the slowest queries,
// and the time to write each answer's result page. Run by hand; no figure is checked.
//
//   bench_memory_index [--rows N] [--index FILE] [--rounds R] [--no-sqlite]
//
// --index reuses (or makes once) an index file; bench_search_server takes the same files.
#include "SearchBenchData.h"
#include "index/MemoryFileIndex.h"
#include "searchserver/ResultPage.h"
#include "searchserver/SearchRequest.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <vector>

using namespace Qt::StringLiterals;
using namespace SearchBenchData;

namespace {

struct Timing
{
    double mean = 0, p50 = 0, p99 = 0, max = 0;
};

Timing summarise(std::vector<double> micros)
{
    Timing t;
    if (micros.empty())
        return t;
    std::sort(micros.begin(), micros.end());
    for (const double m : micros)
        t.mean += m;
    t.mean /= double(micros.size());
    t.p50 = micros[micros.size() / 2];
    t.p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    t.max = micros.back();
    return t;
}

void print(const char *what, const Timing &t)
{
    std::printf("%-28s mean %8.1f us, p50 %8.1f us, p99 %8.1f us, max %8.1f us\n", what, t.mean,
                t.p50, t.p99, t.max);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 rows = 1000000;
    QString indexPath;
    int rounds = 20;
    const QStringList args = app.arguments();
    // The store's own round takes minutes on a large index; profiling the copy wants it off.
    const bool withSqlite = !args.contains(u"--no-sqlite"_s);
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--rows")
            rows = args[++i].toLongLong();
        else if (args[i] == u"--index")
            indexPath = args[++i];
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[++i].toInt());
    }
    QTemporaryDir dir;
    if (!ensureIndex(indexPath, rows, dir))
        return 1;
    QString error;
    std::unique_ptr<IndexStore> store = IndexStore::open(indexPath, &error);
    std::unique_ptr<IndexReader> reader = store ? store->reader(&error) : nullptr;
    if (!reader) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    MemoryFileIndexBuilder builder;
    if (!reader->readLiveFiles(builder, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 readMs = timer.restart();
    const std::shared_ptr<const MemoryFileIndex> copy = builder.finish();
    const qint64 layoutMs = timer.elapsed();
    std::printf("copy: %lld files read in %lld ms, laid out in %lld ms, %.0f bytes per file\n",
                copy->fileCount(), readMs, layoutMs,
                double(copy->memoryBytes()) / double(std::max<qint64>(1, copy->fileCount())));

    std::vector<FileQuery> list;
    const QStringList targets = queries(500);
    for (const QString &target : targets)
        list.push_back(SearchRequest::parse(target.toUtf8()).fileQuery(50));

    struct Slow
    {
        double micros;
        int query;
        qsizetype hits;
    };
    std::vector<double> memory;
    std::vector<double> pages; // writing the result page of the hits
    qint64 pageBytes = 0;
    std::vector<Slow> slowest;
    std::vector<FileHitText> texts; // as the server answers from the copy
    QVector<FileHit> hits;
    qint64 totalHits = 0;
    for (int round = 0; round < rounds; ++round) {
        for (size_t q = 0; q < list.size(); ++q) {
            timer.start();
            copy->findFiles(list[q], texts);
            const double micros = double(timer.nsecsElapsed()) / 1000.0;
            memory.push_back(micros);
            timer.start();
            const QByteArray page = ResultPage::filesPage(texts, QString());
            pages.push_back(double(timer.nsecsElapsed()) / 1000.0);
            pageBytes += page.size();
            if (round == 0) {
                totalHits += qint64(texts.size());
                slowest.push_back({micros, int(q), qsizetype(texts.size())});
            } else {
                slowest[q].micros = std::max(slowest[q].micros, micros);
            }
        }
    }
    std::vector<double> sqlite;
    for (size_t q = 0; q < list.size() && withSqlite; ++q) {
        timer.start();
        reader->findFiles(list[q], hits, &error);
        sqlite.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::printf("%zu queries (%.1f results each), memory %d rounds, %s\n", list.size(),
                double(totalHits) / double(list.size()), rounds,
                withSqlite ? "SQLite 1 round" : "SQLite left out");
    print("copy in memory:", summarise(memory));
    if (withSqlite)
        print("SQLite store:", summarise(sqlite));
    print("writing the page:", summarise(pages));
    std::printf("pages of %.0f bytes on average\n", double(pageBytes) / double(pages.size()));
    std::sort(slowest.begin(), slowest.end(),
              [](const Slow &a, const Slow &b) { return a.micros > b.micros; });
    std::printf("slowest in memory:\n");
    for (size_t i = 0; i < std::min<size_t>(5, slowest.size()); ++i)
        std::printf("  %8.1f us  %lld hits  %s\n", slowest[i].micros, qint64(slowest[i].hits),
                    qPrintable(targets[slowest[i].query]));
    return 0;
}
