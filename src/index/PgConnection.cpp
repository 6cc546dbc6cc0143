/*
 * Wraps one libpq connection that is opened on demand and reopened after it breaks.
 * ensureConnected opens it, exec prepares each distinct SQL text once under a generated name and
 * runs it with values bound as text, and run and queryInt build on exec. withRetry reruns work
 * once when the connection turned out dead. drop closes the connection and empties the statement
 * cache together, because prepared names belong to the session that made them.
 */
#include "index/PgConnection.h"

#include <libpq-fe.h>

#include <vector>

void PgConnection::ResultDeleter::operator()(pg_result *result) const
{
    PQclear(result);
}

PgConnection::PgConnection(const QString &address) : m_address(address) {}

PgConnection::~PgConnection()
{
    drop();
}

void PgConnection::drop()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    // Names cached for a closed session would be unknown to the next one, so the cache is cleared
    // with the connection.
    m_prepared.clear();
}

bool PgConnection::isBroken() const
{
    return !m_conn || PQstatus(m_conn) != CONNECTION_OK;
}

bool PgConnection::ensureConnected(QString *error)
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        return true;
    drop();
    // The address is expanded as a connection URI; the settings after it bound how long a
    // dead or unreachable server can hold a call (libpq waits forever by default).
    const QByteArray address = m_address.toUtf8();
    const char *keys[] = {"dbname", "connect_timeout", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout", "application_name", nullptr};
    const char *values[] = {address.constData(), "5", "10", "5", "3", "15000",
                            "haulwave-index", nullptr};
    m_conn = PQconnectdbParams(keys, values, 1);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        if (error)
            *error = QStringLiteral("PostgreSQL: %1")
                         .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        // Freeing the failed connection leaves m_conn null, so isBroken reports true and the next
        // call tries afresh.
        drop();
        return false;
    }
    // Warnings ("relation already exists, skipping") are not for the server's log.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    return true;
}

bool PgConnection::withRetry(const std::function<bool(QString *)> &work, QString *error)
{
    // work runs only after a successful connect, so it always finds m_conn set.
    if (ensureConnected(error) && work(error))
        return true;
    if (!isBroken())
        return false; // the statement failed on a live connection: running it again won't help
    drop();
    // The second attempt's error text replaces the first one's.
    return ensureConnected(error) && work(error);
}

PgConnection::Result PgConnection::exec(const QString &sql, const QVariantList &values,
                                        QString *error)
{
    if (!m_conn) {
        if (error)
            *error = QStringLiteral("PostgreSQL: not connected");
        return nullptr;
    }
    auto prepared = m_prepared.constFind(sql);
    if (prepared == m_prepared.constEnd()) {
        // With 256 cached statements, the next new text deallocates them all; the DEALLOCATE
        // result is released unchecked.
        if (m_prepared.size() >= kMaxStatements) {
            // Each prepared statement holds memory in the server: start over rather than grow.
            Result done(PQexec(m_conn, "DEALLOCATE ALL"));
            m_prepared.clear();
            ++m_generation;
        }
        // Example: generation 0 with 3 cached statements gives "g0s4"; after a reset in generation
        // 1 the first name is "g1s1".
        const QByteArray name = 'g' + QByteArray::number(m_generation) + 's'
            + QByteArray::number(m_prepared.size() + 1);
        // No parameter types are given, so the server infers them from the statement.
        Result result(PQprepare(m_conn, name.constData(), sql.toUtf8().constData(),
                                int(values.size()), nullptr));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            if (error)
                *error = QStringLiteral("PostgreSQL prepare: %1")
                             .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
            return nullptr;
        }
        prepared = m_prepared.insert(sql, name);
    }
    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    // pointers take each element's data while texts grows; reserving keeps the vector from
    // reallocating meanwhile.
    texts.reserve(values.size());
    for (const QVariant &value : values) {
        // A null pointer is sent as SQL NULL; the empty entry keeps texts one-to-one with
        // pointers.
        if (value.isNull()) {
            texts.emplace_back();
            pointers.push_back(nullptr);
            continue;
        }
        // Any non-string goes through toLongLong, so true becomes "1" and false "0".
        if (value.typeId() == QMetaType::QString)
            texts.push_back(value.toString().toUtf8());
        else
            texts.push_back(QByteArray::number(value.toLongLong()));
        pointers.push_back(texts.back().constData());
    }
    // Null length and format arrays send every parameter as text; the final 0 asks for text
    // results.
    Result result(PQexecPrepared(m_conn, prepared.value().constData(), int(pointers.size()),
                                 pointers.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    // Queries that return rows give PGRES_TUPLES_OK, other statements PGRES_COMMAND_OK.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        if (error)
            *error = QStringLiteral("PostgreSQL: %1")
                         .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return nullptr;
    }
    return result;
}

bool PgConnection::run(const QString &sql, const QVariantList &values, QString *error)
{
    return exec(sql, values, error) != nullptr;
}

bool PgConnection::queryInt(const QString &sql, const QVariantList &values, qint64 &value,
                            QString *error)
{
    const Result result = exec(sql, values, error);
    if (!result)
        return false;
    // A query returning no rows yields 0 rather than a failure.
    value = PQntuples(result.get()) > 0 ? pgInt(result.get(), 0, 0) : 0;
    return true;
}

bool PgConnection::execScript(const QString &sql, QString *error)
{
    if (!m_conn) {
        if (error)
            *error = QStringLiteral("PostgreSQL: not connected");
        return false;
    }
    // Without parameters PQexec accepts several semicolon-separated statements; the status checked
    // is that of the last.
    Result result(PQexec(m_conn, sql.toUtf8().constData()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (error)
            *error = QStringLiteral("PostgreSQL: %1")
                         .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return false;
    }
    return true;
}

QString pgText(pg_result *result, int row, int column)
{
    // The explicit length bounds the copy; a NULL field reads as an empty string.
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

qint64 pgInt(pg_result *result, int row, int column)
{
    // Text that is not a number, including a NULL field, converts to 0.
    return QByteArray(PQgetvalue(result, row, column), PQgetlength(result, row, column)).toLongLong();
}
