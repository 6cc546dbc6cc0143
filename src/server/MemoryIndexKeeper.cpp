/*
 * A background thread keeps one shared, immutable in-memory copy of the store's live files and
 * rebuilds it when the store's change mark moves. Serving threads call current(), which compares
 * their own reader's mark with the last one they saw. When the mark differs, current() polls the
 * keeper's watching reader. A mark that differs from the one taken before the last build records
 * the time in m_lastChange and wakes the builder. A copy is stale once a change was noticed after
 * its build began. A stale copy that built in under kSmallBuild is withheld, so the caller asks
 * the store.
 */
#include "server/MemoryIndexKeeper.h"

#include "index/IndexStore.h"
#include "index/MemoryFileIndex.h"

#include <algorithm>

using namespace Qt::StringLiterals;

struct MemoryIndexKeeper::Copy
{
    std::shared_ptr<const MemoryFileIndex> index;
    qint64 builtFrom = 0; // Clock ticks just before its read began
    std::chrono::milliseconds took{0};
};

MemoryIndexKeeper::MemoryIndexKeeper(IndexStore &store, std::mutex &storeLock, int workers,
                                     std::function<void(const QString &)> log)
    : m_store(store),
      m_storeLock(storeLock),
      m_log(std::move(log)),
      m_workerMarks(size_t(std::max(1, workers)), 0),
      m_workerMarked(size_t(std::max(1, workers)), 0)
{
    // Started last in the body, once every member the thread reads has been initialised.
    m_thread = std::thread([this] { run(); });
}

MemoryIndexKeeper::~MemoryIndexKeeper()
{
    {
        const std::lock_guard guard(m_lock);
        // Set under m_lock, so the thread cannot miss it between checking the flag and starting to
        // wait.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void MemoryIndexKeeper::noteChange()
{
    const qint64 now = Clock::now().time_since_epoch().count();
    qint64 seen = m_lastChange.load();
    // Raises m_lastChange to now unless another thread already stored a later time. On failure,
    // compare_exchange_weak reloads `seen`, so the loop ends once the value is at least now.
    while (seen < now && !m_lastChange.compare_exchange_weak(seen, now)) {
    }
    m_wake.notify_all();
}

void MemoryIndexKeeper::pollWatch()
{
    const std::lock_guard guard(m_watchLock);
    qint64 mark = 0;
    // m_watchMark was read just before the last build began, so a different mark means something
    // was written since that build's read started.
    if (m_watch && m_watch->changeMark(mark, nullptr) && mark != m_watchMark)
        noteChange();
}

bool MemoryIndexKeeper::stale(const Copy &copy) const
{
    return m_lastChange.load() > copy.builtFrom;
}

std::shared_ptr<const MemoryFileIndex> MemoryIndexKeeper::current(int worker, IndexReader &reader)
{
    if (worker < 0 || size_t(worker) >= m_workerMarks.size())
        return nullptr;
    qint64 mark = 0;
    if (!reader.changeMark(mark, nullptr))
        return nullptr;
    // Something was written since this thread last looked (or it never looked): whether the
    // copy has it is for the watching reader to say, whose mark was taken as the copy began.
    if (!m_workerMarked[size_t(worker)] || m_workerMarks[size_t(worker)] != mark)
        pollWatch();
    m_workerMarks[size_t(worker)] = mark;
    m_workerMarked[size_t(worker)] = 1;

    std::shared_ptr<const Copy> copy;
    {
        const std::lock_guard guard(m_lock);
        copy = m_copy;
    }
    // A stale copy that took 100 ms to build is withheld, so the query goes to the store. One that
    // took 2 s is still served while the next build runs.
    if (!copy || (stale(*copy) && copy->took < kSmallBuild))
        return nullptr;
    return copy->index;
}

bool MemoryIndexKeeper::waitUntilFresh(std::chrono::milliseconds timeout)
{
    pollWatch();
    std::unique_lock guard(m_lock);
    // The predicate is checked again after every wake, so a copy whose build began before the
    // change pollWatch just noted does not count.
    return m_built.wait_for(guard, timeout, [this] { return m_copy && !stale(*m_copy); });
}

void MemoryIndexKeeper::run()
{
    std::unique_ptr<IndexReader> reader;
    Clock::time_point nextBuild = Clock::now();
    std::unique_lock guard(m_lock);
    while (!m_stopping) {
        const bool wanted = !m_copy || stale(*m_copy);
        if (wanted && Clock::now() >= nextBuild) {
            // The build runs without m_lock, so current() can go on handing out the old copy
            // meanwhile.
            guard.unlock();
            QString error;
            if (!reader) {
                const std::lock_guard storeGuard(m_storeLock);
                reader = m_store.reader(&error);
                // Two readers are opened: one reads the files, and the other only answers change
                // marks, which serving threads poll under m_watchLock.
                std::unique_ptr<IndexReader> watch = reader ? m_store.reader(&error) : nullptr;
                const std::lock_guard watchGuard(m_watchLock);
                m_watch = std::move(watch);
            }
            std::shared_ptr<Copy> copy;
            const Clock::time_point start = Clock::now();
            if (reader && m_watch) {
                {
                    const std::lock_guard watchGuard(m_watchLock);
                    // The mark is taken before the read begins. A write during the read therefore
                    // moves the mark past this one, and the next poll makes the new copy stale.
                    m_watch->changeMark(m_watchMark, nullptr);
                }
                MemoryFileIndexBuilder builder;
                if (reader->readLiveFiles(builder, &error)) {
                    copy = std::make_shared<Copy>();
                    copy->index = builder.finish();
                    copy->builtFrom = start.time_since_epoch().count();
                    copy->took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        Clock::now() - start);
                }
            }
            if (copy) {
                m_log(u"files in memory: %1 files, %2 MB, read and laid out in %3 ms"_s
                          .arg(copy->index->fileCount())
                          .arg(double(copy->index->memoryBytes()) / 1e6, 0, 'f', 1)
                          .arg(copy->took.count()));
                // A 300 ms build waits 1.2 s before the next one; a 20 ms build waits kPoll, 250
                // ms.
                nextBuild = Clock::now() + std::max<Clock::duration>(4 * copy->took, kPoll);
            } else {
                m_log(u"files in memory: not built: "_s + error);
                // Both readers are dropped so that the next attempt, 5 s later, opens them anew.
                reader.reset();
                const std::lock_guard watchGuard(m_watchLock);
                m_watch.reset();
                nextBuild = Clock::now() + std::chrono::seconds(5);
            }
            guard.lock();
            if (copy) {
                m_copy = std::move(copy);
                m_built.notify_all();
            }
            continue;
        }
        const Clock::time_point until
            = wanted ? std::min(nextBuild, Clock::now() + kPoll) : Clock::now() + kPoll;
        m_wake.wait_until(guard, until);
        if (m_stopping)
            break;
        guard.unlock();
        // Polled without m_lock, like the serving threads do, so this thread never holds m_lock
        // and m_watchLock together here.
        pollWatch();
        guard.lock();
    }
}
