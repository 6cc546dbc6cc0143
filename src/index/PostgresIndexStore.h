#pragma once

#include "index/IndexStore.h"
#include "index/PgConnection.h"

// The shared back end: one PostgreSQL database that several serve and crawl processes use at
// once. Same tables, quality key and rules as the SQLite store; substring matching through
// pg_trgm GIN indexes on name and folder (ILIKE). File ids come from a sequence, so writers
// on several machines never collide; the schema is made or migrated under an advisory lock
// (table index_meta holds its version).
class PostgresIndexStore : public IndexStore
{
public:
    static constexpr int kSchemaVersion = 1;

    static std::unique_ptr<PostgresIndexStore> open(const QString &address, QString *error);

    std::unique_ptr<IndexReader> reader(QString *error) override;

    bool upsertSite(const SiteRecord &site, QString *error) override;
    bool upsertFiles(const QVector<FileRecord> &files, const QDateTime &seenAt,
                     QString *error) override;
    bool markVanished(const QString &siteAddress, const QDateTime &crawlStart,
                      QString *error) override;
    bool setCheckOutcome(const QString &fileAddress, CheckOutcome outcome,
                         QString *error) override;
    bool addSignUp(const SignUp &signUp, QString *error) override;
    bool stats(IndexStats &stats, QString *error) override;

private:
    explicit PostgresIndexStore(const QString &address) : m_address(address), m_db(address) {}
    bool migrate(QString *error);
    bool upsertFilesOnce(const QVector<FileRecord> &files, const QDateTime &seenAt,
                         QString *error);
    bool rollback();

    QString m_address;
    PgConnection m_db;
};
