// The search server's index store under a realistic load: N synthetic file rows (default
// 1,000,000) written the way the crawler writes them (one call per listing of 1,000 files),
// then the queries the server runs most. Prints, per back end: load rate (rows/s), store
// size per row, and the time of file queries (first 50 in quality order): two keywords drawn
// like typed ones, the commonest word of the index, a rare word, a 2-character keyword.
// Run by hand; no figure is checked.
//
//   bench_index_load [--rows N] [--dir FOLDER] [--pg postgresql://...] [--queries N]
//                    [--query-only]
//
// --query-only skips the load and times the queries on the SQLite file a previous run left
// in FOLDER (PostgreSQL is then left out), for comparing query changes on one big index.
// SQLite always (a file in FOLDER, default a temporary folder); PostgreSQL when an address
// is given with --pg, in HAULWAVE_BENCH_PG, or as PG_URL in the servers.env named by
// HAULWAVE_TEST_SERVERS (scripts/test-servers start DIR). Its tables are dropped first.
//
// Names are drawn from a made-up vocabulary of 20,000 words whose frequencies follow Zipf's
// law (as words in real file names do), so the commonest word is in about a fifth of all
// names and most words are rare: that is what makes ranking a common word expensive.
#include "BenchRandom.h"
#include "TestServers.h"
#include "index/IndexStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kVocabulary = 20000;
constexpr int kListing = 1000;
constexpr int kSites = 2000;

using Rng = BenchRng;

// Pronounceable made-up words, distinct, 4 to 9 letters: never a substring trap by design,
// but like real words they share trigrams, which the trigram index has to cope with.
QStringList makeVocabulary()
{
    static const char *const onsets[] = {"b", "br", "c", "ch", "d", "dr", "f", "g", "gr", "h", "j",
                                         "k", "l", "m", "n", "p", "pl", "r", "s", "st", "t", "tr",
                                         "v", "w", "z"};
    static const char *const vowels[] = {"a", "e", "i", "o", "u", "ai", "ou", "ee"};
    static const char *const codas[] = {"", "n", "r", "s", "x", "ck", "nd", "lt"};
    QStringList words;
    QSet<QString> seen;
    Rng rng{42};
    while (words.size() < kVocabulary) {
        QString word;
        const int syllables = 2 + rng.below(2);
        for (int i = 0; i < syllables; ++i)
            word += QLatin1String(onsets[rng.below(25)]) + QLatin1String(vowels[rng.below(8)])
                + QLatin1String(codas[rng.below(8)]);
        if (word.size() >= 4 && word.size() <= 9 && !seen.contains(word)) {
            seen.insert(word);
            words.append(word);
        }
    }
    return words;
}

// Zipf (s = 1) over the vocabulary by its cumulative distribution: rank 0 is the commonest.
class Zipf
{
public:
    explicit Zipf(int n)
    {
        double sum = 0;
        for (int k = 1; k <= n; ++k)
            m_cumulative.push_back(sum += 1.0 / k);
        for (double &c : m_cumulative)
            c /= sum;
    }
    int draw(Rng &rng) const
    {
        return int(std::lower_bound(m_cumulative.begin(), m_cumulative.end(), rng.unit())
                   - m_cumulative.begin());
    }

private:
    std::vector<double> m_cumulative;
};

struct Corpus
{
    QStringList words;
    Zipf zipf{kVocabulary};
};

const char *const kTypes[][2] = {{"MP3", ".mp3"}, {"MP3", ".mp3"}, {"MP3", ".mp3"}, {"WAV", ".wav"},
                                 {"AVI", ".avi"}, {"MPEG", ".mpg"}, {"MOV", ".mov"}, {"MID", ".mid"}};

QString siteAddress(int site)
{
    return site % 3 == 0 ? QStringLiteral("ftp://ftp%1.example/").arg(site)
                         : QStringLiteral("http://www%1.example/").arg(site);
}

QVector<FileRecord> listing(const Corpus &corpus, Rng &rng, qint64 first, int count)
{
    QVector<FileRecord> files;
    files.reserve(count);
    const int site = rng.below(kSites);
    const QString folder = QStringLiteral("/%1/%2/").arg(corpus.words[corpus.zipf.draw(rng)],
                                                        corpus.words[corpus.zipf.draw(rng)]);
    for (int i = 0; i < count; ++i) {
        FileRecord file;
        const auto &type = kTypes[rng.below(8)];
        QStringList parts;
        const int n = 2 + rng.below(4);
        for (int w = 0; w < n; ++w)
            parts.append(corpus.words[corpus.zipf.draw(rng)]);
        // The row number keeps every address unique whatever the words drew.
        file.name = parts.join(rng.below(2) ? u' ' : u'_') + QStringLiteral(" %1").arg(first + i)
            + QLatin1String(type[1]);
        file.siteAddress = siteAddress(site);
        file.folder = folder;
        file.address = file.siteAddress + folder.mid(1) + file.name;
        file.extension = QString::fromLatin1(type[1]).toUpper();
        file.typeCode = QLatin1String(type[0]);
        file.size = 100000 + rng.below(10000000);
        const int check = rng.below(100);
        file.lastCheck = check < 10 ? CheckOutcome::Good : check < 13 ? CheckOutcome::Bad
                                                                       : CheckOutcome::Unknown;
        files.append(file);
    }
    return files;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

struct QueryFigures
{
    double p50 = 0;
    double p99 = 0;
    double hits = 0;
};

QueryFigures timeQueries(IndexReader &reader, const QVector<QStringList> &queries)
{
    std::vector<double> ms;
    double hits = 0;
    for (const QStringList &keywords : queries) {
        FileQuery query;
        query.keywords = keywords;
        query.limit = 50;
        QVector<FileHit> found;
        QString error;
        QElapsedTimer timer;
        timer.start();
        if (!reader.findFiles(query, found, &error)) {
            std::printf("  query failed: %s\n", qPrintable(error));
            return {};
        }
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        hits += found.size();
    }
    return {percentile(ms, 0.5), percentile(ms, 0.99), hits / double(queries.size())};
}

qint64 sqliteBytes(const QString &path)
{
    // Fold the write-ahead log back first, so the size is the file's.
    sqlite3 *db = nullptr;
    if (sqlite3_open(qPrintable(path), &db) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return QFileInfo(path).size() + QFileInfo(path + "-wal").size();
}

QString pgScalar(const QString &address, const char *sql)
{
    PGconn *conn = PQconnectdb(address.toUtf8().constData());
    QString value;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult *result = PQexec(conn, sql);
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = QString::fromUtf8(PQgetvalue(result, 0, 0));
        else if (PQresultStatus(result) != PGRES_COMMAND_OK)
            std::printf("  %s\n", PQerrorMessage(conn));
        PQclear(result);
    } else {
        std::printf("  %s\n", PQerrorMessage(conn));
    }
    PQfinish(conn);
    return value;
}

bool run(const char *label, const QString &address, qint64 rows, int queryCount,
         const Corpus &corpus, const std::function<qint64()> &storeBytes, bool load = true)
{
    std::printf("\n== %s, %lld rows\n", label, qlonglong(rows));
    QString error;
    std::unique_ptr<IndexStore> store = IndexStore::open(address, &error);
    if (!store) {
        std::printf("  cannot open %s: %s\n", qPrintable(address), qPrintable(error));
        return false;
    }
    for (int site = 0; site < kSites && load; ++site) {
        if (!store->upsertSite({siteAddress(site), QStringLiteral("Site %1").arg(site),
                                site % 3 == 0 ? SiteKind::Ftp : SiteKind::Http},
                               &error)) {
            std::printf("  site: %s\n", qPrintable(error));
            return false;
        }
    }
    Rng rng{7};
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QElapsedTimer timer;
    timer.start();
    for (qint64 done = 0; done < rows && load; done += kListing) {
        const int count = int(std::min<qint64>(kListing, rows - done));
        // Three crawl days, so the day part of the quality order varies.
        const QDateTime seen = start.addDays(-int(3 * done / rows));
        if (!store->upsertFiles(listing(corpus, rng, done, count), seen, &error)) {
            std::printf("  load: %s\n", qPrintable(error));
            return false;
        }
        if ((done / kListing) % 100 == 99) {
            std::printf("  %lld rows, %.0f rows/s\r", qlonglong(done + count),
                        double(done + count) / (double(timer.nsecsElapsed()) / 1e9));
            std::fflush(stdout);
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const qint64 bytes = storeBytes();
    if (load)
        std::printf("  load: %.1f s, %.0f rows/s; store %.1f MB, %.0f bytes per row\n", seconds,
                double(rows) / seconds, double(bytes) / 1e6, double(bytes) / double(rows));

    std::unique_ptr<IndexReader> reader = store->reader(&error);
    if (!reader) {
        std::printf("  reader: %s\n", qPrintable(error));
        return false;
    }
    Rng queryRng{99};
    QVector<QStringList> pairs, common, rare, shortWord;
    for (int i = 0; i < queryCount; ++i) {
        pairs.append({corpus.words[corpus.zipf.draw(queryRng)],
                      corpus.words[corpus.zipf.draw(queryRng)]});
        common.append({corpus.words[0]});
        rare.append({corpus.words[kVocabulary - 1 - queryRng.below(1000)]});
        shortWord.append({corpus.words[1].left(2)});
    }
    const struct
    {
        const char *what;
        const QVector<QStringList> &queries;
    } kinds[] = {{"two keywords (Zipf-drawn)", pairs},
                 {"commonest word", common},
                 {"rare word", rare},
                 {"2-character keyword", shortWord}};
    // One warm-up pass: the figures are for a server that has been running.
    timeQueries(*reader, pairs);
    for (const auto &kind : kinds) {
        const QueryFigures figures = timeQueries(*reader, kind.queries);
        std::printf("  %-28s p50 %8.3f ms  p99 %8.3f ms  (%.1f hits of 50)\n", kind.what,
                    figures.p50, figures.p99, figures.hits);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 rows = 1000000;
    int queries = 200;
    QString folder;
    bool queryOnly = false;
    QString pg = qEnvironmentVariable("HAULWAVE_BENCH_PG");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == QLatin1String("--rows"))
            rows = next.toLongLong(), ++i;
        else if (args[i] == QLatin1String("--queries"))
            queries = next.toInt(), ++i;
        else if (args[i] == QLatin1String("--dir"))
            folder = next, ++i;
        else if (args[i] == QLatin1String("--query-only"))
            queryOnly = true;
        else if (args[i] == QLatin1String("--pg"))
            pg = next, ++i;
        else {
            std::fprintf(stderr, "usage: bench_index_load [--rows N] [--dir FOLDER] "
                                 "[--pg postgresql://...] [--queries N] [--query-only]\n");
            return 2;
        }
    }
    if (pg.isEmpty() && !qEnvironmentVariableIsEmpty("HAULWAVE_TEST_SERVERS"))
        pg = TestServers::fromEnvironment({QStringLiteral("PG_URL")}).value(QStringLiteral("PG_URL"));
    if (rows <= 0 || queries <= 0) {
        std::fprintf(stderr, "bench_index_load: --rows and --queries must be positive\n");
        return 2;
    }

    Corpus corpus{makeVocabulary()};
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    const QString path = QDir(folder).filePath(QStringLiteral("bench-index.db"));
    if (queryOnly) {
        if (!QFileInfo::exists(path)) {
            std::fprintf(stderr, "bench_index_load: no %s to query\n", qPrintable(path));
            return 2;
        }
        return run("SQLite (queries only)", QStringLiteral("sqlite:") + path, rows, queries,
                   corpus, [] { return qint64(0); }, false)
            ? 0
            : 1;
    }
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);

    bool ok = run("SQLite", QStringLiteral("sqlite:") + path, rows, queries, corpus,
                  [&] { return sqliteBytes(path); });
    if (pg.isEmpty()) {
        std::printf("\n== PostgreSQL: skipped (no --pg, HAULWAVE_BENCH_PG or PG_URL)\n");
    } else {
        pgScalar(pg, "SET client_min_messages = warning; DROP TABLE IF EXISTS files, sites, "
                     "signups, index_meta CASCADE; DROP SEQUENCE IF EXISTS file_ids");
        ok = run("PostgreSQL", pg, rows, queries, corpus, [&] {
                 // ANALYZE too: the planner needs the statistics a running server has.
                 pgScalar(pg, "VACUUM ANALYZE files");
                 return pgScalar(pg, "SELECT pg_database_size(current_database())").toLongLong();
             }) && ok;
    }
    return ok ? 0 : 1;
}
