#pragma once

#include "crawl/ListingEntry.h"
#include "crawl/RobotsRules.h"
#include "index/IndexStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <chrono>
#include <deque>
#include <memory>

class FtpClient;
class QNetworkAccessManager;
class QNetworkReply;

struct CrawlSettings
{
    int maxDepth = 20;             // folders below the start folder
    int maxPages = 100000;         // listings fetched (robots.txt not counted)
    double requestsPerSecond = 2;  // to the site; a busy site makes it slower
    // A bigger listing fails (pageFailed). A million nginx rows are about 130 MB.
    qint64 maxListingBytes = 256 * 1024 * 1024;
    std::chrono::milliseconds timeout {30000}; // HTTP: silence; FTP: connect and reply
    int busyRetries = 6;           // tries of one request while the site says busy
    std::chrono::milliseconds longestBackOff {120000};
    QString productToken = QStringLiteral("HaulwaveCrawler"); // robots.txt and User-Agent
};

// What a crawl did. `complete` says every folder of the site below the start was listed
// (no limit reached, no listing failed, not stopped): only then may the caller mark the
// site's files not seen since `started` as vanished.
struct CrawlSummary
{
    QString siteAddress;
    QDateTime started;       // UTC, taken before the first request
    bool complete = false;
    int pages = 0;           // listings read
    int files = 0;           // media files reported
    int repeatedFolders = 0; // listings that repeated one already seen (not walked)
    int robotsExcluded = 0;  // folders robots.txt keeps us out of
    int unreadableLines = 0;
    int failedPages = 0;
    int busyRetries = 0;     // requests tried again because the site was busy
    QString error;           // why nothing could be crawled at all (bad start address)
};

// Crawls one open folder tree, HTTP(S) or anonymous FTP, breadth-first, never leaving the
// start site (same scheme, host and port) and never going above the start folder. It
// reads listings only: every media file of the catalogue it sees is reported with its type,
// a folder whose listing repeats one already seen on the site (a symlinked copy, a loop) is
// not walked again. robots.txt is obeyed over HTTP. Requests go out one at a time at
// CrawlSettings::requestsPerSecond; HTTP 429/503 and an FTP "too many users" double the
// pause (Retry-After honoured) and try again instead of failing. The crawler writes
// nothing itself: the receiver of its signals stores what it reports.
class Crawler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Crawler)

public:
    explicit Crawler(CrawlSettings settings = {}, QObject *parent = nullptr);
    ~Crawler() override;

    // Starts a crawl of `start` ("http://host:port/path/", "https://…" or "ftp://host/…").
    // An unusable address finishes at once (from the event loop) with `error` set.
    void start(const QUrl &start);
    // Ends the crawl; finished() follows with complete = false.
    void stop();
    bool isRunning() const { return m_running; }

    // The site address a start address is recorded under: scheme, host, port when not the
    // default, and the start folder ending in "/".
    static QString siteAddressOf(const QUrl &start);

Q_SIGNALS:
    // Once per crawl, after the first listing (its title, else the host, names the site).
    void siteFound(const SiteRecord &site);
    // The media files of one listing, in listing order, at most 10,000 at a time.
    void filesFound(const QVector<FileRecord> &files);
    // A listing line no parser reads (FTP), with the listing's address.
    void lineUnreadable(const QString &listingAddress, const QString &line);
    // A listing that could not be read after all tries; the crawl goes on without it.
    void pageFailed(const QString &address, const QString &reason);
    void finished(const CrawlSummary &summary);

private:
    struct Folder
    {
        QString path; // percent-encoded, starting and ending with "/"
        int depth = 0;
        int tries = 0;
        bool viaLink = false; // an FTP symlink that may name a file, not a folder
    };

    void finish();
    void scheduleNext();
    void fetchNext();
    void requestRobots();
    void requestHttpListing(const Folder &folder);
    void onHttpReply(QNetworkReply *reply);
    void requestFtpListing(const Folder &folder);
    // `refusedCode`: the reply code of a refusal that is no "busy"; 0 for busy and faults.
    void ftpSessionFailed(const QString &reason, int refusedCode, bool busy);
    void onFtpListing(const QByteArray &data, bool mlsd);
    // A listing's entries: files reported, folders queued. False when it repeats one.
    void takeListing(const Folder &folder, QVector<ListingEntry> entries, const QString &title);
    // The request of `folder` met a busy site (or a passing fault): pause and try again,
    // or give up on it after the tries.
    void retryLater(const Folder &folder, const QString &reason, bool busy,
                    std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    void failPage(const Folder &folder, const QString &reason);
    QString folderAddress(const QString &path) const;
    std::chrono::milliseconds interval() const;

    CrawlSettings m_settings;
    bool m_running = false;
    bool m_ftp = false;
    QUrl m_start;
    QString m_origin;     // "scheme://host[:port]"
    QString m_startPath;  // percent-encoded start folder
    CrawlSummary m_summary;
    bool m_siteReported = false;
    bool m_limitReached = false;
    bool m_stopped = false;

    std::deque<Folder> m_queue;
    QSet<QString> m_queued;       // folder paths ever queued
    QSet<QByteArray> m_signatures; // listings seen (hash of names, kinds and sizes)
    Folder m_current;
    bool m_robotsKnown = false;
    int m_robotsTries = 0;
    RobotsRules m_robots;

    double m_slowdown = 1; // the pause is multiplied by this after busy answers
    std::chrono::milliseconds m_extraWait {0};
    QElapsedTimer m_sinceLastRequest;
    QTimer m_pace;
    quint64 m_generation = 0;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    FtpClient *m_ftpClient = nullptr;
    bool m_ftpReady = false; // logged in, no request under way
};
