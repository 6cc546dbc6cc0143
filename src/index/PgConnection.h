#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

// One libpq connection that comes back by itself: when the server went away, the call that
// found out fails (the HTTP side answers 503) and the next call connects again. Statements
// are prepared once per connection and kept by their text; values are always bound, sent as
// text (QString as is, bools as 0/1, integers in decimal, a null QVariant as NULL).
class PgConnection
{
public:
    static constexpr int kMaxStatements = 256;

    struct ResultDeleter
    {
        void operator()(pg_result *result) const;
    };
    using Result = std::unique_ptr<pg_result, ResultDeleter>;

    explicit PgConnection(const QString &address);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Connects when there is no live connection.
    bool ensureConnected(QString *error);

    // Runs `work` (which issues its statements through exec/run); when it fails because the
    // connection broke, connects again and runs it once more, so a server restarted between
    // two calls costs no failed call. Only for work that may safely run twice: every write of
    // the index is an upsert or an idempotent update.
    bool withRetry(const std::function<bool(QString *)> &work, QString *error);

    // The rows of `sql`, or nullptr with `error` set.
    Result exec(const QString &sql, const QVariantList &values, QString *error);
    bool run(const QString &sql, const QVariantList &values, QString *error);
    bool queryInt(const QString &sql, const QVariantList &values, qint64 &value, QString *error);
    // Statements without values (schema, BEGIN/COMMIT), run as they are.
    bool execScript(const QString &sql, QString *error);

    bool isBroken() const;

private:
    void drop();

    QString m_address;
    pg_conn *m_conn = nullptr;
    QHash<QString, QByteArray> m_prepared;
    int m_generation = 0; // names stay unique after a DEALLOCATE ALL
};

QString pgText(pg_result *result, int row, int column);
qint64 pgInt(pg_result *result, int row, int column);
