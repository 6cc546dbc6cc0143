#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection with its prepared statements, kept by their text: the queries are
// built from a handful of shapes, so each shape is prepared once per connection. Values are
// only ever bound (QString as text, integers and bools as integers, a null QVariant as NULL).
class SqliteConnection
{
public:
    static constexpr int kMaxStatements = 256;

    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    bool open(const QString &path, bool readOnly, QString *error);
    sqlite3 *handle() const { return m_db; }

    // Runs statements without values (schema, pragmas, BEGIN/COMMIT).
    bool execScript(const QString &sql, QString *error);

    // The cached statement for `sql`, reset, with `values` bound as ?1, ?2, ...
    sqlite3_stmt *prepare(const QString &sql, const QVariantList &values, QString *error);
    // Steps a statement that returns no rows (or whose rows do not matter) to its end.
    bool run(const QString &sql, const QVariantList &values, QString *error);
    // The first column of the first row as an integer (0 when there is no row).
    bool queryInt(const QString &sql, const QVariantList &values, qint64 &value, QString *error);

    QString errorText(const char *what) const;

private:
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
};

// Column text of the current row as a QString (UTF-8 in the database).
QString sqliteText(sqlite3_stmt *statement, int column);
