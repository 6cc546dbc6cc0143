/*
 * Turns file and site searches into parameterised PostgreSQL queries and copies the rows into hit
 * lists. Params hands out the $n marks as values are appended, so each statement's text is built
 * together with its own value list. findFiles first counts keyword hits, capped at kRankedHitLimit
 * + 1, to choose between similarity ranking and plain rank_key order, and then fetches one page.
 * findSites and topSites build one statement each and read it through readSites. An empty keyword
 * match or a zero limit returns success with no hits.
 */
#include "index/PostgresIndexReader.h"

#include "index/FileQueryRules.h"
#include "index/KeywordMatch.h"
#include "index/QualityOrder.h"

#include <libpq-fe.h>

#include <algorithm>

namespace {

// Numbers placeholders ($1, $2, ...) as values are added, so text and values stay in step.
class Params
{
public:
    // Returns the mark for the value's position: the first call gives "$1", the third "$3".
    QString add(const QVariant &value)
    {
        m_values.append(value);
        return u'$' + QString::number(m_values.size());
    }
    const QVariantList &values() const { return m_values; }

private:
    QVariantList m_values;
};

// Every keyword (short ones too: pg_trgm only needs the index for 3 characters and more)
// as an ILIKE substring condition on the name, or on name or folder.
QStringList termConditions(const KeywordMatch &match, bool withFolder, Params &params)
{
    QStringList conditions;
    for (const QString &term : match.longTerms + match.shortTerms) {
        const QString p = params.add(KeywordMatch::likePattern(term));
        // With folders the same mark appears twice in one condition, so each term binds exactly
        // one value.
        conditions.append(withFolder ? QStringLiteral("(f.name ILIKE %1 OR f.folder ILIKE %1)").arg(p)
                                     : QStringLiteral("f.name ILIKE %1").arg(p));
    }
    return conditions;
}

void addTypeCodes(const QStringList &codes, QStringList &conditions, Params &params)
{
    // No codes means no type restriction, since "IN ()" would not be valid SQL.
    if (codes.isEmpty())
        return;
    QStringList marks;
    for (const QString &code : codes)
        marks.append(params.add(code));
    conditions.append(QStringLiteral("f.type_code IN (") + marks.join(u',') + u')');
}

} // namespace

std::unique_ptr<PostgresIndexReader> PostgresIndexReader::open(const QString &address,
                                                               QString *error)
{
    std::unique_ptr<PostgresIndexReader> reader(new PostgresIndexReader(address));
    if (!reader->m_db.ensureConnected(error))
        return nullptr;
    return reader;
}

bool PostgresIndexReader::findFiles(const FileQuery &query, QVector<FileHit> &hits,
                                    QString *error)
{
    // The count and the page query run as one callback handed to withRetry.
    return m_db.withRetry([&](QString *e) { return findFilesOnce(query, hits, e); }, error);
}

bool PostgresIndexReader::findFilesOnce(const FileQuery &query, QVector<FileHit> &hits,
                                        QString *error)
{
    hits.clear();
    const KeywordMatch match = KeywordMatch::fromKeywords(query.keywords);
    // A negative limit becomes 0 and ends the search with no hits; 5000 becomes kMaxLimit (1000).
    const int limit = std::clamp(query.limit, 0, kMaxLimit);
    if (match.matchesNothing || limit == 0)
        return true;

    QString order = QStringLiteral("f.rank_key");
    if (!match.longTerms.isEmpty() || !match.shortTerms.isEmpty()) {
        // The count query gets its own Params because it numbers its marks from $1, apart from the
        // page query.
        Params countParams;
        const QStringList terms = termConditions(match, query.matchFolders, countParams);
        qint64 count = 0;
        // The inner LIMIT stops after kRankedHitLimit + 1 = 1001 rows. A common term therefore
        // costs a bounded scan, and the count only tells "at most 1000" from "more".
        if (!m_db.queryInt(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM files f WHERE %1 "
                                          "LIMIT %2) x")
                               .arg(terms.join(QStringLiteral(" AND ")))
                               .arg(kRankedHitLimit + 1),
                           countParams.values(), count, error))
            return false;
        // Shifting rank_key right by kDayShift (40) keeps only tier and day, so within one tier
        // and day the name's trigram similarity to the terms decides, with the full key breaking
        // ties. This arg fills %1 and leaves %2.
        if (count <= kRankedHitLimit)
            order = QStringLiteral("f.rank_key >> %1, similarity(f.name, %2) DESC, f.rank_key")
                        .arg(QualityOrder::kDayShift);
    }
    Params params;
    QStringList conditions{QStringLiteral("f.vanished = 0")};
    conditions += termConditions(match, query.matchFolders, params);
    addTypeCodes(FileQueryRules::typeCodes(query), conditions, params);
    const QString link = FileQueryRules::linkFilterSql(query.filter, QStringLiteral("f.address"));
    if (!link.isEmpty())
        conditions << link;
    // Only the ranked order still holds %2. The joined terms bind after the filter values, for
    // example as $3 when there are two terms and no type codes.
    if (order.contains(QLatin1String("%2")))
        order = order.arg(params.add((match.longTerms + match.shortTerms).join(u' ')));
    const QString limitMark = params.add(limit);
    // A negative offset is sent as 0.
    const QString offsetMark = params.add(std::max(query.offset, 0));
    const QString sql = QStringLiteral("SELECT f.address, f.name, s.address, s.title, f.size "
                                       "FROM files f JOIN sites s ON s.id = f.site_id "
                                       "WHERE %1 ORDER BY %2 LIMIT %3 OFFSET %4")
                            .arg(conditions.join(QStringLiteral(" AND ")), order, limitMark,
                                 offsetMark);
    const PgConnection::Result result = m_db.exec(sql, params.values(), error);
    if (!result)
        return false;
    const int rows = PQntuples(result.get());
    hits.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        FileHit hit;
        hit.address = pgText(result.get(), row, 0);
        hit.name = pgText(result.get(), row, 1);
        hit.siteAddress = pgText(result.get(), row, 2);
        hit.siteTitle = pgText(result.get(), row, 3);
        hit.size = pgInt(result.get(), row, 4);
        hits.append(hit);
    }
    return true;
}

bool PostgresIndexReader::findSites(const QStringList &keywords, int offset, int limit,
                                    QVector<SiteHit> &hits, QString *error)
{
    hits.clear();
    const KeywordMatch match = KeywordMatch::fromKeywords(keywords);
    limit = std::clamp(limit, 0, kMaxLimit);
    if (match.matchesNothing || limit == 0)
        return true;
    Params params;
    QStringList fileConditions{QStringLiteral("f.vanished = 0")};
    fileConditions += termConditions(match, false, params);
    QStringList titleConditions;
    for (const QString &term : match.longTerms + match.shortTerms)
        titleConditions.append(QStringLiteral("s.title ILIKE ") + params.add(KeywordMatch::likePattern(term)));
    // With no terms the condition is TRUE, so every site qualifies, and sites with counted files
    // come first.
    if (titleConditions.isEmpty())
        titleConditions << QStringLiteral("TRUE");
    const QString limitMark = params.add(limit);
    const QString offsetMark = params.add(std::max(offset, 0));
    // The hits CTE takes at most kSiteHitScan (20000) matching live files in quality order and
    // counts them per site, so the counts cover the best hits, not all of them. A site qualifies
    // by having counted files or by a title that matches every term. File names are searched,
    // never folders.
    const QString sql
        = QStringLiteral("WITH hits AS (SELECT f.site_id FROM files f WHERE %1 "
                         "ORDER BY f.rank_key LIMIT %2), "
                         "counts AS (SELECT site_id, count(*) AS n FROM hits GROUP BY site_id) "
                         "SELECT s.address, s.title, coalesce(c.n, 0) FROM sites s "
                         "LEFT JOIN counts c ON c.site_id = s.id "
                         "WHERE c.n IS NOT NULL OR (%3) "
                         "ORDER BY coalesce(c.n, 0) DESC, s.address LIMIT %4 OFFSET %5")
              .arg(fileConditions.join(QStringLiteral(" AND ")))
              .arg(kSiteHitScan)
              .arg(titleConditions.join(QStringLiteral(" AND ")), limitMark, offsetMark);
    return m_db.withRetry([&](QString *e) { return readSites(sql, params.values(), hits, e); },
                          error);
}

bool PostgresIndexReader::topSites(const QString &typeCode, int limit, QVector<SiteHit> &hits,
                                   QString *error)
{
    // Sites rank by how many live files they hold. An empty code list leaves only the vanished
    // filter, so every live file is counted.
    hits.clear();
    limit = std::clamp(limit, 0, kMaxLimit);
    if (limit == 0)
        return true;
    Params params;
    QStringList conditions{QStringLiteral("f.vanished = 0")};
    addTypeCodes(FileQueryRules::typeCodesForCode(typeCode), conditions, params);
    const QString sql = QStringLiteral("SELECT s.address, s.title, c.n FROM "
                                       "(SELECT f.site_id, count(*) AS n FROM files f WHERE %1 "
                                       "GROUP BY f.site_id) c JOIN sites s ON s.id = c.site_id "
                                       "ORDER BY c.n DESC, s.address LIMIT %2")
                            .arg(conditions.join(QStringLiteral(" AND ")), params.add(limit));
    return m_db.withRetry([&](QString *e) { return readSites(sql, params.values(), hits, e); },
                          error);
}

bool PostgresIndexReader::readSites(const QString &sql, const QVariantList &values,
                                    QVector<SiteHit> &hits, QString *error)
{
    // Cleared again so each attempt starts from an empty list. Columns are address, title and
    // count, in the order both site queries select them.
    hits.clear();
    const PgConnection::Result result = m_db.exec(sql, values, error);
    if (!result)
        return false;
    const int rows = PQntuples(result.get());
    for (int row = 0; row < rows; ++row)
        hits.append({pgText(result.get(), row, 0), pgText(result.get(), row, 1),
                     pgInt(result.get(), row, 2)});
    return true;
}
