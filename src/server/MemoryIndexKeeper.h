#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IndexReader;
class IndexStore;
class MemoryFileIndex;

// Keeps a MemoryFileIndex of the store up to date for the serving threads; only for a store
// that keeps a change mark (IndexStore::hasChangeMark). A thread of its own builds the copy
// at start and again whenever the store has changed (a crawl in another process, a check
// outcome), never sooner after the last build than four times that build took, so a crawl
// that writes all the time costs a bounded share of one core. Until the
// first copy is there, and while a copy is out of date and small enough to be rebuilt at
// once (under kSmallBuild), queries go to the store: a small index answers exactly what is
// stored; a large one answers what was stored at its last build, a few build times behind.
//
// Every serving thread compares its own reader's change mark on each query, so a write is
// noticed at the next query, not only at the next poll; when it sees one (or has nothing to
// compare yet), the keeper's watching reader, whose mark was taken as the copy began, says
// whether the copy is behind.
class MemoryIndexKeeper
{
public:
    static constexpr std::chrono::milliseconds kPoll{250};
    static constexpr std::chrono::milliseconds kSmallBuild{250};

    // `storeLock` guards making readers (the store is shared with the serving threads);
    // `log` gets one line per build.
    MemoryIndexKeeper(IndexStore &store, std::mutex &storeLock, int workers,
                      std::function<void(const QString &)> log);
    ~MemoryIndexKeeper();

    // The copy for one query of `worker`, whose reader is `reader`; null: ask the store.
    std::shared_ptr<const MemoryFileIndex> current(int worker, IndexReader &reader);

    // Blocks until a copy at least as new as the store's state at this call is there, or
    // `timeout` passed (tests and benchmarks). False on time-out.
    bool waitUntilFresh(std::chrono::milliseconds timeout);

private:
    using Clock = std::chrono::steady_clock;
    struct Copy;

    void run();
    void noteChange();
    // Compares the watching reader's mark with the one taken before the last build.
    void pollWatch();
    bool stale(const Copy &copy) const;

    IndexStore &m_store;
    std::mutex &m_storeLock;
    std::function<void(const QString &)> m_log;
    std::vector<qint64> m_workerMarks; // each slot written by its worker only
    std::vector<char> m_workerMarked;
    std::atomic<qint64> m_lastChange{0}; // Clock ticks when a change was last noticed

    std::mutex m_watchLock;
    std::unique_ptr<IndexReader> m_watch; // made by the keeper's thread
    qint64 m_watchMark = 0;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_built;
    std::shared_ptr<const Copy> m_copy;
    bool m_stopping = false;
    std::thread m_thread;
};
