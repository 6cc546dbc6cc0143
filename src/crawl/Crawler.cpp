/*
 * Runs one crawl as a chain of single requests. start() resets the state and queues the start
 * folder, scheduleNext() arms the single-shot pace timer, and fetchNext() pops the next allowed
 * folder and sends an HTTP GET or an FTP listing; over HTTP, robots.txt is asked for first.
 * Replies come back through onHttpReply or the FtpClient signals and end in takeListing,
 * retryLater or failPage, and each path ends by calling scheduleNext again, so requests go out one
 * at a time. finish() and the destructor bump m_generation; code that emits a signal compares it
 * afterwards, so a receiver that stops or restarts the crawl inside its slot cuts the old chain
 * off. finish() works out whether the crawl was complete and emits finished().
 */
#include "crawl/Crawler.h"

#include "catalogue/MediaCatalogue.h"
#include "components/FtpClient.h"
#include "crawl/FtpListing.h"
#include "crawl/HttpListing.h"
#include "download/ReplyClasses.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Tries of a request that met a fault other than "busy" (refused, cut off, time-out):
// once more, then the listing counts as failed.
constexpr int kFaultTries = 2;

// Largest vector handed to one filesFound emission; see the batching loop at the end of
// takeListing.
constexpr qsizetype kFilesPerBatch = 10000;

// Dynamic property that marks the robots.txt reply, so onHttpReply, which both kinds of request
// share, can tell it from a listing.
const char *const kRobotsProperty = "haulwaveRobots";
// Set by the readyRead handlers just before they abort an oversized reply, so onHttpReply reports
// the size rather than the abort's network error.
const char *const kTooLargeProperty = "haulwaveTooLarge";

int defaultPort(const QString &scheme)
{
    if (scheme == u"https")
        return 443;
    if (scheme == u"ftp")
        return 21;
    return 80;
}

// Seconds or an HTTP date; nothing when absent or unreadable.
std::chrono::milliseconds retryAfter(const QNetworkReply *reply)
{
    const QByteArray value = reply->rawHeader("Retry-After").trimmed();
    if (value.isEmpty())
        return 0ms;
    // Example: "120" gives 120000 ms and "-5" gives 0; a date already past also gives 0 through
    // qMax.
    bool ok = false;
    const qint64 seconds = value.toLongLong(&ok);
    if (ok)
        return std::chrono::milliseconds(qMax<qint64>(0, seconds) * 1000);
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
    if (!when.isValid())
        return 0ms;
    return std::chrono::milliseconds(qMax<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(when)));
}

// What makes two listings the same folder seen twice: names, kinds and sizes, in name order.
QByteArray signatureOf(QVector<ListingEntry> entries)
{
    // Sorting makes the hash independent of the order the server lists entries in; entries arrive
    // by value, so the caller's order stays.
    std::sort(entries.begin(), entries.end(),
        [](const ListingEntry &a, const ListingEntry &b) { return a.name < b.name; });
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const ListingEntry &entry : std::as_const(entries)) {
        hash.addData(entry.name.toUtf8());
        // Bit 0 is folder and bit 1 is symlink, so a symlinked folder gives 3; the NUL keeps a
        // name from running into the numbers after it.
        const QByteArray facts = '\0' + QByteArray::number(int(entry.folder) | int(entry.symlink) << 1)
            + ':' + QByteArray::number(entry.size) + '\n';
        hash.addData(facts);
    }
    return hash.result();
}

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Example: "song.mp3" gives ".MP3" and "a.tar.gz" gives ".GZ"; "README" and ".hidden" (dot at
    // 0) give an empty extension.
    return dot <= 0 ? QString() : name.sliced(dot).toUpper();
}

} // namespace

Crawler::Crawler(CrawlSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
    // Single-shot: each request is armed explicitly by scheduleNext, so nothing fires once
    // finish() has stopped the timer.
    m_pace.setSingleShot(true);
    connect(&m_pace, &QTimer::timeout, this, &Crawler::fetchNext);
}

Crawler::~Crawler()
{
    ++m_generation;
    if (m_reply) {
        // Disconnected before the abort so the reply's finished signal cannot reach onHttpReply on
        // an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QString Crawler::siteAddressOf(const QUrl &start)
{
    QUrl site = start.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    site.setScheme(site.scheme().toLower());
    site.setHost(site.host().toLower());
    if (site.port() == defaultPort(site.scheme()))
        site.setPort(-1);
    QString path = site.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    site.setPath(path, QUrl::TolerantMode);
    return site.toString(QUrl::FullyEncoded);
}

void Crawler::start(const QUrl &start)
{
    // Any crawl under way finishes first, emitting its own finished(), before the fields below are
    // reset.
    stop();
    // A new generation also voids replies, lambdas and emission checks that belong to an earlier
    // crawl.
    ++m_generation;
    m_summary = CrawlSummary {};
    m_summary.started = QDateTime::currentDateTimeUtc();
    m_queue.clear();
    m_queued.clear();
    m_signatures.clear();
    m_siteReported = false;
    m_limitReached = false;
    m_stopped = false;
    m_robotsKnown = false;
    m_robotsTries = 0;
    m_robots = RobotsRules();
    m_slowdown = 1;
    m_extraWait = 0ms;
    m_running = true;

    const QString scheme = start.scheme().toLower();
    if (!start.isValid() || start.host().isEmpty()
        || (scheme != u"http" && scheme != u"https" && scheme != u"ftp")) {
        m_summary.error = tr("Not an http, https or ftp address: %1").arg(start.toString());
        // The error is reported from the event loop, so finished() never arrives before start()
        // returns; if stop() or another start() runs first, the generation differs and the lambda
        // does nothing.
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                finish();
        });
        return;
    }
    m_ftp = scheme == u"ftp";
    m_summary.siteAddress = siteAddressOf(start);
    m_start = QUrl(m_summary.siteAddress);
    m_origin = m_start.adjusted(QUrl::RemovePath).toString(QUrl::FullyEncoded);
    m_startPath = m_start.path(QUrl::FullyEncoded);
    // The start folder has depth 0, so maxDepth counts levels below it.
    m_queue.push_back(Folder {m_startPath, 0, 0, false});
    // m_queued keeps every path ever queued, so a folder reached by two links is listed once.
    m_queued.insert(m_startPath);

    if (m_ftp) {
        // The client and its connections are made once and kept for later crawls; only the
        // timeouts and limits below are set again each time.
        if (!m_ftpClient) {
            m_ftpClient = new FtpClient(0, this);
            // Login and listing are driven by protocol state: reaching Authorization sends the
            // anonymous login, reaching Transaction lists m_current, the folder fetchNext picked.
            connect(m_ftpClient, &FtpClient::protocolStateChanged, this, [this] {
                if (m_ftpClient->protocolState() == FtpClient::Authorization)
                    m_ftpClient->authenticate(QStringLiteral("anonymous"),
                                              m_settings.productToken + QStringLiteral("@crawler.invalid"));
                else if (m_ftpClient->protocolState() == FtpClient::Transaction)
                    m_ftpClient->listFolder(QUrl::fromPercentEncoding(m_current.path.toLatin1()));
            });
            connect(m_ftpClient, &FtpClient::listingReceived, this,
                [this](const QByteArray &data, bool mlsd) { onFtpListing(data, mlsd); });
            connect(m_ftpClient, &FtpClient::error, this,
                [this](int number, const QString &description) {
                    const QString reply = m_ftpClient->lastReply();
                    const int code = ReplyClasses::replyCode(reply);
                    // "421 There are too many connected users" (vsftpd), proftpd's "530
                    // Sorry, the maximum number of allowed clients …": come back later.
                    const bool busy = number == FtpClient::ReplyRefused
                        && (code == 421
                            || ((code / 100 == 4 || code == 530) && ReplyClasses::isBusyReply(reply)));
                    // A refusal that is not busy passes its reply code, so ftpSessionFailed can
                    // fail a 5xx at once; busy refusals and connection faults pass 0 and are tried
                    // again.
                    if (number == FtpClient::ReplyRefused)
                        ftpSessionFailed(reply, busy ? 0 : code, busy);
                    else
                        ftpSessionFailed(description, 0, false);
                });
        }
        m_ftpClient->setConnectTimeout(m_settings.timeout);
        m_ftpClient->setReplyTimeout(m_settings.timeout);
        m_ftpClient->setDataTimeout(m_settings.timeout);
        m_ftpClient->setMaxListingBytes(m_settings.maxListingBytes);
        // Nothing is fetched for robots over FTP, so fetchNext goes straight to listings.
        m_robotsKnown = true; // robots.txt is a web convention
    } else if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // Automatic redirects stay on the same scheme, host and port; onHttpReply also checks that
        // the final path stays below the start folder.
        m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    // Invalid, so the first request waits only for m_extraWait, which is zero here, and not for a
    // whole interval.
    m_sinceLastRequest.invalidate();
    scheduleNext();
}

void Crawler::stop()
{
    if (!m_running)
        return;
    m_stopped = true;
    finish();
}

void Crawler::finish()
{
    // The generation is bumped first, so emission loops in takeListing and failPage that called
    // into this stop after their signal returns.
    ++m_generation;
    m_pace.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply = nullptr;
    }
    if (m_ftpClient && m_ftpClient->connectionState() != FtpClient::Disconnected)
        m_ftpClient->quit();
    m_running = false;
    // Complete needs no start error, no stop, no limit reached, at least one listing taken, no
    // failed page and an empty queue; a crawl ended by maxPages is never complete.
    m_summary.complete = m_summary.error.isEmpty() && !m_stopped && !m_limitReached
        && m_siteReported && m_summary.failedPages == 0 && m_queue.empty();
    m_queue.clear();
    Q_EMIT finished(m_summary);
}

std::chrono::milliseconds Crawler::interval() const
{
    // Example: 2 requests per second gives 500 ms; a Crawl-delay of 3 raises it to 3000 ms; after
    // two busy answers m_slowdown is 4, giving 12000 ms, and the result never exceeds
    // longestBackOff.
    const double rate = m_settings.requestsPerSecond > 0 ? m_settings.requestsPerSecond : 1;
    double ms = 1000.0 / rate;
    if (const auto delay = m_robots.crawlDelay())
        ms = std::max(ms, *delay * 1000.0);
    ms *= m_slowdown;
    return std::chrono::milliseconds(qint64(std::min(ms, double(m_settings.longestBackOff.count()))));
}

void Crawler::scheduleNext()
{
    if (!m_running)
        return;
    // m_extraWait is used once, then cleared.
    std::chrono::milliseconds wait = m_extraWait;
    m_extraWait = 0ms;
    // Example: interval 500 ms with 200 ms since the last request waits 300 ms; a negative
    // remainder is clamped to zero below.
    if (m_sinceLastRequest.isValid())
        wait = std::max(wait, interval() - std::chrono::milliseconds(m_sinceLastRequest.elapsed()));
    m_pace.start(std::max(wait, 0ms));
}

void Crawler::fetchNext()
{
    if (!m_running)
        return;
    // The robots reply comes back through onHttpReply, which sets m_robotsKnown and schedules this
    // again.
    if (!m_robotsKnown) {
        requestRobots();
        return;
    }
    // Folders robots.txt disallows are skipped without a request and counted; an empty queue or
    // the page limit ends the crawl.
    for (;;) {
        if (m_queue.empty()) {
            finish();
            return;
        }
        if (m_summary.pages >= m_settings.maxPages) {
            m_limitReached = true;
            finish();
            return;
        }
        m_current = m_queue.front();
        m_queue.pop_front();
        if (m_ftp || m_robots.allows(m_current.path))
            break;
        ++m_summary.robotsExcluded;
    }
    // Pacing is measured from the moment a request is sent.
    m_sinceLastRequest.start();
    if (m_ftp)
        requestFtpListing(m_current);
    else
        requestHttpListing(m_current);
}

QString Crawler::folderAddress(const QString &path) const
{
    return m_origin + path;
}

// --- HTTP --------------------------------------------------------------------------------

void Crawler::requestRobots()
{
    // The robots request counts for pacing but not toward maxPages.
    m_sinceLastRequest.start();
    QNetworkRequest request(QUrl(m_origin + QStringLiteral("/robots.txt")));
    request.setHeader(QNetworkRequest::UserAgentHeader, m_settings.productToken + QStringLiteral("/1.0"));
    request.setTransferTimeout(int(m_settings.timeout.count()));
    QNetworkReply *reply = m_network->get(request);
    reply->setProperty(kRobotsProperty, true);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // A robots.txt is small; a huge one is read only as far as this (RFC 9309: 500 KiB).
        if (reply->bytesAvailable() > 512 * 1024) {
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onHttpReply(reply); });
}

void Crawler::requestHttpListing(const Folder &folder)
{
    // The path is already percent-encoded ASCII, so the address is parsed as encoded and not
    // escaped twice.
    QNetworkRequest request(QUrl::fromEncoded(folderAddress(folder.path).toLatin1()));
    request.setHeader(QNetworkRequest::UserAgentHeader, m_settings.productToken + QStringLiteral("/1.0"));
    request.setTransferTimeout(int(m_settings.timeout.count()));
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Nothing is read before finished, so the buffered bytes are the whole body received so
        // far.
        if (reply->bytesAvailable() > m_settings.maxListingBytes) {
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onHttpReply(reply); });
}

void Crawler::onHttpReply(QNetworkReply *reply)
{
    // Every reply is freed, including stale ones from an earlier crawl or after finish(), which
    // are otherwise ignored.
    reply->deleteLater();
    if (reply != m_reply || !m_running)
        return;
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool busy = status == 429 || status == 503;
    const bool tooLarge = reply->property(kTooLargeProperty).toBool();

    if (reply->property(kRobotsProperty).toBool()) {
        // Busy answers to robots.txt back off like listings do; m_robotsTries counts busy tries
        // and fault tries together.
        if (busy && ++m_robotsTries < m_settings.busyRetries) {
            ++m_summary.busyRetries;
            m_slowdown = std::min(m_slowdown * 2, 1e6);
            m_extraWait = std::max(retryAfter(reply), interval());
            scheduleNext();
            return;
        }
        // A readable 2xx is parsed; an oversized file or a 4xx means no rules; other faults get
        // one more try, then the site is treated as disallowing everything.
        if (status >= 200 && status < 300 && !tooLarge)
            m_robots = RobotsRules::parse(reply->readAll(), m_settings.productToken);
        else if (tooLarge || (status >= 400 && status < 500))
            m_robots = RobotsRules(); // no robots.txt: everything is allowed
        else if (++m_robotsTries < kFaultTries) {
            scheduleNext();
            return;
        } else
            m_robots = RobotsRules::disallowAll(); // the site could not say: stay out
        m_robotsKnown = true;
        scheduleNext();
        return;
    }

    // Only one request is out at a time, so this reply answers m_current.
    const Folder folder = m_current;
    // Checked in this order: size, busy, a fault with no HTTP status at all, 5xx (retried), then
    // other non-2xx codes (failed at once).
    if (tooLarge) {
        failPage(folder, tr("The listing is over %1 bytes").arg(m_settings.maxListingBytes));
        return;
    }
    if (busy) {
        retryLater(folder, tr("HTTP %1").arg(status), true, retryAfter(reply));
        return;
    }
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        retryLater(folder, reply->errorString(), false);
        return;
    }
    if (status >= 500) {
        retryLater(folder, tr("HTTP %1").arg(status), false);
        return;
    }
    if (status < 200 || status >= 300) {
        failPage(folder, tr("HTTP %1").arg(status));
        return;
    }
    // A redirect may only end inside the start folder of the same site.
    const QUrl finalUrl = reply->url();
    const QString finalPath = finalUrl.path(QUrl::FullyEncoded);
    // Example: with start path "/pub/", a redirect to "/private/" on the same host fails the page,
    // as does one to another host.
    if (finalUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                .toString(QUrl::FullyEncoded) != m_origin
        || !finalPath.startsWith(m_startPath)) {
        failPage(folder, tr("Redirected out of the site to %1").arg(finalUrl.toString()));
        return;
    }
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // A missing Content-Type is accepted; a present one must mention html.
    if (!type.isEmpty() && !type.contains(u"html", Qt::CaseInsensitive)) {
        failPage(folder, tr("Not a listing: %1").arg(type));
        return;
    }
    const QByteArray body = reply->readAll();
    HttpListing::Page page = HttpListing::parse(body, finalUrl);
    takeListing(folder, std::move(page.entries), page.title);
    scheduleNext();
}

// --- FTP ---------------------------------------------------------------------------------

void Crawler::requestFtpListing(const Folder &folder)
{
    // A logged-in idle session is reused; otherwise a new one connects, and the protocolState
    // handler lists m_current once logged in.
    if (m_ftpClient->protocolState() == FtpClient::Transaction && !m_ftpClient->busy()) {
        m_ftpClient->listFolder(QUrl::fromPercentEncoding(folder.path.toLatin1()));
        return;
    }
    // A new session; its login ends in listFolder (see start()).
    m_ftpClient->connectToHost(m_start.host(), m_start.port(FtpClient::DefaultPort));
}

void Crawler::ftpSessionFailed(const QString &reason, int refusedCode, bool busy)
{
    if (!m_running)
        return;
    // Whatever went wrong, the next try starts on a fresh session.
    m_ftpClient->quit();
    const Folder folder = m_current;
    // Only a folder queued from a symlink gets this pass; a 5xx on a real folder fails the page
    // below.
    if (refusedCode >= 500 && folder.viaLink) {
        // MLSD of a symlink that names a file ("501 Not a directory"): no folder, no fault.
        scheduleNext();
        return;
    }
    if (refusedCode >= 500) {
        failPage(folder, reason); // "550 Permission denied" will not change by trying again
        return;
    }
    retryLater(folder, reason, busy);
}

void Crawler::onFtpListing(const QByteArray &data, bool mlsd)
{
    if (!m_running)
        return;
    // The listing belongs to m_current, the one folder requested.
    FtpListing::Listing listing = FtpListing::parse(data, mlsd);
    const Folder folder = m_current;
    const QString address = folderAddress(folder.path);
    for (const QString &line : std::as_const(listing.unreadable)) {
        ++m_summary.unreadableLines;
        Q_EMIT lineUnreadable(address, line);
        // The receiver may stop the crawl during lineUnreadable; then the listing is dropped.
        if (!m_running)
            return;
    }
    if (folder.viaLink && listing.entries.size() == 1 && !listing.entries.first().folder) {
        // LIST of a symlink to a file lists that file: the link is no folder.
        const QString path = QUrl::fromPercentEncoding(folder.path.chopped(1).toLatin1());
        const QString name = listing.entries.first().name;
        if (name == path || path.endsWith(u'/' + name)) {
            scheduleNext();
            return;
        }
    }
    takeListing(folder, std::move(listing.entries), QString());
    scheduleNext();
}

// --- listings ----------------------------------------------------------------------------

void Crawler::takeListing(const Folder &folder, QVector<ListingEntry> entries, const QString &title)
{
    // Pages are counted even when the listing turns out to repeat one already seen.
    ++m_summary.pages;
    if (!m_siteReported) {
        m_siteReported = true;
        SiteRecord site;
        site.address = m_summary.siteAddress;
        site.title = title.isEmpty() ? m_start.host() : title;
        site.kind = m_ftp ? SiteKind::Ftp : SiteKind::Http;
        const quint64 generation = m_generation;
        Q_EMIT siteFound(site);
        // The receiver of siteFound may have stopped or restarted the crawl; then this listing is
        // dropped.
        if (generation != m_generation)
            return;
    }
    // Empty listings skip the repeat check, since every empty folder would share one signature.
    if (!entries.isEmpty()) {
        const QByteArray signature = signatureOf(entries);
        if (m_signatures.contains(signature)) {
            ++m_summary.repeatedFolders;
            return;
        }
        m_signatures.insert(signature);
    }

    // Decoded for the records' folder field; addresses stay percent-encoded.
    const QString folderText = QUrl::fromPercentEncoding(folder.path.toLatin1());
    const QString address = folderAddress(folder.path);
    QVector<FileRecord> files;
    for (const ListingEntry &entry : std::as_const(entries)) {
        const QString extension = extensionOf(entry.name);
        const MediaCatalogue::ExtensionClass kind = MediaCatalogue::classifyExtension(extension);
        // Names are percent-encoded before they are joined onto encoded paths to form file and
        // folder addresses.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(entry.name));
        // A media file becomes a record; other files are dropped below.
        if (!entry.folder && kind.kind == MediaCatalogue::ExtensionKind::Media) {
            FileRecord file;
            file.address = address + encoded;
            file.siteAddress = m_summary.siteAddress;
            file.folder = folderText;
            file.name = entry.name;
            file.extension = extension;
            file.typeCode = kind.type->queryCode;
            file.size = entry.size;
            file.sizeRounded = entry.sizeRounded;
            files.append(file);
            continue;
        }
        // A folder, or an FTP symlink that may be one (a file link has a file's name).
        if (!entry.folder && !(entry.symlink && kind.kind == MediaCatalogue::ExtensionKind::None))
            continue;
        const QString path = folder.path + encoded + u'/';
        if (m_queued.contains(path))
            continue;
        // A folder past maxDepth is not queued and makes the crawl incomplete.
        if (folder.depth + 1 > m_settings.maxDepth) {
            m_limitReached = true;
            continue;
        }
        m_queued.insert(path);
        // A queued symlink is marked viaLink, so a failure or one-file listing later counts as no
        // folder rather than a fault.
        m_queue.push_back(Folder {path, folder.depth + 1, 0, entry.symlink});
    }
    // In batches, so that a listing of a million files is not one huge store transaction.
    for (qsizetype from = 0; from < files.size(); from += kFilesPerBatch) {
        const QVector<FileRecord> batch = files.mid(from, kFilesPerBatch);
        m_summary.files += batch.size();
        const quint64 generation = m_generation;
        Q_EMIT filesFound(batch);
        if (generation != m_generation)
            return;
    }
}

void Crawler::retryLater(const Folder &folder, const QString &reason, bool busy,
                         std::chrono::milliseconds wait)
{
    Folder again = folder;
    ++again.tries;
    // Tries count on the copy: with kFaultTries 2, the first fault retries and the second fails
    // the page; with busyRetries 6, the sixth busy answer fails it.
    if (again.tries >= (busy ? m_settings.busyRetries : kFaultTries)) {
        failPage(folder, reason);
        return;
    }
    if (busy) {
        // Slower for the rest of the crawl, not only for this request.
        ++m_summary.busyRetries;
        // Doubling is capped at a factor of a million.
        m_slowdown = std::min(m_slowdown * 2, 1e6);
    }
    // Waits for the Retry-After delay or the interval, whichever is longer, but no more than
    // longestBackOff.
    m_extraWait = std::min(std::max(wait, interval()), m_settings.longestBackOff);
    // Pushed to the front, so the same folder is tried next, before any other.
    m_queue.push_front(again);
    scheduleNext();
}

void Crawler::failPage(const Folder &folder, const QString &reason)
{
    ++m_summary.failedPages;
    const quint64 generation = m_generation;
    Q_EMIT pageFailed(folderAddress(folder.path), reason);
    // The receiver of pageFailed may have stopped or restarted the crawl; then nothing more is
    // scheduled.
    if (generation == m_generation)
        scheduleNext();
}
