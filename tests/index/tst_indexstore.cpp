// The index store's behaviour, every case against both back ends: the SQLite file and a real
// PostgreSQL (the throwaway cluster scripts/test-servers starts; its rows are skipped only when
// no servers.env names one). The file queries also run a third time against the search
// server's copy in memory, made from the SQLite file: it must answer exactly as the store.
#include "TestServers.h"
#include "index/IndexStore.h"
#include "index/KeywordMatch.h"
#include "index/MemoryFileIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimeZone>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace {

// Back-end names, used both as row prefixes and to pick the store in openStore and readerFor;
// memory rows open the SQLite file and wrap its reader.
const QString kSqlite = QStringLiteral("sqlite");
const QString kPostgres = QStringLiteral("postgres");
const QString kMemory = QStringLiteral("memory");

// Three UTC times a day apart, used as the "seen" time passed to upsertFiles and as the cutoff
// passed to markVanished.
const QDateTime kDay1 = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
const QDateTime kDay2 = kDay1.addDays(1);
const QDateTime kDay3 = kDay1.addDays(2);

// One row per back end: "sqlite: NAME" and "postgres: NAME", the back end as first column.
// File query cases add "memory: NAME" too.
bool g_withMemory = false;

// Streams the values after the back end, in column order, so each value's type must match its
// declared column, hence the explicit qint64(...) at call sites. For example addRows("ftp file",
// ...) with memory rows on makes "sqlite: ftp file", "postgres: ftp file" and "memory: ftp file".
template <typename... Values>
void addRows(const char *name, const Values &...values)
{
    QStringList backends{kSqlite, kPostgres};
    if (g_withMemory)
        backends << kMemory;
    for (const QString &backend : std::as_const(backends)) {
        QTestData &row = QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(name)));
        row << backend;
        (void)(row << ... << values);
    }
}

// Declares only the backend column and adds one unnamed row per back end, e.g. "sqlite: ".
void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    addRows("");
}

// Rows of a file query case: the data function runs with the memory rows switched on.
#define WITH_MEMORY_ROWS()                                                                     \
    g_withMemory = true;                                                                       \
    const auto memoryRowsOff = qScopeGuard([] { g_withMemory = false; })

// A reader that answers file queries from a copy in memory made at each query (so it is
// never behind the store), and everything else, and what the copy declines, from the store.
class MemoryCopyReader : public IndexReader
{
public:
    explicit MemoryCopyReader(std::unique_ptr<IndexReader> store) : m_store(std::move(store)) {}

    // Builds a fresh copy from the store's live files at every call; when the copy answers false
    // the store's own findFiles answers instead, and a failure to read the live files fails the
    // call.
    bool findFiles(const FileQuery &query, QVector<FileHit> &hits, QString *error) override
    {
        MemoryFileIndexBuilder builder;
        if (!m_store->readLiveFiles(builder, error))
            return false;
        return builder.finish()->findFiles(query, hits) || m_store->findFiles(query, hits, error);
    }
    bool findSites(const QStringList &keywords, int offset, int limit, QVector<SiteHit> &hits,
                   QString *error) override
    {
        return m_store->findSites(keywords, offset, limit, hits, error);
    }
    bool topSites(const QString &typeCode, int limit, QVector<SiteHit> &hits,
                  QString *error) override
    {
        return m_store->topSites(typeCode, limit, hits, error);
    }

private:
    std::unique_ptr<IndexReader> m_store;
};

std::unique_ptr<IndexReader> readerFor(IndexStore &store, const QString &backend, QString *error)
{
    // A null reader is returned as it is, so the caller's error check still sees the failure.
    std::unique_ptr<IndexReader> reader = store.reader(error);
    if (reader && backend == kMemory)
        return std::make_unique<MemoryCopyReader>(std::move(reader));
    return reader;
}

FileRecord file(const QString &site, const QString &path, const QString &type, qint64 size = 1000)
{
    FileRecord record;
    record.siteAddress = site;
    record.address = site + path.mid(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    record.folder = path.left(slash + 1);
    record.name = path.mid(slash + 1);
    const qsizetype dot = record.name.lastIndexOf(u'.');
    record.extension = dot < 0 ? QString() : record.name.mid(dot).toUpper();
    record.typeCode = type;
    record.size = size;
    return record;
}

FileQuery query(const QStringList &keywords)
{
    FileQuery q;
    q.keywords = keywords;
    // 100 is above the hit count of every case that does not set its own limit.
    q.limit = 100;
    return q;
}

QStringList names(const QVector<FileHit> &hits)
{
    QStringList result;
    for (const FileHit &hit : hits)
        result.append(hit.name);
    return result;
}

// Used where a case does not check the order of its hits.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Both addresses end with a slash, which file() relies on when it joins site and path.
const QString kWeb = QStringLiteral("http://web.example/");
const QString kFtp = QStringLiteral("ftp://ftp.example/");

} // namespace

class IndexStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void openAddresses_data();
    void openAddresses();
    void schemaVersion_data() { addBackendRows(); }
    void schemaVersion();
    void roundTrip_data();
    void roundTrip();
    void upsertRefreshes_data()
    {
        WITH_MEMORY_ROWS();
        addBackendRows();
    }
    void upsertRefreshes();
    void unknownSiteFails_data() { addBackendRows(); }
    void unknownSiteFails();
    void vanishedHidden_data();
    void vanishedHidden();
    void signUps_data();
    void signUps();
    void filters_data();
    void filters();
    void keywords_data();
    void keywords();
    void manyKeywords_data();
    void manyKeywords();
    void offsetsAndLimits_data();
    void offsetsAndLimits();
    void qualityOrder_data();
    void qualityOrder();
    void relevanceWithinDay_data()
    {
        WITH_MEMORY_ROWS();
        addBackendRows();
    }
    void relevanceWithinDay();
    void findSites_data();
    void findSites();
    void topSites_data();
    void topSites();
    void readerBesideWriter_data()
    {
        WITH_MEMORY_ROWS();
        addBackendRows();
    }
    void readerBesideWriter();
    void postgresGoneAndBack();

private:
    std::unique_ptr<IndexStore> openStore(const QString &backend);
    void resetPostgres();
    bool fillStandardSites(IndexStore &store);
    bool pgCommand(const QString &sql);
    bool pgCtl(const QString &action);

    // Empty when no PostgreSQL server is configured, and then m_pgMissing holds the reason used
    // when a row is skipped.
    QString m_pgAddress;
    QString m_pgMissing;
    TestServers m_servers;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_openError;
};

// Opens a fresh, empty store of the row's back end as `store`; skips a PostgreSQL row when no
// test server is configured.
#define OPEN_STORE(store)                                                                      \
    QFETCH(QString, backend);                                                                  \
    if (backend == kPostgres && m_pgAddress.isEmpty())                                         \
        QSKIP(qPrintable(m_pgMissing));                                                        \
    std::unique_ptr<IndexStore> store = openStore(backend);                                    \
    QVERIFY2(store, qPrintable(m_openError));

void IndexStoreTest::initTestCase()
{
    // Only PG_URL is required; PG_CONTROL and SERVERS_DIR are read later and only by
    // postgresGoneAndBack.
    m_servers = TestServers::fromEnvironment({QStringLiteral("PG_URL")});
    if (m_servers.isValid())
        m_pgAddress = m_servers.value(QStringLiteral("PG_URL"));
    else
        m_pgMissing = QStringLiteral("no PostgreSQL test server: ") + m_servers.errorString();
}

void IndexStoreTest::init()
{
    // A new temporary directory per test function row, so every SQLite and memory row starts with
    // a new index.db.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void IndexStoreTest::cleanup()
{
    m_dir.reset();
}

bool IndexStoreTest::pgCommand(const QString &sql)
{
    // Opens a new connection per call; PQfinish runs even when connecting failed, as libpq
    // requires for the connection object.
    PGconn *conn = PQconnectdb(m_pgAddress.toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult *result = PQexec(conn, sql.toUtf8().constData());
        // A statement counts as successful whether it returns rows or not; otherwise the server's
        // error text is printed.
        ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        if (!ok)
            qWarning("%s", PQerrorMessage(conn));
        PQclear(result);
    }
    PQfinish(conn);
    return ok;
}

void IndexStoreTest::resetPostgres()
{
    // Drops every table of the store and the id sequence so each PostgreSQL row starts empty; the
    // message level hides the notices that DROP ... IF EXISTS gives for missing objects.
    QVERIFY(pgCommand(QStringLiteral("SET client_min_messages = warning; DROP TABLE IF EXISTS files, sites, signups, index_meta CASCADE; "
                                     "DROP SEQUENCE IF EXISTS file_ids")));
}

std::unique_ptr<IndexStore> IndexStoreTest::openStore(const QString &backend)
{
    // Cleared first so OPEN_STORE reports only this opening's error.
    m_openError.clear();
    QString address;
    if (backend == kPostgres) {
        resetPostgres();
        address = m_pgAddress;
    } else {
        address = QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("index.db"));
    }
    return IndexStore::open(address, &m_openError);
}

bool IndexStoreTest::fillStandardSites(IndexStore &store)
{
    QString error;
    // Short-circuits, so the second site is not tried when the first fails; the error text is
    // discarded.
    return store.upsertSite({kWeb, QStringLiteral("Web Example"), SiteKind::Http}, &error)
        && store.upsertSite({kFtp, QStringLiteral("Ftp Example"), SiteKind::Ftp}, &error);
}

// --- opening ---------------------------------------------------------------------------------

void IndexStoreTest::openAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("sqlite: prefix") << QStringLiteral("sqlite:%1/a.db") << true;
    // A path without the "sqlite:" prefix also opens as SQLite.
    QTest::newRow("bare path") << QStringLiteral("%1/b.db") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("sqlite: without path") << QStringLiteral("sqlite:") << false;
    QTest::newRow("folder that does not exist") << QStringLiteral("%1/no/such/c.db") << false;
    QTest::newRow("postgres nobody listens")
        << QStringLiteral("postgresql://postgres@127.0.0.1:1/none") << false;
}

void IndexStoreTest::openAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // Only rows containing %1 are placed in the temporary directory.
    if (address.contains(QLatin1String("%1")))
        address = address.arg(m_dir->path());
    QString error;
    std::unique_ptr<IndexStore> store = IndexStore::open(address, &error);
    QCOMPARE(bool(store), opens);
    // An error text is required exactly when opening fails, and none when it succeeds.
    QCOMPARE(error.isEmpty(), opens);
    if (opens) {
        QVERIFY2(store->reader(&error), qPrintable(error));
        // Takes the address from its first '/', so "sqlite:/tmp/x/a.db" and "/tmp/x/a.db" both
        // name the file that must now exist.
        QVERIFY(QFileInfo::exists(address.mid(address.indexOf(u'/'))));
    }
}

void IndexStoreTest::schemaVersion()
{
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    QVERIFY(store->upsertFiles({file(kWeb, "/a/kept.mp3", "MP3")}, kDay1, &error));
    // The store is closed before reopening, so the second open reads what the first one wrote.
    store.reset();

    // Opening again keeps what is there.
    const QString address = backend == kPostgres
        ? m_pgAddress
        : QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("index.db"));
    store = IndexStore::open(address, &error);
    QVERIFY2(store, qPrintable(error));
    IndexStats stats;
    QVERIFY(store->stats(stats, &error));
    QCOMPARE(stats.files, qint64(1));
    QCOMPARE(stats.sites, qint64(2));
    store.reset();

    // A store written by a newer program is refused, not damaged.
    if (backend == kPostgres) {
        // Sets the stored schema version above anything this program writes; SQLite keeps it in
        // user_version.
        QVERIFY(pgCommand(QStringLiteral("UPDATE index_meta SET value = 99")));
    } else {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(m_dir->filePath("index.db")), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    error.clear();
    QVERIFY(!IndexStore::open(address, &error));
    // The refusal message must name the version it found.
    QVERIFY2(error.contains(QLatin1String("99")), qPrintable(error));
}

// --- writing and reading back ----------------------------------------------------------------

void IndexStoreTest::roundTrip_data()
{
    WITH_MEMORY_ROWS();
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("keyword");
    addRows("http file", kWeb, QStringLiteral("/music/rock/Loud Song.mp3"), qint64(4200000),
            QStringLiteral("loud"));
    // The keyword spans the dot between name and extension.
    addRows("ftp file", kFtp, QStringLiteral("/pub/a.wav"), qint64(12), QStringLiteral("a.w"));
    addRows("size unknown", kWeb, QStringLiteral("/x/unsized.mp3"), qint64(-1),
            QStringLiteral("unsized"));
    addRows("non-ASCII name", kWeb, QStringLiteral("/lieder/Grüße aus Köln – 日本.mp3"),
            qint64(77), QStringLiteral("köln"));
    addRows("quotes and percent", kWeb, QStringLiteral("/x/say \"100%\" 'now'.mp3"), qint64(5),
            QStringLiteral("\"100%\""));
    // 2^42 bytes, beyond the 32-bit range, must come back unchanged.
    addRows("huge size", kFtp, QStringLiteral("/big/huge.mov"), qint64(1) << 42,
            QStringLiteral("huge"));
}

void IndexStoreTest::roundTrip()
{
    QFETCH(QString, site);
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(QString, keyword);
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    const FileRecord record = file(site, path, "MP3", size);
    // The second, unrelated file makes the query pick one hit out of two, and makes the stats
    // count two files.
    QVERIFY2(store->upsertFiles({record, file(kWeb, "/other/unrelated.mp3", "MP3")}, kDay1, &error),
             qPrintable(error));

    auto reader = readerFor(*store, backend, &error);
    QVERIFY2(reader, qPrintable(error));
    QVector<FileHit> hits;
    QVERIFY2(reader->findFiles(query({keyword}), hits, &error), qPrintable(error));
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits[0].address, record.address);
    QCOMPARE(hits[0].name, record.name);
    QCOMPARE(hits[0].siteAddress, site);
    QCOMPARE(hits[0].siteTitle, site == kWeb ? QStringLiteral("Web Example") : QStringLiteral("Ftp Example"));
    QCOMPARE(hits[0].size, size);

    IndexStats stats;
    QVERIFY(store->stats(stats, &error));
    QCOMPARE(stats.sites, qint64(2));
    QCOMPARE(stats.files, qint64(2));
    QCOMPARE(stats.vanishedFiles, qint64(0));
}

void IndexStoreTest::upsertRefreshes()
{
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    FileRecord kept = file(kWeb, "/a/kept.mp3", "MP3", 10);
    const FileRecord gone = file(kWeb, "/a/gone.mp3", "MP3", 20);
    QVERIFY(store->upsertFiles({kept, gone}, kDay1, &error));
    // The re-crawl on day 2 finds only `kept`, now bigger and with a new site title.
    kept.size = 11;
    QVERIFY(store->upsertSite({kWeb, QStringLiteral("Renamed"), SiteKind::Http}, &error));
    QVERIFY(store->upsertFiles({kept}, kDay2, &error));
    // gone was last seen on day 1, before the day 2 cutoff, so it is marked vanished; kept was
    // seen on day 2 and stays. stats.files then counts only the live file, with vanished ones
    // counted apart.
    QVERIFY(store->markVanished(kWeb, kDay2, &error));

    IndexStats stats;
    QVERIFY(store->stats(stats, &error));
    QCOMPARE(stats.files, qint64(1));
    QCOMPARE(stats.vanishedFiles, qint64(1));
    QCOMPARE(stats.sites, qint64(2));

    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);
    QVector<FileHit> hits;
    QVERIFY(reader->findFiles(query({".mp3"}), hits, &error));
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits[0].address, kept.address);
    QCOMPARE(hits[0].size, qint64(11));
    QCOMPARE(hits[0].siteTitle, QStringLiteral("Renamed"));

    // Seen again later: back, and still one row each.
    QVERIFY(store->upsertFiles({gone, kept}, kDay3, &error));
    QVERIFY(store->stats(stats, &error));
    QCOMPARE(stats.files, qint64(2));
    QCOMPARE(stats.vanishedFiles, qint64(0));
}

void IndexStoreTest::unknownSiteFails()
{
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    // The whole call is one transaction: the good file before the bad one is not kept.
    QVERIFY(!store->upsertFiles({file(kWeb, "/a/good.mp3", "MP3"),
                                 file("http://nowhere.example/", "/b/bad.mp3", "MP3")},
                                kDay1, &error));
    // The error names the site that is not in the store.
    QVERIFY2(error.contains(QLatin1String("nowhere.example")), qPrintable(error));
    IndexStats stats;
    QVERIFY(store->stats(stats, &error));
    QCOMPARE(stats.files, qint64(0));
    // The store is still usable after the failed call.
    QVERIFY2(store->upsertFiles({file(kWeb, "/a/good.mp3", "MP3")}, kDay1, &error), qPrintable(error));
    QVERIFY(store->stats(stats, &error));
    QCOMPARE(stats.files, qint64(1));
}

void IndexStoreTest::vanishedHidden_data()
{
    WITH_MEMORY_ROWS();
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("how"); // which query must not show the vanished file
    addRows("long keyword", QStringLiteral("long"));
    addRows("short keyword", QStringLiteral("short"));
    addRows("sites", QStringLiteral("sites"));
    addRows("top sites", QStringLiteral("top"));
}

void IndexStoreTest::vanishedHidden()
{
    QFETCH(QString, how);
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    // Both names contain "ab", so every query below would find both if vanished files were not
    // hidden.
    QVERIFY(store->upsertFiles({file(kWeb, "/a/stay ab.mp3", "MP3")}, kDay2, &error));
    QVERIFY(store->upsertFiles({file(kFtp, "/a/leave ab.mp3", "MP3")}, kDay1, &error));
    // The FTP file, last seen on day 1, is marked vanished at the day 2 cutoff; the web file, seen
    // on day 2, stays.
    QVERIFY(store->markVanished(kFtp, kDay2, &error));
    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);

    if (how == QLatin1String("long") || how == QLatin1String("short")) {
        QVector<FileHit> hits;
        // ".mp3" goes the long-keyword way and "ab" the short one; both must list only the live
        // file.
        QVERIFY(reader->findFiles(query({how == QLatin1String("long") ? ".mp3" : "ab"}), hits, &error));
        QCOMPARE(names(hits), QStringList{"stay ab.mp3"});
    } else {
        QVector<SiteHit> sites;
        if (how == QLatin1String("sites"))
            QVERIFY(reader->findSites({"ab.mp3"}, 0, 10, sites, &error));
        else
            QVERIFY(reader->topSites("MP3", 10, sites, &error));
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites[0].address, kWeb);
        // The site's file count includes only live files.
        QCOMPARE(sites[0].fileCount, qint64(1));
    }
}

void IndexStoreTest::signUps_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("emails");
    QTest::addColumn<qint64>("stored");
    addRows("one", QStringList{"a@example.org"}, qint64(1));
    addRows("same twice", QStringList{"a@example.org", "a@example.org"}, qint64(1));
    // The expected counts show that case differences and surrounding blanks do not make a second
    // sign-up.
    addRows("case differs", QStringList{"A@Example.org", "a@example.ORG"}, qint64(1));
    addRows("blanks around", QStringList{"a@example.org", "  a@example.org \t"}, qint64(1));
    addRows("two people", QStringList{"a@example.org", "b@example.org", "a@example.org"}, qint64(2));
    // Quotes, SQL text and LIKE characters are stored as plain text, making two distinct sign-ups.
    addRows("hostile text", QStringList{"x'); DROP TABLE signups; --@e.org", "\"%_\\@e.org"}, qint64(2));
}

void IndexStoreTest::signUps()
{
    QFETCH(QStringList, emails);
    QFETCH(qint64, stored);
    OPEN_STORE(store);
    QString error;
    for (const QString &email : emails)
        QVERIFY2(store->addSignUp({email, "Name", "Haulwave! 1.0", kDay1}, &error), qPrintable(error));
    IndexStats stats;
    QVERIFY2(store->stats(stats, &error), qPrintable(error));
    QCOMPARE(stats.signUps, stored);

    // No address, no sign-up.
    QVERIFY(!store->addSignUp({"  ", "Name", "P", kDay1}, &error));
    QVERIFY(!error.isEmpty());
}

// --- what a file query finds -----------------------------------------------------------------

void IndexStoreTest::filters_data()
{
    WITH_MEMORY_ROWS();
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("types");
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("expected");
    // Enum values are stored as ints in the table and converted back in filters().
    const int all = int(FileQuery::Types::All), audio = int(FileQuery::Types::Audio),
              video = int(FileQuery::Types::Video), single = int(FileQuery::Types::Single);
    const int any = int(LinkFilter::Any), ftp = int(LinkFilter::FtpOnly),
              http = int(LinkFilter::HttpOnly);
    addRows("all, any link", all, QString(), any,
            QStringList{"song.mp3", "song.wav", "song.avi", "song.ra", "song.swf"});
    addRows("audio group", audio, QString(), any, QStringList{"song.mp3", "song.wav", "song.ra"});
    // song.ra appears in both the audio and the video group.
    addRows("video group", video, QString(), any, QStringList{"song.avi", "song.ra", "song.swf"});
    addRows("one type", single, QStringLiteral("MP3"), any, QStringList{"song.mp3"});
    addRows("one type, none of it", single, QStringLiteral("MOV"), any, QStringList{});
    addRows("unknown type", single, QStringLiteral("NOPE"), any, QStringList{});
    addRows("all, ftp only", all, QString(), ftp, QStringList{"song.wav", "song.ra"});
    // The https file counts as an http link.
    addRows("all, http only (https too)", all, QString(), http,
            QStringList{"song.mp3", "song.avi", "song.swf"});
    addRows("audio, ftp only", audio, QString(), ftp, QStringList{"song.wav", "song.ra"});
    addRows("video, http only", video, QString(), http, QStringList{"song.avi", "song.swf"});
    addRows("one type, other scheme", single, QStringLiteral("AVI"), ftp, QStringList{});
}

void IndexStoreTest::filters()
{
    QFETCH(int, types);
    QFETCH(QString, typeCode);
    QFETCH(int, filter);
    QFETCH(QStringList, expected);
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    FileRecord secure = file(kWeb, "/a/song.avi", "AVI");
    // The file stays under kWeb but its own address is https.
    secure.address = QStringLiteral("https://web.example/a/song.avi");
    QVERIFY(store->upsertFiles({file(kWeb, "/a/song.mp3", "MP3"), file(kFtp, "/a/song.wav", "WAV"),
                                secure, file(kFtp, "/a/song.ra", "RA"),
                                file(kWeb, "/a/song.swf", "SWF")},
                               kDay1, &error));
    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);
    // Each filter with a long keyword (full-text path), a short one and none (scans).
    for (const QStringList &keywords : {QStringList{"song"}, QStringList{"so"}, QStringList{}}) {
        FileQuery q = query(keywords);
        q.types = FileQuery::Types(types);
        q.typeCode = typeCode;
        q.filter = LinkFilter(filter);
        QVector<FileHit> hits;
        QVERIFY2(reader->findFiles(q, hits, &error), qPrintable(error));
        QCOMPARE(sorted(names(hits)), sorted(expected));
    }
}

void IndexStoreTest::keywords_data()
{
    WITH_MEMORY_ROWS();
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<bool>("matchFolders");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;
    // Plain matching.
    const QStringList alphas{"Alpha Beta.mp3", "NEAR(alpha beta).mp3"};
    addRows("one word, any case", QStringList{"ALPHA"}, false, alphas);
    addRows("substring inside a word", QStringList{"lph"}, false, alphas);
    addRows("every keyword must match", QStringList{"alpha", "gamma"}, false, none);
    addRows("two keywords", QStringList{"beta", "alpha"}, false, alphas);
    addRows("keyword with a blank", QStringList{"a b"}, false, alphas);
    addRows("short and long", QStringList{"be", "alpha"}, false, alphas);
    // Only "Alpha Beta.mp3" contains "a Beta." with its blank and dot.
    addRows("short and long, one file", QStringList{"be", "alpha", "a Beta."}, false,
            QStringList{"Alpha Beta.mp3"});
    // "archive" occurs only in the folder "/old/archive/", so it is found only when folders are
    // searched.
    addRows("folder not searched", QStringList{"archive"}, false, none);
    addRows("folder searched", QStringList{"archive"}, true, QStringList{"gamma-delta.mp3"});
    addRows("name and folder mixed", QStringList{"archive", "delta"}, true, QStringList{"gamma-delta.mp3"});
    addRows("short keyword in folder", QStringList{"ch"}, true, QStringList{"gamma-delta.mp3"});
    addRows("blank keywords ignored", QStringList{"", "  ", "alpha"}, false, alphas);
    // Full-text syntax searches for itself.
    addRows("double quote", QStringList{"\""}, false, QStringList{"quote\"name.mp3"});
    addRows("quoted phrase", QStringList{"\"name"}, false, QStringList{"quote\"name.mp3"});
    // No name contains three quotes followed by "alpha".
    addRows("unbalanced quotes", QStringList{"\"\"\"alpha"}, false, none);
    addRows("star", QStringList{"*"}, false, QStringList{"a*b.mp3"});
    addRows("prefix star", QStringList{"alp*"}, false, none);
    addRows("minus", QStringList{"-alpha"}, false, none);
    addRows("minus in a name", QStringList{"-delta"}, false, QStringList{"gamma-delta.mp3"});
    addRows("caret", QStringList{"^alpha"}, false, none);
    addRows("column filter", QStringList{"name:alpha"}, false, none);
    addRows("column filter braces", QStringList{"{name folder}:alpha"}, true, none);
    addRows("colon in a name", QStringList{"col:on"}, false, QStringList{"col:on.mp3"});
    addRows("NEAR", QStringList{"NEAR(alpha beta)"}, false, QStringList{"NEAR(alpha beta).mp3"});
    addRows("NEAR alone", QStringList{"NEAR"}, false, QStringList{"NEAR(alpha beta).mp3"});
    // The whole keyword "alpha OR gamma" must appear literally, and no name holds it.
    addRows("OR", QStringList{"alpha OR gamma"}, false, none);
    addRows("AND NOT", QStringList{"AND", "NOT"}, false, none);
    addRows("parentheses", QStringList{"("}, false, QStringList{"NEAR(alpha beta).mp3"});
    // LIKE wildcards search for themselves too.
    addRows("percent", QStringList{"%"}, false, QStringList{"100% pure.mp3"});
    addRows("percent at the end", QStringList{"100%"}, false, QStringList{"100% pure.mp3"});
    addRows("underscore", QStringList{"_"}, false, QStringList{"low_line.mp3"});
    addRows("underscore long", QStringList{"w_l"}, false, QStringList{"low_line.mp3"});
    addRows("backslash", QStringList{"\\"}, false, none);
    // SQL in a keyword is text.
    addRows("SQL injection", QStringList{"'; DROP TABLE files; --"}, false, none);
    addRows("apostrophe", QStringList{"'"}, false, none);
    // Bytes no keyboard makes.
    addRows("control bytes", QStringList{QString::fromLatin1("\x01\x02\x7f")}, false, none);
    addRows("NUL", QStringList{QString(QChar(0)) + "alpha"}, false, none);
    addRows("lone surrogate", QStringList{QString(QChar(0xD800)) + "alp"}, false, none);
    addRows("very long keyword", QStringList{QString(5000, u'a')}, false, none);
}

void IndexStoreTest::keywords()
{
    QFETCH(QStringList, keywords);
    QFETCH(bool, matchFolders);
    QFETCH(QStringList, expected);
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    QVERIFY(store->upsertFiles({file(kWeb, "/music/Alpha Beta.mp3", "MP3"),
                                file(kWeb, "/old/archive/gamma-delta.mp3", "MP3"),
                                file(kWeb, "/music/quote\"name.mp3", "MP3"),
                                file(kWeb, "/music/a*b.mp3", "MP3"),
                                file(kWeb, "/music/col:on.mp3", "MP3"),
                                file(kWeb, "/music/NEAR(alpha beta).mp3", "MP3"),
                                file(kWeb, "/music/100% pure.mp3", "MP3"),
                                file(kWeb, "/music/low_line.mp3", "MP3")},
                               kDay1, &error));
    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);
    FileQuery q = query(keywords);
    q.matchFolders = matchFolders;
    QVector<FileHit> hits;
    QVERIFY2(reader->findFiles(q, hits, &error), qPrintable(error));
    QCOMPARE(sorted(names(hits)), sorted(expected));
    // The same words never break the site search either.
    QVector<SiteHit> sites;
    // Only a successful call and at most one site are required here, because every file above
    // belongs to kWeb.
    QVERIFY2(reader->findSites(keywords, 0, 10, sites, &error), qPrintable(error));
    QVERIFY(sites.size() <= 1);
}

void IndexStoreTest::manyKeywords_data()
{
    WITH_MEMORY_ROWS();
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<int>("expected");
    QStringList distinct;
    for (int i = 0; i < 10000; ++i)
        distinct.append(QStringLiteral("word%1").arg(i));
    // All keywords must match, so 10,000 distinct words find nothing.
    addRows("10,000 distinct keywords", distinct, 0);
    // Repeats of one word act as that word once, finding the three track files.
    addRows("10,000 times the same", QStringList(10000, QStringLiteral("track")), 3);
    QStringList atCap;
    // kMaxKeywords copies of "tra" plus one "ck"; the three track files contain both words and
    // other.mp3 contains neither, so three hits are expected.
    for (int i = 0; i < KeywordMatch::kMaxKeywords; ++i)
        atCap.append(QStringLiteral("tra"));
    atCap.append(QStringLiteral("ck"));
    addRows("repeats do not count against the cap", atCap, 3);
    QStringList nested;
    // "t", "tr", "tra", "trac", "track": only the track files contain all five, since "other"
    // lacks "tr".
    for (int i = 1; i <= 5; ++i)
        nested.append(QStringLiteral("track").left(i));
    addRows("keywords inside others", nested, 3);
}

void IndexStoreTest::manyKeywords()
{
    QFETCH(QStringList, keywords);
    QFETCH(int, expected);
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    QVERIFY(store->upsertFiles({file(kWeb, "/t/track 1.mp3", "MP3"), file(kWeb, "/t/track 2.mp3", "MP3"),
                                file(kWeb, "/t/track 3.mp3", "MP3"), file(kWeb, "/t/other.mp3", "MP3")},
                               kDay1, &error));
    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);
    QVector<FileHit> hits;
    QVERIFY2(reader->findFiles(query(keywords), hits, &error), qPrintable(error));
    QCOMPARE(hits.size(), expected);
    QVector<SiteHit> sites;
    QVERIFY2(reader->findSites(keywords, 0, 10, sites, &error), qPrintable(error));
    // A site is found exactly when some file is.
    QCOMPARE(sites.size(), expected ? 1 : 0);
}

void IndexStoreTest::offsetsAndLimits_data()
{
    WITH_MEMORY_ROWS();
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("first"); // index into the full ordered list
    QTest::addColumn<int>("count");
    // "piece" takes the long-keyword way and "pi" the short one; seven files match, and other.mp3
    // contains neither keyword.
    for (const char *keyword : {"piece", "pi"}) {
        const QByteArray tag = QByteArray(keyword) + ", ";
        addRows(tag + "first page", QString(keyword), 0, 3, 0, 3);
        addRows(tag + "second page", QString(keyword), 3, 3, 3, 3);
        // Offset 6 with limit 3 leaves only the seventh hit.
        addRows(tag + "last, short page", QString(keyword), 6, 3, 6, 1);
        // first 0 with count 0 makes the expected slice empty.
        addRows(tag + "past the end", QString(keyword), 7, 3, 0, 0);
        addRows(tag + "limit 0", QString(keyword), 0, 0, 0, 0);
        // A negative offset behaves as 0, and a negative limit gives no hits.
        addRows(tag + "negative offset", QString(keyword), -5, 2, 0, 2);
        addRows(tag + "negative limit", QString(keyword), 0, -1, 0, 0);
    }
}

void IndexStoreTest::offsetsAndLimits()
{
    QFETCH(QString, keyword);
    QFETCH(int, offset);
    QFETCH(int, limit);
    QFETCH(int, first);
    QFETCH(int, count);
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    QVector<FileRecord> files;
    for (int i = 0; i < 7; ++i)
        files.append(file(kWeb, QStringLiteral("/p/piece %1.mp3").arg(i), "MP3"));
    files.append(file(kWeb, "/p/other.mp3", "MP3"));
    QVERIFY(store->upsertFiles(files, kDay1, &error));
    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);
    QVector<FileHit> all;
    QVERIFY(reader->findFiles(query({keyword}), all, &error));
    QCOMPARE(all.size(), 7);
    FileQuery q = query({keyword});
    q.offset = offset;
    q.limit = limit;
    QVector<FileHit> page;
    QVERIFY2(reader->findFiles(q, page, &error), qPrintable(error));
    // Each page is compared with a slice of the full result, so both calls must return the same
    // order.
    QCOMPARE(names(page), names(all.mid(first, count)));
}

void IndexStoreTest::qualityOrder_data()
{
    WITH_MEMORY_ROWS();
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("fillers"); // more files that match, unchecked and seen on day 1
    addRows("few hits (ranked)", QStringLiteral("tune"), 0);
    // 1100 more unchecked day 1 matches, the case the row name calls stored order.
    addRows("many hits (stored order)", QStringLiteral("tune"), 1100);
    addRows("short keyword (scan)", QStringLiteral("tu"), 0);
}

void IndexStoreTest::qualityOrder()
{
    QFETCH(QString, keyword);
    QFETCH(int, fillers);
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    // Older first, so "recent first" cannot come from insertion order.
    QVERIFY(store->upsertFiles({file(kWeb, "/q/tune bad.mp3", "MP3"),
                                file(kWeb, "/q/tune old unchecked.mp3", "MP3"),
                                file(kWeb, "/q/tune old good.mp3", "MP3")},
                               kDay1, &error));
    QVector<FileRecord> more;
    for (int i = 0; i < fillers; ++i)
        more.append(file(kWeb, QStringLiteral("/q/filler/tune %1.mp3").arg(i), "MP3"));
    QVERIFY(store->upsertFiles(more, kDay1, &error));
    QVERIFY(store->upsertFiles({file(kWeb, "/q/tune new unchecked.mp3", "MP3"),
                                file(kWeb, "/q/tune new good.mp3", "MP3"),
                                file(kWeb, "/q/tune vanished.mp3", "MP3")},
                               kDay2, &error));
    QVERIFY(store->setCheckOutcome(kWeb + "q/tune new good.mp3", CheckOutcome::Good, &error));
    QVERIFY(store->setCheckOutcome(kWeb + "q/tune old good.mp3", CheckOutcome::Good, &error));
    QVERIFY(store->setCheckOutcome(kWeb + "q/tune bad.mp3", CheckOutcome::Bad, &error));
    QVERIFY(store->setCheckOutcome(kWeb + "q/tune vanished.mp3", CheckOutcome::Good, &error));
    // A file that is gone is not listed however good it was.
    QVERIFY(store->upsertFiles({file(kWeb, "/q/tune vanished.mp3", "MP3")}, kDay1.addSecs(-10), &error));
    QVERIFY(store->markVanished(kWeb, kDay1, &error));

    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);
    FileQuery q = query({keyword});
    q.limit = 1000;
    QVector<FileHit> hits;
    QVERIFY2(reader->findFiles(q, hits, &error), qPrintable(error));
    // Good before unchecked, and within each, day 2 before day 1.
    const QStringList expectedFirst{"tune new good.mp3", "tune old good.mp3", "tune new unchecked.mp3",
                                    "tune old unchecked.mp3"};
    QCOMPARE(names(hits).mid(0, 4), expectedFirst);
    // The bad one comes last, after every unchecked filler.
    q.offset = fillers + 4;
    q.limit = 10;
    QVERIFY(reader->findFiles(q, hits, &error));
    QCOMPARE(names(hits), QStringList{"tune bad.mp3"});

    // A check outcome moves a file, and a re-crawl (which knows no outcome) keeps it: the bad
    // one checked good and seen again on day 3 leads; the new one checked bad drops.
    QVERIFY(store->setCheckOutcome(kWeb + "q/tune bad.mp3", CheckOutcome::Good, &error));
    QVERIFY(store->setCheckOutcome(kWeb + "q/tune new good.mp3", CheckOutcome::Bad, &error));
    // A re-crawl on day 3 must keep the Good outcome just set on this file.
    QVERIFY(store->upsertFiles({file(kWeb, "/q/tune bad.mp3", "MP3")}, kDay3, &error));
    q.offset = 0;
    q.limit = 2;
    QVERIFY(reader->findFiles(q, hits, &error));
    // The new file, now checked bad, has dropped out of the first two.
    QCOMPARE(names(hits), (QStringList{"tune bad.mp3", "tune old good.mp3"}));
}

// Few hits of one quality tier and day: the closer match first, whatever the stored order.
void IndexStoreTest::relevanceWithinDay()
{
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    QVERIFY(store->upsertFiles({file(kWeb, "/r/a long name that also holds anthem somewhere.mp3", "MP3"),
                                file(kWeb, "/r/anthem.mp3", "MP3")},
                               kDay1, &error));
    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);
    QVector<FileHit> hits;
    QVERIFY2(reader->findFiles(query({"anthem"}), hits, &error), qPrintable(error));
    QCOMPARE(names(hits), (QStringList{"anthem.mp3", "a long name that also holds anthem somewhere.mp3"}));
}

// --- sites -----------------------------------------------------------------------------------

void IndexStoreTest::findSites_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("keywords");
    // Entries are "address count", where the count is the site's matching live files.
    QTest::addColumn<QStringList>("expected"); // "address count", most files first
    addRows("files on two sites", QStringList{"song"},
            QStringList{"ftp://ftp.example/ 2", "http://web.example/ 1"});
    // The mirror's title matches but its only file does not, so its count is 0.
    addRows("title only", QStringList{"mirror"}, QStringList{"http://mirror.example/ 0"});
    // Only the titles match; the mirror, whose address but not its title contains "example", is
    // not listed, so addresses are not searched.
    addRows("titles only, no files", QStringList{"example"},
            QStringList{"ftp://ftp.example/ 0", "http://web.example/ 0"});
    addRows("title and files", QStringList{"web"}, QStringList{"http://web.example/ 1"});
    addRows("short keyword", QStringList{"so"},
            QStringList{"ftp://ftp.example/ 2", "http://web.example/ 1"});
    // Both keywords must occur on the same file, which only "web song.mp3" does.
    addRows("all keywords on one file", QStringList{"song", "web"}, QStringList{"http://web.example/ 1"});
    addRows("nothing", QStringList{"absent"}, QStringList{});
    addRows("wildcard is text", QStringList{"%"}, QStringList{});
}

void IndexStoreTest::findSites()
{
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, expected);
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    QVERIFY(store->upsertSite({"http://mirror.example/", "The Mirror", SiteKind::Http}, &error));
    QVERIFY(store->upsertFiles({file(kWeb, "/a/web song.mp3", "MP3"), file(kFtp, "/a/song 1.mp3", "MP3"),
                                file(kFtp, "/b/song 2.wav", "WAV"),
                                file("http://mirror.example/", "/x/other.mp3", "MP3")},
                               kDay1, &error));
    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);
    QVector<SiteHit> sites;
    QVERIFY2(reader->findSites(keywords, 0, 10, sites, &error), qPrintable(error));
    QStringList got;
    for (const SiteHit &site : sites)
        got.append(site.address + u' ' + QString::number(site.fileCount));
    QCOMPARE(got, expected);
    // With more than one site, offset 1 and limit 1 must return exactly the second entry.
    if (expected.size() > 1) {
        QVERIFY(reader->findSites(keywords, 1, 1, sites, &error));
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites[0].address + u' ' + QString::number(sites[0].fileCount), expected[1]);
    }
}

void IndexStoreTest::topSites_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    addRows("mp3", QStringLiteral("MP3"), 10,
            QStringList{"ftp://ftp.example/ 3", "http://mirror.example/ 2", "http://web.example/ 1"});
    addRows("limit", QStringLiteral("MP3"), 2,
            QStringList{"ftp://ftp.example/ 3", "http://mirror.example/ 2"});
    addRows("wav", QStringLiteral("WAV"), 10, QStringList{"http://web.example/ 2"});
    // "Audio" is a group code covering the MP3 and WAV files; web's one MP3 and two WAVs make 3.
    addRows("audio group", QStringLiteral("Audio"), 10,
            QStringList{"ftp://ftp.example/ 3", "http://web.example/ 3", "http://mirror.example/ 2"});
    addRows("none of the type", QStringLiteral("AVI"), 10, QStringList{});
    // The quoted SQL is taken as a type code that matches nothing.
    addRows("hostile code", QStringLiteral("MP3' OR '1'='1"), 10, QStringList{});
}

void IndexStoreTest::topSites()
{
    QFETCH(QString, code);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    const QString mirror = QStringLiteral("http://mirror.example/");
    QVERIFY(store->upsertSite({mirror, "Mirror", SiteKind::Http}, &error));
    // MP3 counts are ftp 3, mirror 2 and web 1; web also has two WAVs and one MOV.
    QVERIFY(store->upsertFiles({file(kFtp, "/1.mp3", "MP3"), file(kFtp, "/2.mp3", "MP3"),
                                file(kFtp, "/3.mp3", "MP3"), file(mirror, "/1.mp3", "MP3"),
                                file(mirror, "/2.mp3", "MP3"), file(kWeb, "/1.mp3", "MP3"),
                                file(kWeb, "/1.wav", "WAV"), file(kWeb, "/2.wav", "WAV"),
                                file(kWeb, "/1.mov", "MOV")},
                               kDay1, &error));
    auto reader = readerFor(*store, backend, &error);
    QVERIFY(reader);
    QVector<SiteHit> sites;
    QVERIFY2(reader->topSites(code, limit, sites, &error), qPrintable(error));
    QStringList got;
    for (const SiteHit &site : sites)
        got.append(site.address + u' ' + QString::number(site.fileCount));
    QCOMPARE(got, expected);
}

// --- readers and the database going away -----------------------------------------------------

void IndexStoreTest::readerBesideWriter()
{
    OPEN_STORE(store);
    QString error;
    QVERIFY(fillStandardSites(*store));
    // Readers made before the writes, each on its own connection, see every committed call.
    auto first = readerFor(*store, backend, &error);
    auto second = readerFor(*store, backend, &error);
    QVERIFY(first && second);
    QVector<FileHit> hits;
    QVERIFY(first->findFiles(query({"fresh"}), hits, &error));
    QCOMPARE(hits.size(), 0);
    QVERIFY(store->upsertFiles({file(kWeb, "/a/fresh.mp3", "MP3")}, kDay1, &error));
    QVERIFY(first->findFiles(query({"fresh"}), hits, &error));
    QCOMPARE(hits.size(), 1);
    QVERIFY(second->findFiles(query({"fresh"}), hits, &error));
    QCOMPARE(hits.size(), 1);
    // The day 2 cutoff hides the file last seen on day 1 from a reader that already exists.
    QVERIFY(store->markVanished(kWeb, kDay2, &error));
    QVERIFY(second->findFiles(query({"fresh"}), hits, &error));
    QCOMPARE(hits.size(), 0);
}

bool IndexStoreTest::pgCtl(const QString &action)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs the control program named by PG_CONTROL with the action and the servers folder.
    process.start(m_servers.value("PG_CONTROL"), {action, m_servers.value("SERVERS_DIR")});
    // Waits up to 60 seconds and needs exit code 0; on failure the merged output is printed.
    const bool ok = process.waitForFinished(60000) && process.exitCode() == 0;
    if (!ok)
        qWarning("%s", process.readAll().constData());
    return ok;
}

// The database stops under a running store and reader: their calls fail with an error (the
// server answers 503) and, once it is back, the next calls work again without a new store.
void IndexStoreTest::postgresGoneAndBack()
{
    if (m_pgAddress.isEmpty())
        QSKIP(qPrintable(m_pgMissing));
    QVERIFY2(!m_servers.value("PG_CONTROL").isEmpty(), "servers.env names no PG_CONTROL");
    resetPostgres();
    QString error;
    std::unique_ptr<IndexStore> store = IndexStore::open(m_pgAddress, &error);
    QVERIFY2(store, qPrintable(error));
    QVERIFY(fillStandardSites(*store));
    QVERIFY(store->upsertFiles({file(kWeb, "/a/before.mp3", "MP3")}, kDay1, &error));
    auto reader = store->reader(&error);
    QVERIFY(reader);
    QVector<FileHit> hits;
    QVERIFY(reader->findFiles(query({"before"}), hits, &error));
    QCOMPARE(hits.size(), 1);

    // Another session ends this reader's connection: the next call connects again by itself.
    QVERIFY(pgCommand("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                      "WHERE application_name = 'haulwave-index'"));
    QVERIFY2(reader->findFiles(query({"before"}), hits, &error), qPrintable(error));
    QCOMPARE(hits.size(), 1);

    QVERIFY(pgCtl("pg-stop"));
    // Restarts the server if a check below returns early, so later tests find it running.
    auto restart = qScopeGuard([this] { pgCtl("pg-start"); });
    error.clear();
    QVERIFY(!reader->findFiles(query({"before"}), hits, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!store->upsertFiles({file(kWeb, "/a/during.mp3", "MP3")}, kDay1, &error));
    QVERIFY(!error.isEmpty());
    // While the server is down, no new reader can be made either.
    QVERIFY(!store->reader(&error));

    // Dismissed before the explicit start, so the server is not started twice.
    restart.dismiss();
    QVERIFY(pgCtl("pg-start"));
    QVERIFY2(store->upsertFiles({file(kWeb, "/a/after.mp3", "MP3")}, kDay1, &error), qPrintable(error));
    QVERIFY2(reader->findFiles(query({".mp3"}), hits, &error), qPrintable(error));
    // The existing store and reader work again without being recreated, and the write attempted
    // during the outage left nothing behind.
    QCOMPARE(sorted(names(hits)), (QStringList{"after.mp3", "before.mp3"}));
}

QTEST_GUILESS_MAIN(IndexStoreTest)
#include "tst_indexstore.moc"
