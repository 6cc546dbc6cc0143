#pragma once

#include "index/IndexStore.h"
#include "index/SqliteConnection.h"

// Query side of the SQLite back end, on its own read-only connection.
//
// A file query with keywords of 3 or more characters takes its first kRankedHitLimit + 1
// hits in stored quality order straight from the trigram index (its rowids are the quality
// keys). Fewer hits than that are ranked: quality tier and day first, then relevance
// (KeywordMatch::relevance: bm25 without its IDF part). More are served in quality order, the scan stopping after offset + limit
// rows. Keywords under 3 characters are LIKE conditions on those rows; when every keyword is
// that short, the files are scanned in quality order with LIKE. The page's details are read
// by key at the end, so the scans touch only the columns they filter on.
class SqliteIndexReader : public IndexReader
{
public:
    static constexpr int kRankedHitLimit = 1000;
    // findSites counts matching files over at most this many hits in quality order, so a
    // common word costs a bounded scan; below it the counts are exact.
    static constexpr int kSiteHitScan = 20000;
    static constexpr int kMaxLimit = 1000;

    static std::unique_ptr<SqliteIndexReader> open(const QString &path, QString *error);

    bool findFiles(const FileQuery &query, QVector<FileHit> &hits, QString *error) override;
    bool findSites(const QStringList &keywords, int offset, int limit, QVector<SiteHit> &hits,
                   QString *error) override;
    bool topSites(const QString &typeCode, int limit, QVector<SiteHit> &hits,
                  QString *error) override;

    bool changeMark(qint64 &mark, QString *error) override;
    bool readLiveFiles(MemoryFileIndexBuilder &builder, QString *error) override;

private:
    bool readSites(const QString &sql, const QVariantList &values, QVector<SiteHit> &hits,
                   QString *error);

    SqliteConnection m_db;
};
