#pragma once

#include "crawl/Crawler.h"

#include <QList>
#include <QUrl>

#include <atomic>

class IndexStore;

// `haulwave-server crawl`: crawls each start address in turn and writes what the crawler
// reports into the store (a listing's files in one transaction); only a complete crawl
// marks the site's files that were not seen again as vanished, so a stopped or limited
// crawl never hides files. Needs a running QCoreApplication (the crawler's network parts).
class CrawlJob
{
public:
    CrawlJob(IndexStore &store, CrawlSettings settings);

    // Crawls every address; returns how many could not be crawled or stored. `stop` is
    // polled: once set, the running crawl ends (incomplete) and the rest are skipped.
    int run(const QList<QUrl> &starts, const std::atomic<bool> *stop = nullptr);

private:
    bool crawlOne(const QUrl &start, const std::atomic<bool> *stop);

    IndexStore &m_store;
    CrawlSettings m_settings;
};
