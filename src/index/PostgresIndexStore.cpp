/*
 * Writes the index into a shared PostgreSQL database and opens readers on it. open runs migrate
 * first, which creates or checks the schema in one transaction under an advisory lock. Writes go
 * through m_db.withRetry. The file batch and the migration use explicit transactions, where
 * rollback() ends the transaction and returns false. A site must be stored with upsertSite before
 * any file that names it, and every file write sets rank_key from tier, day and id.
 */
#include "index/PostgresIndexStore.h"

#include "index/PostgresIndexReader.h"
#include "index/IndexSql.h"
#include "index/QualityOrder.h"
#include "index/SiteKindText.h"

namespace {

// Any fixed number: every process migrating this database takes the same lock.
constexpr qint64 kMigrationLock = 847011;

// Version 1. A later version adds a step to PostgresIndexStore::migrate, never edits this.
const char kSchemaV1[] = R"sql(
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE TABLE sites(
    id bigserial PRIMARY KEY,
    address text NOT NULL UNIQUE,
    title text NOT NULL DEFAULT '',
    kind text NOT NULL);
CREATE SEQUENCE file_ids;
CREATE TABLE files(
    id bigint PRIMARY KEY,
    address text NOT NULL UNIQUE,
    site_id bigint NOT NULL REFERENCES sites(id),
    folder text NOT NULL,
    name text NOT NULL,
    extension text NOT NULL,
    type_code text NOT NULL,
    size bigint NOT NULL,
    size_rounded integer NOT NULL,
    first_seen bigint NOT NULL,
    last_seen bigint NOT NULL,
    vanished integer NOT NULL DEFAULT 0,
    last_check integer NOT NULL DEFAULT 0,
    checked_at bigint,
    rank_key bigint NOT NULL);
CREATE UNIQUE INDEX files_rank ON files(rank_key);
CREATE INDEX files_site ON files(site_id, last_seen);
CREATE INDEX files_type ON files(type_code, vanished, site_id);
CREATE INDEX files_name_trgm ON files USING gin (name gin_trgm_ops);
CREATE INDEX files_folder_trgm ON files USING gin (folder gin_trgm_ops);
CREATE TABLE signups(
    id bigserial PRIMARY KEY,
    email text NOT NULL,
    email_key text NOT NULL UNIQUE,
    name text NOT NULL,
    program text NOT NULL,
    time bigint NOT NULL);
)sql";

// A new row draws its id from file_ids and gets rank_key = $11 << 60 | $12 << 40 | id. For
// example, an unchecked file (tier 1) on day field 1029575 with id 7 gets (1 << 60) | (1029575 <<
// 40) | 7. On an address conflict the row keeps its id, and the tier comes from
// IndexSql::keptCheck() with vanished given as 0, so it is never 3 here. The first arg fills %1
// and %2, the next two fill the shifts.
QString upsertFileSql()
{
    // As in SQLite; PostgreSQL's shifts need bigint operands ("1 << 60" in integer overflows).
    return QStringLiteral(
               "INSERT INTO files(id, address, site_id, folder, name, extension, type_code, size, "
               "size_rounded, first_seen, last_seen, vanished, last_check, rank_key) "
               "SELECT n.id, $1, $2, $3, $4, $5, $6, $7, $8, $9, $9, 0, $10, "
               "(CAST($11 AS bigint) << %3) | (CAST($12 AS bigint) << %4) | n.id "
               "FROM (SELECT nextval('file_ids') AS id) n "
               "ON CONFLICT (address) DO UPDATE SET %1, "
               "rank_key = (CAST(%2 AS bigint) << %3) | (CAST($12 AS bigint) << %4) | files.id")
        .arg(IndexSql::refreshedColumns(),
             QualityOrder::tierSql(IndexSql::keptCheck(), QStringLiteral("0")))
        .arg(QualityOrder::kTierShift)
        .arg(QualityOrder::kDayShift);
}

} // namespace

std::unique_ptr<PostgresIndexStore> PostgresIndexStore::open(const QString &address,
                                                             QString *error)
{
    std::unique_ptr<PostgresIndexStore> store(new PostgresIndexStore(address));
    // The migration, from BEGIN to COMMIT, is the callback given to withRetry; if it fails, open
    // returns nullptr.
    if (!store->m_db.withRetry([&](QString *e) { return store->migrate(e); }, error))
        return nullptr;
    return store;
}

// Always returns false, so failure paths can return it directly. ROLLBACK is skipped on a broken
// connection, and its own error is dropped so the first error stays in *error.
bool PostgresIndexStore::rollback()
{
    if (!m_db.isBroken())
        m_db.execScript(QStringLiteral("ROLLBACK"), nullptr);
    return false;
}

bool PostgresIndexStore::migrate(QString *error)
{
    if (!m_db.execScript(QStringLiteral("BEGIN"), error))
        return false;
    qint64 version = 0;
    // The lock comes first so that only one process at a time reads the version and creates
    // tables; pg_advisory_xact_lock holds it until COMMIT or ROLLBACK. index_meta stays outside
    // the versioned schema because it stores the version.
    bool ok = m_db.run(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {kMigrationLock}, error)
        && m_db.execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS index_meta("
                                          "key text PRIMARY KEY, value bigint NOT NULL)"),
                           error)
        && m_db.queryInt(QStringLiteral("SELECT value FROM index_meta WHERE key = $1"),
                         {QStringLiteral("schema_version")}, version, error);
    if (!ok)
        return rollback();
    // A database from a newer program is refused, never rewritten with older rules.
    if (version > kSchemaVersion) {
        if (error)
            *error = QStringLiteral("the database has index schema version %1; this program "
                                    "knows up to %2")
                         .arg(version)
                         .arg(kSchemaVersion);
        return rollback();
    }
    // Below version 1 the script creates pg_trgm, the tables, the file_ids sequence, the unique
    // rank_key index and the trigram indexes that the reader's ILIKE conditions use.
    if (version < 1 && !m_db.execScript(QString::fromUtf8(kSchemaV1), error))
        return rollback();
    // This is an upsert, so the first run inserts the version row and later runs rewrite the same
    // value.
    if (!m_db.run(QStringLiteral("INSERT INTO index_meta(key, value) VALUES ($1, $2) "
                                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                  {QStringLiteral("schema_version"), kSchemaVersion}, error))
        return rollback();
    return m_db.execScript(QStringLiteral("COMMIT"), error) || rollback();
}

std::unique_ptr<IndexReader> PostgresIndexStore::reader(QString *error)
{
    return PostgresIndexReader::open(m_address, error);
}

bool PostgresIndexStore::upsertSite(const SiteRecord &site, QString *error)
{
    return m_db.withRetry(
        [&](QString *e) {
            // A conflict on the unique address updates title and kind but keeps the id that files
            // reference.
            return m_db.run(QStringLiteral("INSERT INTO sites(address, title, kind) "
                                           "VALUES ($1, $2, $3) ON CONFLICT (address) DO UPDATE "
                                           "SET title = excluded.title, kind = excluded.kind"),
                            {site.address, site.title, SiteKindText::toText(site.kind)}, e);
        },
        error);
}

bool PostgresIndexStore::upsertFiles(const QVector<FileRecord> &files, const QDateTime &seenAt,
                                     QString *error)
{
    if (files.isEmpty())
        return true;
    return m_db.withRetry([&](QString *e) { return upsertFilesOnce(files, seenAt, e); }, error);
}

bool PostgresIndexStore::upsertFilesOnce(const QVector<FileRecord> &files,
                                         const QDateTime &seenAt, QString *error)
{
    // The whole batch is one transaction: either every file is written, or rollback() undoes all
    // of them.
    if (!m_db.execScript(QStringLiteral("BEGIN"), error))
        return false;
    const qint64 seen = seenAt.toSecsSinceEpoch();
    const qint64 day = QualityOrder::dayField(seenAt);
    const QString sql = upsertFileSql();
    // Site ids are cached by address and looked up once per attempt; each new attempt starts with
    // an empty cache.
    QHash<QString, qint64> siteIds;
    for (const FileRecord &file : files) {
        auto site = siteIds.constFind(file.siteAddress);
        if (site == siteIds.constEnd()) {
            qint64 id = 0;
            if (!m_db.queryInt(QStringLiteral("SELECT id FROM sites WHERE address = $1"),
                               {file.siteAddress}, id, error))
                return rollback();
            // sites.id is a bigserial starting at 1, so 0 means the site was never stored and the
            // whole batch is abandoned.
            if (id == 0) {
                if (error)
                    *error = QStringLiteral("unknown site %1 (store the site first)")
                                 .arg(file.siteAddress);
                return rollback();
            }
            site = siteIds.insert(file.siteAddress, id);
        }
        // Values fill $1..$12 in order: $10 is the check outcome as an int, $11 the tier of a new
        // row (not vanished), and $12 the day field shared by the batch.
        if (!m_db.run(sql,
                      {file.address, site.value(), file.folder, file.name, file.extension,
                       file.typeCode, file.size, int(file.sizeRounded), seen,
                       int(file.lastCheck), QualityOrder::tier(file.lastCheck, false), day},
                      error))
            return rollback();
    }
    return m_db.execScript(QStringLiteral("COMMIT"), error) || rollback();
}

bool PostgresIndexStore::markVanished(const QString &siteAddress, const QDateTime &crawlStart,
                                      QString *error)
{
    // rank_key & kBelowTierMask keeps day and id while the tier becomes kVanishedTier (3), so
    // vanished files sort after all live ones. Only live files of that site last seen before
    // crawlStart change. An unknown address makes the subquery NULL and changes nothing.
    const QString sql = QStringLiteral("UPDATE files SET vanished = 1, "
                                       "rank_key = (CAST(%1 AS bigint) << %2) | (rank_key & %3) "
                                       "WHERE site_id = (SELECT id FROM sites WHERE address = $1) "
                                       "AND vanished = 0 AND last_seen < $2")
                            .arg(QualityOrder::kVanishedTier)
                            .arg(QualityOrder::kTierShift)
                            .arg(QualityOrder::kBelowTierMask);
    return m_db.withRetry(
        [&](QString *e) { return m_db.run(sql, {siteAddress, crawlStart.toSecsSinceEpoch()}, e); },
        error);
}

bool PostgresIndexStore::setCheckOutcome(const QString &fileAddress, CheckOutcome outcome,
                                         QString *error)
{
    // Only the tier bits change. tierSql reads the new outcome from $1, cast to integer, and the
    // row's own vanished column, so a vanished file stays at tier 3 whatever the check says.
    const QString sql = QStringLiteral("UPDATE files SET last_check = $1, checked_at = $2, "
                                       "rank_key = (CAST(%1 AS bigint) << %2) | (rank_key & %3) "
                                       "WHERE address = $3")
                            .arg(QualityOrder::tierSql(QStringLiteral("CAST($1 AS integer)")))
                            .arg(QualityOrder::kTierShift)
                            .arg(QualityOrder::kBelowTierMask);
    return m_db.withRetry(
        [&](QString *e) {
            return m_db.run(sql, {int(outcome), QDateTime::currentSecsSinceEpoch(), fileAddress},
                            e);
        },
        error);
}

bool PostgresIndexStore::addSignUp(const SignUp &signUp, QString *error)
{
    // The address is trimmed before the test, so one made only of spaces is refused.
    const QString email = signUp.email.trimmed();
    if (email.isEmpty()) {
        if (error)
            *error = QStringLiteral("a sign-up needs an e-mail address");
        return false;
    }
    return m_db.withRetry(
        [&](QString *e) {
            // email_key is the lowercased address and is unique. A repeat sign-up in any letter
            // case is dropped, the first one's name and program stay, and the call still succeeds.
            return m_db.run(QStringLiteral("INSERT INTO signups(email, email_key, name, program, "
                                           "time) VALUES ($1, $2, $3, $4, $5) "
                                           "ON CONFLICT (email_key) DO NOTHING"),
                            {email, email.toLower(), signUp.name, signUp.program,
                             signUp.time.toSecsSinceEpoch()},
                            e);
        },
        error);
}

bool PostgresIndexStore::stats(IndexStats &stats, QString *error)
{
    return m_db.withRetry(
        [&](QString *e) {
            // All four counts come from one statement, so they share the same snapshot.
            const PgConnection::Result result = m_db.exec(
                QStringLiteral("SELECT (SELECT count(*) FROM sites), "
                               "(SELECT count(*) FROM files WHERE vanished = 0), "
                               "(SELECT count(*) FROM files WHERE vanished <> 0), "
                               "(SELECT count(*) FROM signups)"),
                {}, e);
            if (!result)
                return false;
            stats.sites = pgInt(result.get(), 0, 0);
            stats.files = pgInt(result.get(), 0, 1);
            stats.vanishedFiles = pgInt(result.get(), 0, 2);
            stats.signUps = pgInt(result.get(), 0, 3);
            return true;
        },
        error);
}
