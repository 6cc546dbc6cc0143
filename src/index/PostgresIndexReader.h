#pragma once

#include "index/IndexStore.h"
#include "index/PgConnection.h"

// Query side of the PostgreSQL back end, on its own connection (point it at a read replica
// by giving the reader's store that replica's address). Ranking as in SQLite: a query whose
// keywords hit at most kRankedHitLimit rows is ordered by quality tier and day, then by
// trigram similarity of the name; more hits are taken in stored quality order, which the
// planner serves from the rank_key index and stops after offset + limit rows.
class PostgresIndexReader : public IndexReader
{
public:
    static constexpr int kRankedHitLimit = 1000;
    static constexpr int kSiteHitScan = 20000;
    static constexpr int kMaxLimit = 1000;

    static std::unique_ptr<PostgresIndexReader> open(const QString &address, QString *error);

    bool findFiles(const FileQuery &query, QVector<FileHit> &hits, QString *error) override;
    bool findSites(const QStringList &keywords, int offset, int limit, QVector<SiteHit> &hits,
                   QString *error) override;
    bool topSites(const QString &typeCode, int limit, QVector<SiteHit> &hits,
                  QString *error) override;

private:
    explicit PostgresIndexReader(const QString &address) : m_db(address) {}
    bool findFilesOnce(const FileQuery &query, QVector<FileHit> &hits, QString *error);
    bool readSites(const QString &sql, const QVariantList &values, QVector<SiteHit> &hits,
                   QString *error);

    PgConnection m_db;
};
