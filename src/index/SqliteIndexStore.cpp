/*
 * Writes the SQLite index on its own read-write connection. open switches the file to WAL and
 * migrates the schema. The upserts store sites and crawled files, markVanished and setCheckOutcome
 * move files between quality tiers, and addSignUp and stats cover sign-ups and counts. Each file's
 * rank_key packs tier, crawl day and a per-upsert id using QualityOrder's shifts. The trigram
 * table's triggers reindex a row whenever its rank_key, name or folder changes. Sites must be
 * stored before their files, and readers come from reader(), each a separate connection on the
 * same path.
 */
#include "index/SqliteIndexStore.h"

#include "index/IndexSql.h"
#include "index/QualityOrder.h"
#include "index/SiteKindText.h"
#include "index/SqliteIndexReader.h"

#include <sqlite3.h>

namespace {

// Version 1. A later version adds a step to SqliteIndexStore::migrate, never edits this.
const char kSchemaV1[] = R"sql(
CREATE TABLE sites(
    id INTEGER PRIMARY KEY,
    address TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL DEFAULT '',
    kind TEXT NOT NULL);
CREATE TABLE files(
    id INTEGER PRIMARY KEY,
    address TEXT NOT NULL UNIQUE,
    site_id INTEGER NOT NULL REFERENCES sites(id),
    folder TEXT NOT NULL,
    name TEXT NOT NULL,
    extension TEXT NOT NULL,
    type_code TEXT NOT NULL,
    size INTEGER NOT NULL,
    size_rounded INTEGER NOT NULL,
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    vanished INTEGER NOT NULL DEFAULT 0,
    last_check INTEGER NOT NULL DEFAULT 0,
    checked_at INTEGER,
    rank_key INTEGER NOT NULL);
CREATE UNIQUE INDEX files_rank ON files(rank_key);
CREATE INDEX files_site ON files(site_id, last_seen);
CREATE INDEX files_type ON files(type_code, vanished, site_id);
CREATE VIRTUAL TABLE files_text USING fts5(name, folder, content='files',
    content_rowid='rank_key', tokenize='trigram');
CREATE TRIGGER files_text_insert AFTER INSERT ON files BEGIN
    INSERT INTO files_text(rowid, name, folder) VALUES (new.rank_key, new.name, new.folder);
END;
CREATE TRIGGER files_text_delete AFTER DELETE ON files BEGIN
    INSERT INTO files_text(files_text, rowid, name, folder)
        VALUES ('delete', old.rank_key, old.name, old.folder);
END;
CREATE TRIGGER files_text_update AFTER UPDATE OF rank_key, name, folder ON files
    WHEN old.rank_key <> new.rank_key OR old.name <> new.name OR old.folder <> new.folder BEGIN
    INSERT INTO files_text(files_text, rowid, name, folder)
        VALUES ('delete', old.rank_key, old.name, old.folder);
    INSERT INTO files_text(rowid, name, folder) VALUES (new.rank_key, new.name, new.folder);
END;
CREATE TABLE signups(
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    program TEXT NOT NULL,
    time INTEGER NOT NULL);
)sql";

// ?10 fills both first_seen and last_seen on insert. On conflict the row keeps its id, and only
// the columns IndexSql::refreshedColumns names are set, plus rank_key. rank_key is rebuilt from
// the kept check's tier, the new day (?13) and the stored files.id.
QString upsertFileSql()
{
    // A re-crawl refreshes everything the listing shows and brings a vanished file back; a
    // check outcome the crawler does not know (Unknown) keeps the one stored.
    return QStringLiteral(
               "INSERT INTO files(id, address, site_id, folder, name, extension, type_code, size, "
               "size_rounded, first_seen, last_seen, vanished, last_check, rank_key) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, 0, ?11, ?12) "
               "ON CONFLICT(address) DO UPDATE SET %1, "
               "rank_key = (%2 << %3) | (?13 << %4) | files.id")
        .arg(IndexSql::refreshedColumns(),
             QualityOrder::tierSql(IndexSql::keptCheck(), QStringLiteral("0")))
        .arg(QualityOrder::kTierShift)
        .arg(QualityOrder::kDayShift);
}

} // namespace

std::unique_ptr<SqliteIndexStore> SqliteIndexStore::open(const QString &path, QString *error)
{
    // Built with new because the constructor is private. The connection opens with the write flag
    // (false), unlike the reader's.
    std::unique_ptr<SqliteIndexStore> store(new SqliteIndexStore(path));
    if (!store->m_db.open(path, false, error))
        return nullptr;
    // WAL: readers on their own connections never wait for the writer. NORMAL sync is safe
    // in WAL (a power cut loses at most the last transactions, never the file).
    // A larger page cache than the 2 MB default: the trigram index's b-trees are written all
    // over on every listing.
    if (!store->m_db.execScript(QStringLiteral("PRAGMA journal_mode = WAL; "
                                               "PRAGMA synchronous = NORMAL; "
                                               "PRAGMA cache_size = -65536;"),
                                error)
        || !store->migrate(error))
        return nullptr;
    return store;
}

bool SqliteIndexStore::migrate(QString *error)
{
    // BEGIN IMMEDIATE takes the write lock before user_version is read, so two processes opening a
    // new file at once cannot both create the schema.
    if (!m_db.execScript(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    qint64 version = 0;
    if (!m_db.queryInt(QStringLiteral("PRAGMA user_version"), {}, version, error))
        return rollback(error);
    // A newer file is refused rather than touched; for example, version 2 against kSchemaVersion 1
    // fails with this message.
    if (version > kSchemaVersion) {
        if (error)
            *error = QStringLiteral("%1 has schema version %2; this program knows up to %3")
                         .arg(m_path)
                         .arg(version)
                         .arg(kSchemaVersion);
        return rollback(nullptr);
    }
    // Version 0, a new or empty file, gets the version 1 schema.
    if (version < 1) {
        if (!m_db.execScript(QString::fromUtf8(kSchemaV1), error))
            return rollback(error);
    }
    // Written on every open, even when the version is already current.
    if (!m_db.execScript(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion), error))
        return rollback(error);
    // If COMMIT fails, the transaction is rolled back and false returned.
    return m_db.execScript(QStringLiteral("COMMIT"), error) || rollback(error);
}

// Always returns false, so callers can write "return rollback(error)". The argument is ignored,
// which leaves the message the failing call stored.
bool SqliteIndexStore::rollback(QString *)
{
    m_db.execScript(QStringLiteral("ROLLBACK"), nullptr);
    return false;
}

// Each call opens a new connection on the same file.
std::unique_ptr<IndexReader> SqliteIndexStore::reader(QString *error)
{
    return SqliteIndexReader::open(m_path, error);
}

bool SqliteIndexStore::upsertSite(const SiteRecord &site, QString *error)
{
    // An upsert updates the row in place, so the site keeps its id and its files stay linked to
    // it.
    return m_db.run(QStringLiteral("INSERT INTO sites(address, title, kind) VALUES (?1, ?2, ?3) "
                                   "ON CONFLICT(address) DO UPDATE SET title = excluded.title, "
                                   "kind = excluded.kind"),
                    {site.address, site.title, SiteKindText::toText(site.kind)}, error);
}

bool SqliteIndexStore::upsertFiles(const QVector<FileRecord> &files, const QDateTime &seenAt,
                                   QString *error)
{
    // An empty batch returns success without opening a transaction.
    if (files.isEmpty())
        return true;
    // IMMEDIATE: the next id is read and used inside one write lock, so a second writing
    // process (a crawl beside a serve) cannot hand out the same ids.
    if (!m_db.execScript(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    qint64 nextId = 0;
    // The first free id, max(id) + 1; an empty table gives 1.
    if (!m_db.queryInt(QStringLiteral("SELECT coalesce(max(id), 0) + 1 FROM files"), {}, nextId,
                       error))
        return rollback(error);
    const qint64 seen = seenAt.toSecsSinceEpoch();
    // The day is computed once, so every file in the batch shares the same day bits.
    const qint64 day = QualityOrder::dayField(seenAt);
    const QString sql = upsertFileSql();
    // Caches site ids, so each site address is looked up once per batch.
    QHash<QString, qint64> siteIds;
    for (const FileRecord &file : files) {
        auto site = siteIds.constFind(file.siteAddress);
        if (site == siteIds.constEnd()) {
            qint64 id = 0;
            if (!m_db.queryInt(QStringLiteral("SELECT id FROM sites WHERE address = ?1"),
                               {file.siteAddress}, id, error))
                return rollback(error);
            // A zero id is taken as no such site. The whole batch is rolled back, so the site must
            // be stored with upsertSite first.
            if (id == 0) {
                if (error)
                    *error = QStringLiteral("unknown site %1 (store the site first)")
                                 .arg(file.siteAddress);
                return rollback(error);
            }
            site = siteIds.insert(file.siteAddress, id);
        }
        // An id is used up even when the row exists already (the update keeps its own): a
        // 40-bit id field lasts a million files re-crawled daily for thousands of years.
        const qint64 id = nextId++;
        const int check = int(file.lastCheck);
        // Used only when the row is new. On conflict the SQL rebuilds the key from the kept check
        // outcome and the existing id.
        const qint64 rank = QualityOrder::key(QualityOrder::tier(file.lastCheck, false), day, id);
        // The values bind ?1 to ?13 in order: id, address, site, folder, name, extension, type,
        // size, rounded size, seen time, check, rank and day.
        if (!m_db.run(sql,
                      {id, file.address, site.value(), file.folder, file.name, file.extension,
                       file.typeCode, file.size, int(file.sizeRounded), seen, check, rank, day},
                      error))
            return rollback(error);
    }
    return m_db.execScript(QStringLiteral("COMMIT"), error) || rollback(error);
}

bool SqliteIndexStore::markVanished(const QString &siteAddress, const QDateTime &crawlStart,
                                    QString *error)
{
    // Only the tier bits change: rank_key & kBelowTierMask keeps day and id under the vanished
    // tier, and the update trigger reindexes the row under its new key. Files with last_seen at or
    // after crawlStart were seen by this crawl and stay live.
    return m_db.run(QStringLiteral("UPDATE files SET vanished = 1, "
                                   "rank_key = (%1 << %2) | (rank_key & %3) "
                                   "WHERE site_id = (SELECT id FROM sites WHERE address = ?1) "
                                   "AND vanished = 0 AND last_seen < ?2")
                        .arg(QualityOrder::kVanishedTier)
                        .arg(QualityOrder::kTierShift)
                        .arg(QualityOrder::kBelowTierMask),
                    {siteAddress, crawlStart.toSecsSinceEpoch()}, error);
}

bool SqliteIndexStore::setCheckOutcome(const QString &fileAddress, CheckOutcome outcome,
                                       QString *error)
{
    // Swaps in the tier for the new outcome while keeping day and id, and stamps checked_at with
    // the current time.
    return m_db.run(QStringLiteral("UPDATE files SET last_check = ?1, checked_at = ?2, "
                                   "rank_key = (%1 << %2) | (rank_key & %3) WHERE address = ?3")
                        .arg(QualityOrder::tierSql(QStringLiteral("?1")))
                        .arg(QualityOrder::kTierShift)
                        .arg(QualityOrder::kBelowTierMask),
                    {int(outcome), QDateTime::currentSecsSinceEpoch(), fileAddress}, error);
}

bool SqliteIndexStore::addSignUp(const SignUp &signUp, QString *error)
{
    // Trimmed first, so an address of only spaces is rejected.
    const QString email = signUp.email.trimmed();
    if (email.isEmpty()) {
        if (error)
            *error = QStringLiteral("a sign-up needs an e-mail address");
        return false;
    }
    // email_key is the lowercased address, so "A@x" and "a@x" count as one sign-up. A duplicate is
    // ignored, the first one is kept, and the call still reports what run returns.
    return m_db.run(QStringLiteral("INSERT INTO signups(email, email_key, name, program, time) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(email_key) DO NOTHING"),
                    {email, email.toLower(), signUp.name, signUp.program,
                     signUp.time.toSecsSinceEpoch()},
                    error);
}

bool SqliteIndexStore::stats(IndexStats &stats, QString *error)
{
    // The && chain stops at the first failing query; the fields filled before it keep their
    // values.
    return m_db.queryInt(QStringLiteral("SELECT count(*) FROM sites"), {}, stats.sites, error)
        && m_db.queryInt(QStringLiteral("SELECT count(*) FROM files WHERE vanished = 0"), {},
                         stats.files, error)
        && m_db.queryInt(QStringLiteral("SELECT count(*) FROM files WHERE vanished <> 0"), {},
                         stats.vanishedFiles, error)
        && m_db.queryInt(QStringLiteral("SELECT count(*) FROM signups"), {}, stats.signUps,
                         error);
}
