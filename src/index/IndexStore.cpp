/*
 * Picks the back end from the address prefix and supplies the failing defaults for readers that
 * keep no change mark.
 */
#include "index/IndexStore.h"

#include "index/PostgresIndexStore.h"
#include "index/SqliteIndexStore.h"

std::unique_ptr<IndexStore> IndexStore::open(const QString &address, QString *error)
{
    if (address.startsWith(QLatin1String("postgresql://"))
        || address.startsWith(QLatin1String("postgres://")))
        return PostgresIndexStore::open(address, error);
    QString path = address;
    // Strips the 7-character "sqlite:" prefix, so "sqlite:/data/index.db" opens "/data/index.db".
    // A bare path is used as it is.
    if (path.startsWith(QLatin1String("sqlite:")))
        path = path.mid(7);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no index store given (a file path, sqlite:PATH or "
                                    "postgresql://...)");
        return nullptr;
    }
    return SqliteIndexStore::open(path, error);
}

bool IndexReader::changeMark(qint64 &mark, QString *error)
{
    // The mark is zeroed so a caller never reads an unset value, even on failure.
    mark = 0;
    if (error)
        *error = QStringLiteral("this store keeps no change mark");
    return false;
}

bool IndexReader::readLiveFiles(MemoryFileIndexBuilder &, QString *error)
{
    if (error)
        *error = QStringLiteral("this store is not copied into memory");
    return false;
}
