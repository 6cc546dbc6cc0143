/*
 * Answers the SQLite back end's search queries on a read-only connection, and streams the live
 * sites and files into a MemoryFileIndexBuilder. findFiles builds one list of row filters with
 * their bound values. It then picks the page's rank keys in one of two ways: it ranks a small
 * full-text hit set in memory, or it runs a LIMIT/OFFSET scan in stored quality order. Finally it
 * reads each page key's details. findSites and topSites compose grouped count queries and hand
 * them to readSites, which turns the rows into SiteHits. Every statement comes from m_db.prepare
 * and is reset after stepping. A failing step takes its error text from the connection and returns
 * false.
 */
#include "index/SqliteIndexReader.h"

#include "index/FileQueryRules.h"
#include "index/KeywordMatch.h"
#include "index/MemoryFileIndex.h"
#include "index/QualityOrder.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// Shared suffix for every LIKE condition. The ESCAPE clause makes backslash the escape character
// inside the patterns that KeywordMatch::likePattern produces.
const QString kLike = QStringLiteral(" LIKE ? ESCAPE '\\'");

// "?" placeholders are numbered by position; `values` grows in the same order as the text.
void addShortTerms(const KeywordMatch &match, bool withFolder, QStringList &conditions,
                   QVariantList &values)
{
    // Each short term adds one condition, and callers join the conditions with AND. With folders a
    // term may match either the name or the folder, so the same pattern is bound twice, once per
    // placeholder.
    for (const QString &term : match.shortTerms) {
        const QString pattern = KeywordMatch::likePattern(term);
        if (withFolder) {
            conditions.append(QStringLiteral("(f.name") + kLike + QStringLiteral(" OR f.folder")
                              + kLike + u')');
            values << pattern << pattern;
        } else {
            conditions.append(QStringLiteral("f.name") + kLike);
            values << pattern;
        }
    }
}

void addTypeCodes(const QStringList &codes, QStringList &conditions, QVariantList &values)
{
    // An empty code list adds no condition, which leaves the type unfiltered.
    if (codes.isEmpty())
        return;
    // One placeholder per code. For example, three codes give "f.type_code IN (?,?,?)", with the
    // three codes appended to values in the same order.
    QStringList marks;
    for (const QString &code : codes) {
        marks.append(QStringLiteral("?"));
        values << code;
    }
    conditions.append(QStringLiteral("f.type_code IN (") + marks.join(u',') + u')');
}

} // namespace

std::unique_ptr<SqliteIndexReader> SqliteIndexReader::open(const QString &path, QString *error)
{
    // Opened with the read-only flag, where the writing store passes false. A failed open returns
    // null, with error filled by the connection.
    std::unique_ptr<SqliteIndexReader> reader(new SqliteIndexReader);
    if (!reader->m_db.open(path, true, error))
        return nullptr;
    return reader;
}

bool SqliteIndexReader::findFiles(const FileQuery &query, QVector<FileHit> &hits, QString *error)
{
    hits.clear();
    const KeywordMatch match = KeywordMatch::fromKeywords(query.keywords);
    // A limit of 5000 becomes kMaxLimit (1000), and a negative limit becomes 0. A negative offset
    // starts at the first hit.
    const int limit = std::clamp(query.limit, 0, kMaxLimit);
    const qint64 offset = std::max(query.offset, 0);
    // A keyword set that can match nothing, or a zero limit, gives an empty, successful result
    // without touching the database.
    if (match.matchesNothing || limit == 0)
        return true;

    // The conditions on a file's own row; the full-text match comes on top.
    QVariantList filterValues;
    // Vanished files never appear. This condition also keeps filterSql non-empty, which the "AND
    // %1" and "WHERE %1" in the later SQL need.
    QStringList filters{QStringLiteral("f.vanished = 0")};
    addTypeCodes(FileQueryRules::typeCodes(query), filters, filterValues);
    // The link filter is built over the f.address column and binds no values, so filterValues
    // stays in step with the placeholders.
    const QString link = FileQueryRules::linkFilterSql(query.filter, QStringLiteral("f.address"));
    if (!link.isEmpty())
        filters << link;
    // Short terms are appended last, so their patterns follow the type codes in filterValues, in
    // the same order as their placeholders.
    addShortTerms(match, query.matchFolders, filters, filterValues);
    const QString filterSql = filters.join(QStringLiteral(" AND "));
    const QString fts = match.hasLongTerms() ? match.ftsQuery(query.matchFolders) : QString();

    QVector<qint64> keys;
    // Set once the ranked path has chosen the page; otherwise the stored-order scan below chooses
    // it.
    bool pageKnown = false;
    if (match.hasLongTerms()) {
        // The first kRankedHitLimit + 1 full-text hits, in quality order (the index's rowids
        // are the quality keys), from the index alone: that tells few hits from many without
        // reading a row. (No bm25() anywhere: it reads every keyword's whole hit list.)
        std::vector<qint64> candidates;
        // The LIMIT is kRankedHitLimit + 1 = 1001, so getting 1001 rows proves more than 1000 hits
        // exist without counting them all.
        sqlite3_stmt *statement = m_db.prepare(
            QStringLiteral("SELECT rowid FROM files_text WHERE files_text MATCH ? "
                           "ORDER BY rowid LIMIT %1")
                .arg(kRankedHitLimit + 1),
            {fts}, error);
        if (!statement)
            return false;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            candidates.push_back(sqlite3_column_int64(statement, 0));
        // The statement is reset whether or not the step failed; rc keeps the outcome for the
        // check below.
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) {
            if (error)
                *error = m_db.errorText("query");
            return false;
        }
        // At most 1000 candidates are each filtered and scored in memory, at one row lookup per
        // candidate. 1001 candidates means many hits, and the stored-order scan takes over.
        if (candidates.size() <= size_t(kRankedHitLimit)) {
            // Few hits: each candidate's row, filtered, then ranked by quality tier and day,
            // relevance (KeywordMatch::relevance), and the stored order they came in.
            struct Ranked
            {
                qint64 key;
                double score;
            };
            std::vector<Ranked> ranked;
            // "f.rank_key = ?" is the first placeholder, so each candidate key is bound ahead of
            // filterValues.
            const QString rowSql = QStringLiteral("SELECT f.name, f.folder FROM files f "
                                                  "WHERE f.rank_key = ? AND ")
                + filterSql;
            for (const qint64 key : candidates) {
                // One query per candidate. A candidate that fails the row filters steps straight
                // to SQLITE_DONE and is dropped.
                statement = m_db.prepare(rowSql, QVariantList{key} + filterValues, error);
                if (!statement)
                    return false;
                rc = sqlite3_step(statement);
                // Without matchFolders an empty folder is passed, so relevance is scored on the
                // name alone.
                if (rc == SQLITE_ROW)
                    ranked.push_back({key, match.relevance(sqliteText(statement, 0),
                                                           query.matchFolders
                                                               ? sqliteText(statement, 1)
                                                               : QString())});
                sqlite3_reset(statement);
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                    if (error)
                        *error = m_db.errorText("query");
                    return false;
                }
            }
            // Shifting a key right by kDayShift drops the id bits and leaves tier and day, so
            // lower buckets sort first. Within one bucket, higher relevance wins. stable_sort
            // keeps the candidates' rowid order among equal bucket and score.
            std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
                const qint64 aBucket = a.key >> QualityOrder::kDayShift;
                const qint64 bBucket = b.key >> QualityOrder::kDayShift;
                return aBucket != bBucket ? aBucket < bBucket : a.score > b.score;
            });
            // The page is sliced from the ranked list. Offset 20 and limit 10 over 25 ranked hits
            // give indices 20 to 24; an offset past the end gives no keys.
            for (qint64 i = offset; i < std::min<qint64>(offset + limit, qint64(ranked.size())); ++i)
                keys.append(ranked[size_t(i)].key);
            pageKnown = true;
        }
    }
    // Reached when there is no long term, or when the candidate query returned 1001 rows.
    if (!pageKnown) {
        // Many hits (or no long keyword): the page in stored quality order. CROSS JOIN keeps
        // the full-text index the outer loop, so the scan stops after offset + limit rows.
        QVariantList values;
        QString sql;
        // The bound values go in placeholder order: fts first, then filterValues for %1, then
        // limit and offset.
        if (match.hasLongTerms()) {
            sql = QStringLiteral("SELECT f.rank_key FROM files_text CROSS JOIN files f "
                                 "ON f.rank_key = files_text.rowid WHERE files_text MATCH ? "
                                 "AND %1 ORDER BY files_text.rowid LIMIT ? OFFSET ?");
            values << fts;
        } else {
            // INDEXED BY files_rank forces the rank index. Rows then arrive in rank_key order, and
            // the scan can stop once offset + limit rows pass the filters.
            sql = QStringLiteral("SELECT f.rank_key FROM files f INDEXED BY files_rank WHERE %1 "
                                 "ORDER BY f.rank_key LIMIT ? OFFSET ?");
        }
        values += filterValues;
        values << limit << offset;
        sqlite3_stmt *statement = m_db.prepare(sql.arg(filterSql), values, error);
        if (!statement)
            return false;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            keys.append(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) {
            if (error)
                *error = m_db.errorText("query");
            return false;
        }
    }

    // Details are fetched per page key, one lookup each. CROSS JOIN keeps files as the outer
    // table, so each lookup starts from the rank_key index.
    const QString detailSql = QStringLiteral("SELECT f.address, f.name, s.address, s.title, f.size "
                                             "FROM files f CROSS JOIN sites s ON s.id = f.site_id "
                                             "WHERE f.rank_key = ?");
    for (const qint64 key : std::as_const(keys)) {
        sqlite3_stmt *statement = m_db.prepare(detailSql, {key}, error);
        if (!statement)
            return false;
        const int rc = sqlite3_step(statement);
        // A key whose row is not found adds no hit, so hits can hold fewer entries than keys.
        if (rc == SQLITE_ROW) {
            FileHit hit;
            hit.address = sqliteText(statement, 0);
            hit.name = sqliteText(statement, 1);
            hit.siteAddress = sqliteText(statement, 2);
            hit.siteTitle = sqliteText(statement, 3);
            hit.size = sqlite3_column_int64(statement, 4);
            hits.append(hit);
        }
        sqlite3_reset(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            // On a failed step the partial page is dropped, so callers get either the whole result
            // or none.
            hits.clear();
            if (error)
                *error = m_db.errorText("query");
            return false;
        }
    }
    return true;
}

bool SqliteIndexReader::findSites(const QStringList &keywords, int offset, int limit,
                                  QVector<SiteHit> &hits, QString *error)
{
    hits.clear();
    const KeywordMatch match = KeywordMatch::fromKeywords(keywords);
    // Only limit is clamped here; offset is floored at 0 where it is bound.
    limit = std::clamp(limit, 0, kMaxLimit);
    if (match.matchesNothing || limit == 0)
        return true;

    QVariantList values;
    QStringList fileConditions;
    QString hitsSql;
    // With long terms, the full-text MATCH is the first condition and its query the first bound
    // value.
    if (match.hasLongTerms()) {
        values << match.ftsQuery(false);
        fileConditions << QStringLiteral("files_text MATCH ?");
    }
    fileConditions << QStringLiteral("f.vanished = 0");
    // Short terms match file names only here, not folders.
    addShortTerms(match, false, fileConditions, values);
    // hitsSql lists the site of each matching file, taking at most kSiteHitScan (20000) files in
    // quality order. Files past that scan add nothing to the counts.
    hitsSql = QStringLiteral("SELECT f.site_id FROM %1 WHERE %2 ORDER BY %3 LIMIT %4")
                  .arg(match.hasLongTerms()
                           ? QStringLiteral("files_text CROSS JOIN files f "
                                            "ON f.rank_key = files_text.rowid")
                           : QStringLiteral("files f INDEXED BY files_rank"),
                       fileConditions.join(QStringLiteral(" AND ")),
                       match.hasLongTerms() ? QStringLiteral("files_text.rowid")
                                            : QStringLiteral("f.rank_key"))
                  .arg(kSiteHitScan);

    QStringList titleConditions;
    // Every term, long and short, must appear in the site title. These values are bound after the
    // hit scan's values because hitsSql comes first in the final text.
    for (const QString &term : match.longTerms + match.shortTerms) {
        titleConditions.append(QStringLiteral("s.title") + kLike);
        values << KeywordMatch::likePattern(term);
    }
    // Without any term, the title condition is the always-true 1.
    if (titleConditions.isEmpty())
        titleConditions << QStringLiteral("1");
    values << limit << std::max(offset, 0);
    // A site is listed if some scanned file counts for it, or if its title holds every term. Sites
    // found only by title carry a count of 0, so they sort after those with hits; ties are broken
    // by address.
    const QString sql
        = QStringLiteral("WITH hits AS (%1), counts AS (SELECT site_id, count(*) AS n FROM hits "
                         "GROUP BY site_id) "
                         "SELECT s.address, s.title, coalesce(c.n, 0) FROM sites s "
                         "LEFT JOIN counts c ON c.site_id = s.id "
                         "WHERE c.n IS NOT NULL OR (%2) "
                         "ORDER BY coalesce(c.n, 0) DESC, s.address LIMIT ? OFFSET ?")
              .arg(hitsSql, titleConditions.join(QStringLiteral(" AND ")));
    return readSites(sql, values, hits, error);
}

bool SqliteIndexReader::topSites(const QString &typeCode, int limit, QVector<SiteHit> &hits,
                                 QString *error)
{
    hits.clear();
    limit = std::clamp(limit, 0, kMaxLimit);
    if (limit == 0)
        return true;
    QStringList conditions{QStringLiteral("f.vanished = 0")};
    QVariantList values;
    // The codes come from FileQueryRules::typeCodesForCode. An empty list adds no condition and
    // counts every live file.
    addTypeCodes(FileQueryRules::typeCodesForCode(typeCode), conditions, values);
    values << limit;
    // Counts every live file per site with no scan cap, unlike findSites. The inner JOIN leaves
    // out sites with no matching live file.
    const QString sql = QStringLiteral("SELECT s.address, s.title, c.n FROM "
                                       "(SELECT f.site_id, count(*) AS n FROM files f WHERE %1 "
                                       "GROUP BY f.site_id) c JOIN sites s ON s.id = c.site_id "
                                       "ORDER BY c.n DESC, s.address LIMIT ?")
                            .arg(conditions.join(QStringLiteral(" AND ")));
    return readSites(sql, values, hits, error);
}

bool SqliteIndexReader::readSites(const QString &sql, const QVariantList &values,
                                  QVector<SiteHit> &hits, QString *error)
{
    // Expects the query's columns to be address, title and count, in that order. Rows are appended
    // to hits, which the callers have cleared.
    sqlite3_stmt *statement = m_db.prepare(sql, values, error);
    if (!statement)
        return false;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        hits.append({sqliteText(statement, 0), sqliteText(statement, 1),
                     sqlite3_column_int64(statement, 2)});
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) {
        hits.clear();
        if (error)
            *error = m_db.errorText("query");
        return false;
    }
    return true;
}

bool SqliteIndexReader::changeMark(qint64 &mark, QString *error)
{
    // Per connection: changes whenever another connection committed since the last call.
    return m_db.queryInt(QStringLiteral("PRAGMA data_version"), {}, mark, error);
}

bool SqliteIndexReader::readLiveFiles(MemoryFileIndexBuilder &builder, QString *error)
{
    // One read transaction: the sites and files are one consistent state of the store.
    if (!m_db.execScript(QStringLiteral("BEGIN"), error))
        return false;
    // Shared failure exit. It resets the statement if there is one, records the error, and ends
    // the read transaction with ROLLBACK, ignoring that rollback's own failure.
    const auto fail = [&](sqlite3_stmt *statement) {
        if (statement)
            sqlite3_reset(statement);
        if (error)
            *error = m_db.errorText("reading the files");
        m_db.execScript(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    };
    // Borrows the column's bytes without copying; SQLite keeps them only until the statement steps
    // again or is reset. A NULL column gives an empty view.
    const auto view = [](sqlite3_stmt *statement, int column) {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return std::string_view(text ? text : "", size_t(sqlite3_column_bytes(statement, column)));
    };
    // Sites go to the builder first, then the live files, all inside the one transaction.
    sqlite3_stmt *statement = m_db.prepare(QStringLiteral("SELECT id, address, title FROM sites"),
                                           {}, error);
    if (!statement)
        return fail(nullptr);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        builder.addSite(sqlite3_column_int64(statement, 0), sqliteText(statement, 1),
                        sqliteText(statement, 2));
    if (rc != SQLITE_DONE)
        return fail(statement);
    sqlite3_reset(statement);
    statement = m_db.prepare(QStringLiteral("SELECT rank_key, site_id, address, name, type_code, "
                                            "size FROM files WHERE vanished = 0"),
                             {}, error);
    if (!statement)
        return fail(nullptr);
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        builder.addFile(sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                        view(statement, 2), view(statement, 3), view(statement, 4),
                        sqlite3_column_int64(statement, 5));
    if (rc != SQLITE_DONE)
        return fail(statement);
    sqlite3_reset(statement);
    // COMMIT here only ends the read transaction; nothing was written.
    return m_db.execScript(QStringLiteral("COMMIT"), error);
}
