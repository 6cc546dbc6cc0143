#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <string_view>

class MemoryFileIndexBuilder;
// The search server's index of media files: what the crawler writes and the query side reads.
// One interface, two back ends chosen by the store address ("sqlite:/path/index.db" or a bare
// path for the embedded one, "postgresql://user@host:port/db" for a shared deployment).
// Every value reaches the database as a bound parameter; keywords are neutralised before they
// become full-text syntax, so any typed text searches for itself.

// How a site was reached; stored as text so both back ends read it the same way.
enum class SiteKind { Http, Ftp, News };

struct SiteRecord
{
    QString address; // "http://host:port/" or "ftp://host/": the crawl's start, unique
    QString title;   // shown to the user beside each file ("~~~" part of a result)
    SiteKind kind = SiteKind::Http;
};

// Outcome of the last link check of a file; Unknown until something checked it.
enum class CheckOutcome { Unknown = 0, Good = 1, Bad = 2 };

struct FileRecord
{
    QString address;      // full file address, unique over the index
    QString siteAddress;  // SiteRecord::address of the site that carries it
    QString folder;       // path of its folder inside the site, "/" separated, decoded
    QString name;         // file name, decoded
    QString extension;    // upper case with the dot, ".MP3"
    QString typeCode;     // MediaType::queryCode of its media type ("MP3", "MOV", ...)
    qint64 size = -1;     // bytes, -1 when the listing did not show it
    bool sizeRounded = false; // the listing showed "4.2M": size is approximate
    CheckOutcome lastCheck = CheckOutcome::Unknown;
};

enum class LinkFilter { Any, FtpOnly, HttpOnly };

// A file query as the client sends it: one media type, the audio or video group, or all.
struct FileQuery
{
    enum class Types { Single, Audio, Video, All };
    QStringList keywords;   // every keyword must match (name, or folder too when matchFolders)
    Types types = Types::All;
    QString typeCode;       // for Types::Single
    LinkFilter filter = LinkFilter::Any;
    bool matchFolders = false;
    int offset = 0;
    int limit = 50;
};

struct FileHit
{
    QString address;
    QString name;
    QString siteAddress;
    QString siteTitle;
    qint64 size = -1;
};

// A file hit as UTF-8 pieces of text another object holds (a copy of the index in memory),
// so a result page is written without a string made per value. Valid while that object is.
struct FileHitText
{
    std::string_view addressHead; // the address is the head followed by the tail
    std::string_view addressTail;
    std::string_view name;
    const QString *siteAddress = nullptr;
    const QString *siteTitle = nullptr;
};

struct SiteHit
{
    QString address;
    QString title;
    qint64 fileCount = 0;
};

struct SignUp
{
    QString email;
    QString name;
    QString program;
    QDateTime time;
};

struct IndexStats
{
    qint64 sites = 0;
    qint64 files = 0;
    qint64 vanishedFiles = 0;
    qint64 signUps = 0;
};

// Query side. Not thread-safe: every serving thread takes its own reader.
class IndexReader
{
public:
    virtual ~IndexReader() = default;
    // False with `error` set when the database cannot answer (gone away): the server answers 503.
    virtual bool findFiles(const FileQuery &query, QVector<FileHit> &hits, QString *error) = 0;
    // Sites whose title or files match every keyword.
    virtual bool findSites(const QStringList &keywords, int offset, int limit,
                           QVector<SiteHit> &hits, QString *error) = 0;
    // The sites with the most files of one type, most first.
    virtual bool topSites(const QString &typeCode, int limit, QVector<SiteHit> &hits,
                          QString *error) = 0;

    // For a copy in memory (MemoryFileIndex), in a store whose hasChangeMark() holds: every
    // live file and its site, read in one transaction, and a mark that differs whenever
    // another connection has written since it was last read. The others fail (the default),
    // and their queries stay with the database.
    virtual bool changeMark(qint64 &mark, QString *error);
    virtual bool readLiveFiles(MemoryFileIndexBuilder &builder, QString *error);
};

// Write side plus factory. One writer per process; readers may live in other threads.
class IndexStore
{
public:
    virtual ~IndexStore() = default;

    // Opens (and creates or migrates) the store named by `address`; nullptr with `error` set.
    static std::unique_ptr<IndexStore> open(const QString &address, QString *error);

    virtual std::unique_ptr<IndexReader> reader(QString *error) = 0;
    // Whether its readers keep a change mark (IndexReader::changeMark), so the files can be
    // copied into memory and the copy kept up to date.
    virtual bool hasChangeMark() const { return false; }

    virtual bool upsertSite(const SiteRecord &site, QString *error) = 0;
    // Inserts new files and refreshes known ones ("last seen" = `seenAt`, vanished mark cleared).
    // One transaction per call: the crawler hands over a listing at a time. Every file's site
    // must be stored first (else the call fails and stores none of them). A record's
    // lastCheck of Unknown keeps the outcome already stored.
    virtual bool upsertFiles(const QVector<FileRecord> &files, const QDateTime &seenAt,
                             QString *error) = 0;
    // After a full re-crawl of a site: marks its files not seen since `crawlStart` as vanished.
    virtual bool markVanished(const QString &siteAddress, const QDateTime &crawlStart,
                              QString *error) = 0;
    // An address the index does not hold changes nothing and is no error.
    virtual bool setCheckOutcome(const QString &fileAddress, CheckOutcome outcome,
                                 QString *error) = 0;
    // A second sign-up with the same e-mail address (compared without case and surrounding
    // blanks) is not stored twice, and the call succeeds. A blank address fails with `error`.
    virtual bool addSignUp(const SignUp &signUp, QString *error) = 0;
    virtual bool stats(IndexStats &stats, QString *error) = 0;
};
