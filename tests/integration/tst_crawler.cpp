// The crawler against the real servers of scripts/test-servers: nginx autoindex over a
// generated tree (robots.txt, a symlink loop, a symlinked copy, a page of links that are
// no entries, a deep chain, a folder nginx rate-limits with 429) and vsftpd (LIST, a
// symlinked copy, a busy server). A scripted FTP peer plays what vsftpd does not do on
// demand: MLSD, a line no parser reads, a hang-up in the middle of a LIST.
#include "ScriptedFtpPeer.h"
#include "TestServers.h"
#include "components/FtpClient.h"
#include "components/waitWhile.h"
#include "crawl/Crawler.h"

#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;

// Registering CrawlSettings as a metatype lets it serve as a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(CrawlSettings)

namespace {

// Everything a crawl reports, and a bounded wait for its end.
struct Recorder
{
    // Every connection uses the crawler as its context object, so the lambdas stay connected for
    // as long as the crawler exists; each test declares the Recorder after the crawler it watches.
    explicit Recorder(Crawler &crawler)
    {
        QObject::connect(&crawler, &Crawler::siteFound, &crawler,
            [this](const SiteRecord &site) { sites.append(site); });
        QObject::connect(&crawler, &Crawler::filesFound, &crawler,
            [this](const QVector<FileRecord> &found) { files += found; });
        QObject::connect(&crawler, &Crawler::lineUnreadable, &crawler,
            [this](const QString &address, const QString &line) {
                // The text is stored as "address | line", the same form scriptedFtpPeer builds for
                // its expected list.
                unreadable.append(address + u" | "_qs + line);
            });
        QObject::connect(&crawler, &Crawler::pageFailed, &crawler,
            [this](const QString &address, const QString &) { failed.append(address); });
        // Counting emissions, rather than keeping a flag, lets tests check that `finished` arrives
        // exactly once.
        QObject::connect(&crawler, &Crawler::finished, &crawler,
            [this](const CrawlSummary &s) {
                summary = s;
                ++finishedCount;
            });
    }

    // Keeps waiting until `finished` has been seen or the single-shot timer has fired; it returns
    // false both on timeout and when `finished` came more than once.
    bool wait(std::chrono::milliseconds limit = 60s)
    {
        QTimer bound;
        bound.setSingleShot(true);
        bound.start(limit);
        waitWhile([&] { return finishedCount == 0 && bound.isActive(); }, nullptr);
        return finishedCount == 1;
    }

    // "path=size:TYPE" per file, sizes "~" when rounded, in order, `origin` cut off.
    QStringList fileTexts(const QString &origin) const
    {
        // For example, a file at origin + "/site/music/a.mp3" with exact size 1000 and type MP3
        // becomes "/site/music/a.mp3=1000:MP3"; sorting makes the result independent of crawl
        // order.
        QStringList texts;
        for (const FileRecord &f : files) {
            QString address = f.address;
            if (address.startsWith(origin))
                address.remove(0, origin.size());
            texts.append(address + (f.sizeRounded ? u'~' : u'=') + QString::number(f.size)
                         + u':' + f.typeCode);
        }
        texts.sort();
        return texts;
    }

    QVector<SiteRecord> sites;
    QVector<FileRecord> files;
    QStringList unreadable;
    QStringList failed;
    CrawlSummary summary;
    int finishedCount = 0;
};

// A high request rate and a short timeout keep pacing from slowing the tests, while a dead server
// still fails within seconds.
CrawlSettings fast()
{
    CrawlSettings settings;
    settings.requestsPerSecond = 200;
    settings.timeout = 10s;
    return settings;
}

} // namespace

class TestCrawler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a start path, the settings, the expected file texts and the counts the crawl
    // summary must report.
    void httpSite_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<CrawlSettings>("settings");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("repeated");
        QTest::addColumn<int>("robotsExcluded");
        QTest::addColumn<int>("failedPages");

        // The long name checks that the full name is used rather than nginx's shortened link text;
        // names with a blank or non-ASCII letters appear percent-encoded in the address.
        const QStringList music = {
            u"/site/music/a-long-file-name-that-nginx-cuts-short-in-its-link-text.mp3=1003:MP3"_qs,
            u"/site/music/a.mp3=1000:MP3"_qs,
            u"/site/music/b%20b.mp3=1001:MP3"_qs,
            u"/site/music/sub/c.wav=2000:WAV"_qs,
            u"/site/music/%C3%BCn%C3%AFc%C3%B6d%C3%A9.mp3=1002:MP3"_qs,
        };
        QStringList whole = music;
        whole += {u"/site/deep/1/2/3/d.mp3=6:MP3"_qs, u"/site/odd/ok.mp3=4:MP3"_qs,
            u"/site/video/clip.mpg=3001:MPEG"_qs, u"/site/video/v.avi=3000:AVI"_qs};
        // Sorted because fileTexts returns a sorted list and QCOMPARE compares lists in order.
        whole.sort();

        // /site/ deep/ 1/ 2/ 3/ music/ odd/ video/ sub/ (loop/ and copy/ repeat music/ and
        // video/); private/ is closed by robots.txt; readme.txt is no media file.
        QTest::newRow("whole site") << u"/site/"_qs << fast() << whole << true << 11 << 2 << 1 << 0;
        // A depth limit of 2 loses only the deep chain's file and two pages, and marks the crawl
        // incomplete.
        CrawlSettings shallow = fast();
        shallow.maxDepth = 2;
        QStringList shallowFiles = whole;
        shallowFiles.removeAll(u"/site/deep/1/2/3/d.mp3=6:MP3"_qs);
        QTest::newRow("depth limit") << u"/site/"_qs << shallow << shallowFiles << false << 9 << 2
                                     << 1 << 0;
        // With a one-page limit only the start listing is read; it yields no files, and the crawl
        // is incomplete.
        CrawlSettings onePage = fast();
        onePage.maxPages = 1;
        QTest::newRow("page limit") << u"/site/"_qs << onePage << QStringList {} << false << 1 << 0
                                    << 0 << 0;
        // Below the start: the copy of video/ is reached only through music/copy/ now.
        QStringList below = music;
        // From music/, the copy/ link leads to the files also found under video/; they appear
        // under music/copy/.
        below += {u"/site/music/copy/clip.mpg=3001:MPEG"_qs, u"/site/music/copy/v.avi=3000:AVI"_qs};
        below.sort();
        // The start has no trailing slash; the site address is still expected to end in one.
        QTest::newRow("start below the root") << u"/site/music"_qs << fast() << below << true << 4
                                              << 1 << 0 << 0;
        // A start closed by robots.txt is never read: no pages, no site, one robots exclusion.
        QTest::newRow("robots.txt closes the start") << u"/site/private/"_qs << fast()
                                                     << QStringList {} << false << 0 << 0 << 1 << 0;
        // A 200-byte bound is too small for the music/ listing, which then counts as one failed
        // page.
        CrawlSettings small = fast();
        small.maxListingBytes = 200;
        QTest::newRow("listing over the size limit") << u"/site/music/"_qs << small << QStringList {}
                                                     << false << 0 << 0 << 0 << 1;
        // A start folder that does not exist gives one failed page and no site.
        QTest::newRow("missing start") << u"/site/nothing/"_qs << fast() << QStringList {} << false
                                       << 0 << 0 << 0 << 1;
    }

    void httpSite()
    {
        QFETCH(QString, start);
        QFETCH(CrawlSettings, settings);
        QFETCH(QStringList, files);
        QFETCH(bool, complete);
        QFETCH(int, pages);
        QFETCH(int, repeated);
        QFETCH(int, robotsExcluded);
        QFETCH(int, failedPages);
        // The servers' ports come from environment variables; if one is missing the test fails
        // with the reason.
        const TestServers servers = TestServers::fromEnvironment({u"NGINX_PORT"_qs});
        QVERIFY2(servers.isValid(), qPrintable(servers.errorString()));
        const QString origin = servers.url(u"NGINX_PORT"_qs, QString());

        Crawler crawler(settings);
        Recorder recorder(crawler);
        // Taken before start so that summary.started can be checked against a window, with one
        // second of slack for clock rounding.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        crawler.start(QUrl(origin + start));
        QVERIFY(recorder.wait());
        QVERIFY(!crawler.isRunning());

        const CrawlSummary &summary = recorder.summary;
        QCOMPARE(recorder.fileTexts(origin), files);
        QCOMPARE(summary.complete, complete);
        QCOMPARE(summary.pages, pages);
        QCOMPARE(summary.repeatedFolders, repeated);
        QCOMPARE(summary.robotsExcluded, robotsExcluded);
        QCOMPARE(summary.failedPages, failedPages);
        // The failed-page count in the summary must agree with the number of pageFailed signals.
        QCOMPARE(recorder.failed.size(), failedPages);
        QCOMPARE(summary.files, files.size());
        QVERIFY(summary.started >= before.addSecs(-1) && summary.started <= QDateTime::currentDateTimeUtc());
        QVERIFY(summary.error.isEmpty());

        // A start without a trailing slash gets one: "/site/music" gives the site address origin +
        // "/site/music/".
        const QString siteAddress = origin + (start.endsWith(u'/') ? start : start + u'/');
        QCOMPARE(summary.siteAddress, siteAddress);
        // When no page was read, no siteFound signal is expected, so the per-site checks are
        // skipped.
        if (pages == 0) {
            QVERIFY(recorder.sites.isEmpty());
            return;
        }
        QCOMPARE(recorder.sites.size(), 1);
        QCOMPARE(recorder.sites.first().address, siteAddress);
        // The site's title is the autoindex page title, "Index of " followed by the site path.
        QCOMPARE(recorder.sites.first().title, u"Index of "_qs + siteAddress.mid(origin.size()));
        QCOMPARE(recorder.sites.first().kind, SiteKind::Http);
        // The address must be rebuilt from the origin, the percent-encoded folder with its slashes
        // kept, and the percent-encoded name; the extension is taken from the last dot and
        // uppercased, so "clip.mpg" gives ".MPG".
        for (const FileRecord &file : std::as_const(recorder.files)) {
            QCOMPARE(file.siteAddress, siteAddress);
            QVERIFY2(file.address.endsWith(QUrl::toPercentEncoding(file.name)), qPrintable(file.address));
            QCOMPARE(origin + QString::fromLatin1(QUrl::toPercentEncoding(file.folder, "/"))
                         + QString::fromLatin1(QUrl::toPercentEncoding(file.name)),
                     file.address);
            QCOMPARE(file.extension, file.name.mid(file.name.lastIndexOf(u'.')).toUpper());
            QCOMPARE(file.lastCheck, CheckOutcome::Unknown);
        }
    }

    // nginx answers 429 (503 under /busy503/) to more than two requests a second: the
    // crawl slows down and still reads every folder.
    void busyHttpHostSlowsDown_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("429") << u"/limited/"_qs;
        QTest::newRow("503") << u"/busy503/"_qs;
    }

    void busyHttpHostSlowsDown()
    {
        QFETCH(QString, folder);
        const TestServers servers = TestServers::fromEnvironment({u"NGINX_PORT"_qs});
        QVERIFY2(servers.isValid(), qPrintable(servers.errorString()));
        const QString origin = servers.url(u"NGINX_PORT"_qs, QString());
        // Twenty requests a second is well above nginx's limit of two, so busy answers are
        // certain; eight retries give the crawl room to recover.
        CrawlSettings settings = fast();
        settings.requestsPerSecond = 20;
        settings.busyRetries = 8;
        Crawler crawler(settings);
        Recorder recorder(crawler);
        QElapsedTimer clock;
        clock.start();
        crawler.start(QUrl(origin + folder));
        QVERIFY(recorder.wait());
        QStringList files;
        // The expected files are one per subfolder, for example "/limited/2/f2.mp3=2:MP3".
        for (int n = 1; n <= 4; ++n)
            files.append(folder + u"%1/f%1.mp3=%1:MP3"_qs.arg(n));
        QCOMPARE(recorder.fileTexts(origin), files);
        QVERIFY(recorder.summary.complete);
        QCOMPARE(recorder.summary.failedPages, 0);
        // At least one retry proves the server actually pushed back during the crawl.
        QVERIFY(recorder.summary.busyRetries > 0);
        // Five listings at nginx's two a second cannot take less than two seconds.
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    }

    // `error` tells whether the summary must carry an error text: a bad scheme or a missing host
    // does, while a refused connection does not but still leaves the crawl incomplete.
    void unusableStarts_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("error");
        QTest::newRow("other scheme") << u"gopher://127.0.0.1/"_qs << true;
        QTest::newRow("no host") << u"http:///x/"_qs << true;
        QTest::newRow("refused port") << u"REFUSED"_qs << false;
    }

    void unusableStarts()
    {
        QFETCH(QString, start);
        QFETCH(bool, error);
        const TestServers servers = TestServers::fromEnvironment({u"REFUSED_PORT"_qs});
        QVERIFY2(servers.isValid(), qPrintable(servers.errorString()));
        // The "REFUSED" marker is replaced at run time by a URL on the port named REFUSED_PORT.
        if (start == u"REFUSED")
            start = servers.url(u"REFUSED_PORT"_qs, u"/"_qs);
        Crawler crawler(fast());
        Recorder recorder(crawler);
        crawler.start(QUrl(start));
        QVERIFY(recorder.wait());
        QCOMPARE(!recorder.summary.error.isEmpty(), error);
        QVERIFY(!recorder.summary.complete);
        QVERIFY(recorder.files.isEmpty());
        QVERIFY(recorder.sites.isEmpty());
    }

    void stopEndsTheCrawl()
    {
        const TestServers servers = TestServers::fromEnvironment({u"NGINX_PORT"_qs});
        QVERIFY2(servers.isValid(), qPrintable(servers.errorString()));
        Crawler crawler(fast());
        Recorder recorder(crawler);
        // The crawl is stopped inside its first filesFound signal, from within the crawler's own
        // emission.
        QObject::connect(&crawler, &Crawler::filesFound, &crawler, [&] { crawler.stop(); });
        crawler.start(QUrl(servers.url(u"NGINX_PORT"_qs, u"/site/"_qs)));
        QVERIFY(recorder.wait());
        QVERIFY(!recorder.summary.complete);
        QVERIFY(!crawler.isRunning());
        const int files = recorder.files.size();
        // The pause gives any queued work the chance to emit late signals; none may arrive after
        // stop.
        QTest::qWait(200);
        QCOMPARE(recorder.finishedCount, 1);
        QCOMPARE(recorder.files.size(), files);
    }

    // The FTP start is the server root; names with a blank, #, % and a non-ASCII letter must
    // appear percent-encoded in the address.
    void ftpSite()
    {
        const TestServers servers = TestServers::fromEnvironment({u"FTP_PORT"_qs});
        QVERIFY2(servers.isValid(), qPrintable(servers.errorString()));
        const QString origin = servers.url(u"FTP_PORT"_qs, QString(), u"ftp"_qs);
        Crawler crawler(fast());
        Recorder recorder(crawler);
        crawler.start(QUrl(origin + u"/"_qs));
        QVERIFY(recorder.wait());
        QCOMPARE(recorder.fileTexts(origin),
                 (QStringList {u"/pub/music/a.mp3=10240:MP3"_qs, u"/pub/music/b.mp3=1536:MP3"_qs,
                     u"/pub/songs/ftp%20song%20%234%20100%25%20caf%C3%A9.mp3=1536:MP3"_qs,
                     u"/pub/with%20blank.mp3=2048:MP3"_qs}));
        QVERIFY(recorder.summary.complete);
        // music-link/ lists what music/ listed.
        QCOMPARE(recorder.summary.repeatedFolders, 1);
        // Five pages are read, one of them the repeated music-link/ folder, which adds no files.
        QCOMPARE(recorder.summary.pages, 5);
        QVERIFY(recorder.unreadable.isEmpty());
        QCOMPARE(recorder.sites.size(), 1);
        QCOMPARE(recorder.sites.first().kind, SiteKind::Ftp);
        QCOMPARE(recorder.sites.first().address, origin + u"/"_qs);
        // The folder is stored as a plain path, not percent-encoded: each file's folder is worked
        // out from its name.
        for (const FileRecord &file : std::as_const(recorder.files)) {
            const QString folder = file.name == u"with blank.mp3" ? u"/pub/"_qs
                : file.name.startsWith(u"ftp song") ? u"/pub/songs/"_qs
                                                    : u"/pub/music/"_qs;
            QCOMPARE(file.folder, folder);
        }
    }

    // max_clients=1: while a connection holds the one place, the crawler gets "421 There
    // are too many connected users", waits and comes back.
    void busyFtpServerSlowsDown()
    {
        const TestServers servers = TestServers::fromEnvironment({u"FTP_BUSY_PORT"_qs});
        QVERIFY2(servers.isValid(), qPrintable(servers.errorString()));
        // The holder takes the server's only client place; reading the 220 greeting confirms the
        // server has accepted that connection.
        QTcpSocket holder;
        holder.connectToHost(u"127.0.0.1"_qs, servers.port(u"FTP_BUSY_PORT"_qs));
        QVERIFY(holder.waitForConnected(5000));
        QVERIFY(holder.waitForReadyRead(5000));
        QVERIFY(holder.readAll().startsWith("220"));

        CrawlSettings settings = fast();
        settings.requestsPerSecond = 10;
        settings.busyRetries = 8;
        Crawler crawler(settings);
        Recorder recorder(crawler);
        // After one second the holder gives up its place, so the crawler's retries must outlast
        // that second.
        QTimer::singleShot(1000, &holder, [&holder] { holder.abort(); });
        crawler.start(QUrl(servers.url(u"FTP_BUSY_PORT"_qs, u"/pub/music/"_qs, u"ftp"_qs)));
        QVERIFY(recorder.wait());
        QVERIFY(recorder.summary.busyRetries > 0);
        QVERIFY(recorder.summary.complete);
        // Only /pub/music/ is crawled, and it holds two files.
        QCOMPARE(recorder.files.size(), 2);
    }

    // Faults and forms only a scripted peer shows on demand.
    void scriptedFtpPeer_data()
    {
        // `feat` is the peer's reply to FEAT, `command` the listing command the crawler must send,
        // and `listing` the bytes sent on the data connection.
        QTest::addColumn<QByteArray>("feat");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<int>("drops"); // LIST/MLSD answers that hang up before the rest
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("unreadable");
        QTest::addColumn<bool>("complete");

        // A 502 reply to FEAT means no features are offered, so the crawler must fall back to
        // LIST; the second reply offers MLST, which should lead to MLSD.
        const QByteArray noFeat = "502 not here\r\n";
        const QByteArray mlst = "211-Features:\r\n MDTM\r\n MLST type*;size*;modify*;\r\n SIZE\r\n211 End\r\n";
        const QByteArray list = "-rw-r--r-- 1 ftp ftp 77 Jan 15 10:22 a.mp3\r\n";
        // The cdir entry is the folder itself and x.txt is no media file, so only x.mid is kept.
        QTest::newRow("MLSD when FEAT offers MLST")
            << mlst << QByteArray("MLSD")
            << QByteArray("type=cdir; /\r\ntype=file;size=12; x.mid\r\ntype=file;size=5; x.txt\r\n")
            << 0 << QStringList {u"/x.mid=12:MID"_qs} << QStringList {} << true;
        // The unreadable line is reported with its folder's address, while the good line in the
        // same listing is still read and the crawl completes.
        QTest::newRow("a line no parser reads")
            << noFeat << QByteArray("LIST")
            << QByteArray(list + "Gibberish that is no listing line\r\n") << 0
            << QStringList {u"/a.mp3=77:MP3"_qs}
            << QStringList {u"/ | Gibberish that is no listing line"_qs} << true;
        // The first LIST is answered and then the control connection closes; after that the peer
        // sends the listing, so the crawler must reconnect and finish.
        QTest::newRow("hang-up in the middle of LIST, then a good one")
            << noFeat << QByteArray("LIST") << list << 1 << QStringList {u"/a.mp3=77:MP3"_qs}
            << QStringList {} << true;
        // A hundred drops are never reached, so every LIST fails: no files, an incomplete crawl,
        // one failed page.
        QTest::newRow("hang-up at every LIST") << noFeat << QByteArray("LIST") << list << 100
                                               << QStringList {} << QStringList {} << false;
    }

    void scriptedFtpPeer()
    {
        QFETCH(QByteArray, feat);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, listing);
        QFETCH(int, drops);
        QFETCH(QStringList, files);
        QFETCH(QStringList, unreadable);
        QFETCH(bool, complete);

        ScriptedFtpPeer peer;
        QVERIFY(peer.listen());
        peer.setReply("FEAT", feat);
        peer.setFile(listing);
        const QByteArray opening = "150 Here comes the directory listing.\r\n";
        // While drops remain, the peer sends the 150 opening and then closes the control
        // connection instead of sending the listing.
        peer.setReply(command, opening,
                      drops > 0 ? ScriptedFtpPeer::After::CloseControl : ScriptedFtpPeer::After::SendFile);
        // Counts the listing commands the peer has received, such as "LIST /"; the trailing space
        // keeps "MLSD" apart from other commands.
        const auto listings = [&] {
            return std::count_if(peer.commands().cbegin(), peer.commands().cend(),
                [&](const QByteArray &line) { return line.startsWith(command + ' '); });
        };

        Crawler crawler(fast());
        Recorder recorder(crawler);
        const QString origin = u"ftp://127.0.0.1:"_qs + QString::number(peer.port());
        crawler.start(QUrl(origin + u"/"_qs));
        QTimer bound;
        bound.setSingleShot(true);
        bound.start(20s);
        // After `drops` hang-ups the peer sends the listing.
        waitWhile([&] {
            if (listings() >= drops)
                peer.setReply(command, opening, ScriptedFtpPeer::After::SendFile);
            return recorder.finishedCount == 0 && bound.isActive();
        }, nullptr);
        QCOMPARE(recorder.finishedCount, 1);

        QStringList expected;
        for (const QString &line : unreadable)
            expected.append(origin + line);
        QCOMPARE(recorder.unreadable, expected);
        QCOMPARE(recorder.fileTexts(origin), files);
        QCOMPARE(recorder.summary.complete, complete);
        // An incomplete crawl here is always the root listing failing, which counts as one failed
        // page.
        QCOMPARE(recorder.summary.failedPages, complete ? 0 : 1);
        // The root was requested with the expected command, which shows MLSD was chosen only when
        // FEAT offered MLST.
        QVERIFY(peer.commands().contains(command + " /"));
    }

    // The client's listing on its own: LIST on vsftpd (it offers no MLST), and the size bound.
    void ftpClientListing_data()
    {
        // 64 KiB holds the whole listing; 20 bytes is too small and must end in BadReply.
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("error");
        QTest::newRow("whole") << qint64(64 * 1024) << 0;
        QTest::newRow("over the limit") << qint64(20) << int(FtpClient::BadReply);
    }

    void ftpClientListing()
    {
        QFETCH(qint64, limit);
        QFETCH(int, error);
        const TestServers servers = TestServers::fromEnvironment({u"FTP_PORT"_qs});
        QVERIFY2(servers.isValid(), qPrintable(servers.errorString()));
        // The 7 passed to the constructor must come back as the third argument of listingReceived.
        FtpClient client(7);
        client.setMaxListingBytes(limit);
        QByteArray listing;
        bool machineReadable = true;
        int instance = -1;
        int errorNumber = 0;
        bool done = false;
        // Drives the session in order: log in anonymously once the server asks for authorization,
        // then list the folder once the client is in the transaction state.
        connect(&client, &FtpClient::protocolStateChanged, this, [&] {
            if (client.protocolState() == FtpClient::Authorization)
                client.authenticate(u"anonymous"_qs, u"test@"_qs);
            else if (client.protocolState() == FtpClient::Transaction)
                client.listFolder(u"/pub/music"_qs);
        });
        connect(&client, &FtpClient::listingReceived, this,
            [&](const QByteArray &data, bool mlsd, int number) {
                listing = data;
                machineReadable = mlsd;
                instance = number;
                done = true;
            });
        connect(&client, &FtpClient::error, this, [&](int number) {
            errorNumber = number;
            done = true;
        });
        // A listing must arrive only through listingReceived, never as document data.
        connect(&client, &FtpClient::documentOutput, this,
            [&] { QFAIL("a listing raised a data event"); });
        client.connectToHost(u"127.0.0.1"_qs, servers.port(u"FTP_PORT"_qs));
        QTimer bound;
        bound.setSingleShot(true);
        bound.start(10s);
        waitWhile([&] { return !done && bound.isActive(); }, nullptr);
        QVERIFY(done);
        QCOMPARE(errorNumber, error);
        // After an error the client must not be left busy.
        if (error != 0) {
            QVERIFY(!client.busy());
            return;
        }
        QCOMPARE(instance, 7);
        // vsftpd offers no MLST, so the listing is in LIST form.
        QVERIFY(!machineReadable);
        QVERIFY2(listing.contains(" a.mp3\r\n") && listing.contains(" b.mp3\r\n"), listing.constData());
        // 226 is the reply that closes a completed data transfer.
        QVERIFY(client.lastReply().startsWith(u"226"));
        QVERIFY(!client.busy());
        // The session goes on: a second listing on the same connection.
        done = false;
        client.listFolder(u"/pub"_qs);
        waitWhile([&] { return !done && bound.isActive(); }, nullptr);
        QVERIFY(done);
        // The /pub listing must name the music folder, which shows the session still works after
        // the first listing.
        QVERIFY2(listing.contains(" music\r\n"), listing.constData());
    }
};

QTEST_GUILESS_MAIN(TestCrawler)
#include "tst_crawler.moc"
