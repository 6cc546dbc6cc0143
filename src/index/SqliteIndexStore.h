#pragma once

#include "index/IndexStore.h"
#include "index/SqliteConnection.h"

// The embedded back end: one SQLite file in WAL mode (readers run beside the writer), the
// schema made or migrated on open (PRAGMA user_version holds its version). File names and
// folders are in an FTS5 table with the trigram tokenizer (substring matches), kept in step
// with the files table by triggers and keyed by the file's quality key (QualityOrder), so the
// full-text index hands out hits already in quality order.
class SqliteIndexStore : public IndexStore
{
public:
    static constexpr int kSchemaVersion = 1;

    static std::unique_ptr<SqliteIndexStore> open(const QString &path, QString *error);

    std::unique_ptr<IndexReader> reader(QString *error) override;
    bool hasChangeMark() const override { return true; }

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
    explicit SqliteIndexStore(const QString &path) : m_path(path) {}
    bool migrate(QString *error);
    bool rollback(QString *error);

    QString m_path;
    SqliteConnection m_db;
};
