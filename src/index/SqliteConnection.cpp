/*
 * Owns one SQLite handle and a cache of prepared statements keyed by their SQL text. prepare
 * returns a cached or newly prepared statement, reset and with the given values bound. run and
 * queryInt step it and reset it again. Every cached statement is finalized before the handle
 * closes.
 */
#include "index/SqliteConnection.h"

#include <sqlite3.h>

SqliteConnection::~SqliteConnection()
{
    // Statements are finalized first because sqlite3_close refuses to close a handle that still
    // has unfinalized statements.
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    if (m_db)
        sqlite3_close(m_db);
}

bool SqliteConnection::open(const QString &path, bool readOnly, QString *error)
{
    // NOMUTEX means SQLite does not serialise calls on this connection, so only one thread may use
    // it at a time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, errorText("open"));
        // sqlite3_open_v2 may return a handle even on failure. The message above is read from it,
        // then the handle is closed and cleared.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // The crawler and the server may write and read at once: wait for the lock, never fail.
    sqlite3_busy_timeout(m_db, 10000);
    return true;
}

bool SqliteConnection::execScript(const QString &sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(message ? message : "unknown SQLite error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

sqlite3_stmt *SqliteConnection::prepare(const QString &sql, const QVariantList &values,
                                        QString *error)
{
    sqlite3_stmt *statement = m_statements.value(sql);
    // Adding a 257th shape finalizes every cached statement and empties the cache, so a statement
    // pointer handed out earlier is no longer valid.
    if (!statement && m_statements.size() >= kMaxStatements) {
        // Odd keyword counts and filters make new shapes; start over rather than grow.
        for (sqlite3_stmt *old : std::as_const(m_statements))
            sqlite3_finalize(old);
        m_statements.clear();
    }
    if (!statement) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                               &statement, nullptr)
            != SQLITE_OK) {
            if (error)
                *error = errorText("prepare");
            return nullptr;
        }
        m_statements.insert(sql, statement);
    }
    // The statement is reset and its bindings cleared so that a reused statement starts over with
    // no values left from its last use.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values[i];
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(statement, i + 1);
        } else if (value.typeId() == QMetaType::QString) {
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is
            // destroyed at the end of this block.
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(statement, i + 1, utf8.constData(), int(utf8.size()),
                                   SQLITE_TRANSIENT);
        } else {
            // Anything that is neither null nor a string is bound as a 64-bit integer, so bools
            // become 0 or 1.
            rc = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        }
        if (rc != SQLITE_OK) {
            if (error)
                *error = errorText("bind");
            return nullptr;
        }
    }
    return statement;
}

bool SqliteConnection::run(const QString &sql, const QVariantList &values, QString *error)
{
    sqlite3_stmt *statement = prepare(sql, values, error);
    if (!statement)
        return false;
    int rc;
    // Rows are stepped past until the end; the reset afterwards releases the statement but keeps
    // it cached.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = errorText("step");
        return false;
    }
    return true;
}

bool SqliteConnection::queryInt(const QString &sql, const QVariantList &values, qint64 &value,
                                QString *error)
{
    sqlite3_stmt *statement = prepare(sql, values, error);
    if (!statement)
        return false;
    value = 0;
    const int rc = sqlite3_step(statement);
    // Only the first row is read. With no row the value stays 0 and the call still succeeds.
    if (rc == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        if (error)
            *error = errorText("step");
        return false;
    }
    return true;
}

QString SqliteConnection::errorText(const char *what) const
{
    return QStringLiteral("SQLite %1: %2").arg(QLatin1String(what),
                                              QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory"));
}

QString sqliteText(sqlite3_stmt *statement, int column)
{
    // The text is read before its byte count, and the count is passed on so embedded NUL bytes are
    // kept. A NULL column gives an empty string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}
