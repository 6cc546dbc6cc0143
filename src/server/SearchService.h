#pragma once

#include "server/HttpListener.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class IndexReader;
class IndexStore;
class MemoryIndexKeeper;

// What the search server answers: discovery, the query shapes of the desktop program,
// sign-ups and the demo folder, read from and written to one index store. Each listener
// thread queries through its own IndexReader (made on first use, made again after the
// store failed, so a database that comes back is used again); writes and reader creation
// share one lock, since the store has one writer. File queries are answered from a copy of
// the files in memory (MemoryIndexKeeper) where the store allows one.
class SearchService
{
public:
    struct Config
    {
        QString publicHost; // host[:port] the discovery answer names
        int workers = 2;    // the listener's thread count
        bool demo = true;   // serve the demo folder under "/demo/"
        bool filesInMemory = true; // answer file queries from a copy in memory
    };

    SearchService(IndexStore &store, Config config);
    ~SearchService();

    HttpListener::Response handle(const HttpListener::Request &request, int worker);

    // Waits until file queries are answered from memory with everything stored so far; false
    // after `milliseconds`, or at once when there is no copy in memory.
    bool waitForFilesInMemory(int milliseconds);
    // File queries answered from the copy in memory so far (the rest went to the store).
    qint64 filesAnsweredFromMemory() const { return m_fromMemory.load(); }

private:
    HttpListener::Response storeFailed(int worker, const QString &error);
    IndexReader *reader(int worker, QString *error);

    IndexStore &m_store;
    Config m_config;
    std::mutex m_storeLock;
    std::vector<std::unique_ptr<IndexReader>> m_readers; // one slot per worker
    std::unique_ptr<MemoryIndexKeeper> m_keeper;
    std::atomic<qint64> m_fromMemory{0};
    QHash<QString, QByteArray> m_demoFiles;
    QByteArray m_demoListing;
};
