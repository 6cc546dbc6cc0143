/*
 * Crawls start addresses one after another, synchronously. crawlOne builds a fresh Crawler and
 * connects its signals to lambdas that write sites and file batches into the store and log
 * unreadable lines and failed pages. It then runs a local event loop until the crawler's finished
 * signal quits it. A store error stops the crawler and makes the address count as failed. Only a
 * complete crawl with every batch stored calls markVanished. run adds up the failures over all
 * addresses.
 */
#include "server/CrawlJob.h"

#include "index/IndexStore.h"
#include "server/ServerLog.h"

#include <QEventLoop>
#include <QTimer>

using namespace Qt::StringLiterals;

CrawlJob::CrawlJob(IndexStore &store, CrawlSettings settings)
    : m_store(store), m_settings(std::move(settings))
{
}

int CrawlJob::run(const QList<QUrl> &starts, const std::atomic<bool> *stop)
{
    int failures = 0;
    for (const QUrl &start : starts) {
        // Once stop is set, every remaining address counts as a failure without being started.
        if (stop && stop->load()) {
            ++failures;
            continue;
        }
        if (!crawlOne(start, stop))
            ++failures;
    }
    return failures;
}

bool CrawlJob::crawlOne(const QUrl &start, const std::atomic<bool> *stop)
{
    // Each address gets its own crawler, event loop and counters, so nothing carries over from one
    // site to the next.
    Crawler crawler(m_settings);
    QEventLoop loop;
    CrawlSummary summary;
    bool storeFailed = false;
    qint64 stored = 0;
    const QString startText = start.toString();

    // Records the failure, so the address returns false and markVanished is skipped, and asks the
    // crawler to stop early instead of storing more.
    const auto failStore = [&](const QString &error) {
        ServerLog::line(u"crawl "_s + startText + u": store: "_s + error);
        storeFailed = true;
        crawler.stop();
    };
    QObject::connect(&crawler, &Crawler::siteFound, &loop, [&](const SiteRecord &site) {
        QString error;
        if (!m_store.upsertSite(site, &error))
            failStore(error);
    });
    // One batch is written with a single timestamp taken as it arrives. `stored` grows only for
    // batches the store accepted.
    QObject::connect(&crawler, &Crawler::filesFound, &loop, [&](const QVector<FileRecord> &files) {
        QString error;
        if (!m_store.upsertFiles(files, QDateTime::currentDateTimeUtc(), &error))
            failStore(error);
        else
            stored += files.size();
    });
    QObject::connect(&crawler, &Crawler::lineUnreadable, &loop,
                     [](const QString &listing, const QString &line) {
                         ServerLog::line(u"crawl: unreadable line in "_s + listing + u": "_s + line);
                     });
    QObject::connect(&crawler, &Crawler::pageFailed, &loop,
                     [](const QString &address, const QString &reason) {
                         ServerLog::line(u"crawl: "_s + address + u" failed: "_s + reason);
                     });
    QObject::connect(&crawler, &Crawler::finished, &loop, [&](const CrawlSummary &done) {
        summary = done;
        loop.quit();
    });
    // The stop flag is set outside this loop, so a timer polls it every 200 ms on the loop's own
    // thread and stops the crawler once it is set.
    QTimer poll;
    if (stop) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop->load() && crawler.isRunning())
                crawler.stop();
        });
        poll.start(200);
    }

    ServerLog::line(u"crawl "_s + startText + u": started"_s);
    crawler.start(start);
    loop.exec();

    // A crawl-level error counts as a failure before anything is marked vanished.
    if (!summary.error.isEmpty()) {
        ServerLog::line(u"crawl "_s + startText + u": "_s + summary.error);
        return false;
    }
    // An incomplete crawl, or one with an unstored batch, would mark files it merely failed to
    // reach. So markVanished runs only when both conditions hold, and it gets the crawl's start
    // time.
    if (summary.complete && !storeFailed) {
        QString error;
        if (!m_store.markVanished(summary.siteAddress, summary.started, &error)) {
            ServerLog::line(u"crawl "_s + startText + u": store: "_s + error);
            storeFailed = true;
        }
    }
    ServerLog::line(u"crawl %1: %2, %3 listings, %4 files stored, %5 failed listings, "
                    "%6 repeated folders, %7 kept out by robots.txt"_s
                        .arg(startText, summary.complete ? u"complete"_s : u"incomplete"_s)
                        .arg(summary.pages)
                        .arg(stored)
                        .arg(summary.failedPages)
                        .arg(summary.repeatedFolders)
                        .arg(summary.robotsExcluded));
    // A crawl that read no listing at all counts as a failure even without any error.
    return !storeFailed && summary.pages > 0;
}
