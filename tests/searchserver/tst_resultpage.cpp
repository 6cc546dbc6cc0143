/*
 * Checks that the search server's pages, read back through the client's own parsing, give exactly
 * the values written. The Client fixture passes ResultPage bytes through LinkScanner, piece by
 * piece, into LinkClassifier, which fills tree, html and the page queue kept in temp; tests
 * compare those lists with the file and site entries that went in. Next-page tests also parse the
 * queued address with SearchRequest to confirm it asks for the same search one page on. The
 * remaining tests cover values holding markup, the discovery reply, host header checks and message
 * page escaping.
 */
#include "components/ItemList.h"
#include "searchserver/ResultPage.h"
#include "searchserver/SearchRequest.h"
#include "websearch/LinkClassifier.h"
#include "websearch/LinkScanner.h"
#include "websearch/PageQueue.h"
#include "websearch/SearchQuery.h"
#include "websearch/ServerDiscovery.h"

#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Passed to AddtoTree as the address of the page each link was read from.
const QString kPageAddress = u"http://search.test:8470/search.asp?T1=x&V=3.1&P=M&ALL=1&"_s;

// The client's side of a result page: its real scan and classification over its lists.
struct Client
{
    // Lists first, then the queue over temp, then the classifier over all of them: members are
    // built in this order, so each reference points at an object already built.
    ItemList tree, html, visited, temp;
    PageQueue queue {temp};
    LinkClassifier classifier {tree, html, visited, queue};

    // protocols is read by letter: H turns on HTTP links, F FTP links; NNTP links are always on.
    // fileType goes through MediaCatalogue::chooseFileType, and begin receives the options before
    // any link is read.
    Client(const QString &keywords, const QString &fileType, const QString &protocols)
    {
        SearchOptions options;
        options.keywords = keywords;
        options.types = MediaCatalogue::chooseFileType(fileType);
        options.httpLinks = protocols.contains(u'H');
        options.ftpLinks = protocols.contains(u'F');
        options.nntpLinks = true;
        classifier.begin(options);
    }

    // The page as it arrives in pieces of `piece` bytes.
    void read(const QByteArray &page, qsizetype piece = 1 << 20,
              const QString &label = SearchQuery::kServerLabel)
    {
        // One scanner for the whole page keeps unfinished text between pieces and is scanned after
        // each append, so a link cut across pieces must still come out once and whole. The last
        // piece is shorter when the size is not a multiple of piece; the 1 MiB default reads most
        // pages in one piece.
        LinkScanner scanner;
        for (qsizetype at = 0; at < page.size(); at += piece) {
            scanner.append(QByteArrayView(page).sliced(at, std::min(piece, page.size() - at)));
            scanner.scan(
                [&](QString link, QString text) {
                    classifier.AddtoTree(std::move(link), std::move(text), kPageAddress, label);
                },
                [] { return false; });
        }
    }

    // With withPicture each row also ends with the item's picture number, used by siteEntries.
    static QStringList rows(const ItemList &list, bool withPicture = false)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i) {
            QString row = list.text(i) + u'|' + list.tag(i);
            if (withPicture)
                row += u'|' + QString::number(list.picture(i));
            out << row;
        }
        return out;
    }
};

FileHit hit(const QString &name, const QString &address, const QString &siteAddress,
            const QString &siteTitle)
{
    FileHit h;
    h.name = name;
    h.address = address;
    h.siteAddress = siteAddress;
    h.siteTitle = siteTitle;
    return h;
}

QByteArray targetOf(const QString &address)
{
    return QUrl(address, QUrl::TolerantMode).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

} // namespace

// QtTest runs these slots in declaration order.
class tst_ResultPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileResults_data();
    void fileResults();
    void wholePageInPieces();
    void hostileValuesAddNoMarkup();
    void siteEntries_data();
    void siteEntries();
    void nextPageIsFollowed_data();
    void nextPageIsFollowed();
    void noNextPageForKeywordsNoAddressHolds();
    void discoveryReplyNamesTheHost();
    void safeHost_data();
    void safeHost();
    void messagePageEscapes();
};

// Each file result, written on a page and read by the client's own scan, gives exactly
// the stored name and address, and the site's title and address for lstHTML. Where an
// exact copy cannot reach the client, the row says what arrives instead.
void tst_ResultPage::fileResults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("siteAddress");
    QTest::addColumn<QString>("siteTitle");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("protocols");
    QTest::addColumn<QString>("shownName"); // empty: the name itself
    QTest::addColumn<QString>("tag");       // empty: the address itself
    QTest::addColumn<QString>("shownTitle"); // empty: the title itself
    QTest::addColumn<QString>("shownSite");  // empty: the site address itself

    // Shared site address for rows that test only the file side.
    const QString site = u"http://h.test/"_s;
    QTest::newRow("plain")
        << "song.mp3" << "http://h.test/music/song.mp3" << site << "Music" << "song"
        << "MP3 Files" << "H" << "" << "" << "" << "";
    QTest::newRow("file marker in the name and address")
        << "a~~~b.mp3" << "http://h.test/a~~~b.mp3" << site << "Music" << "a" << "MP3 Files"
        << "H" << "" << "" << "" << "";
    QTest::newRow("site marker in the name")
        << "a@@@b.mp3" << "http://h.test/a@@@b.mp3" << site << "Music" << "a" << "MP3 Files"
        << "H" << "" << "" << "" << "";
    QTest::newRow("ampersands, also one already written as an entity")
        << "Tom &amp; Jerry & co.mp3" << "http://h.test/Tom%20&amp;%20Jerry%20&%20co.mp3"
        << site << "Tom & Jerry's" << "jerry" << "MP3 Files" << "H" << "" << "" << "" << "";
    QTest::newRow("percent codes in the name and address stay as stored")
        << "100%20off %41.mp3" << "http://h.test/100%2520off%20%2541.mp3" << site << "Sale"
        << "off" << "MP3 Files" << "H" << "" << "" << "" << "";
    QTest::newRow("%64 in an address is no '@'")
        << "a.mp3" << "http://h.test/%64ir/a.mp3" << "http://h.test/%64ir/" << "D" << "a"
        << "MP3 Files" << "H" << "" << "" << "" << "http://h.test/dir/";
    QTest::newRow("preview words in the name")
        << "My SongPreview PREVIEWpreview.mp3" << "http://h.test/p.mp3" << site << "P" << "my"
        << "MP3 Files" << "H" << "" << "" << "" << "";
    // The title arrives with U+200B after its h, so the word href no longer appears whole; name
    // and address are unchanged.
    QTest::newRow("href and = in the name and title")
        << "href=x.mp3" << "http://h.test/href%3Dx.mp3" << site << "a href=/z.mp3> page"
        << "x" << "MP3 Files" << "H" << "" << ""
        << u"a h\u200Bref=/z.mp3> page"_s << "";
    // The name's '<' arrives as %3C and its quotes as written.
    QTest::newRow("quotes and a lone '<' in the name: the '<' as a code")
        << "say \"hi\" <3.mp3" << "http://h.test/say%20%22hi%22%20%3C3.mp3" << site << "Q"
        << "hi" << "MP3 Files" << "H" << "say \"hi\" %3C3.mp3" << "" << "" << "";
    // Only the '<' is coded; the later '>' stays as written.
    QTest::newRow("a '<' a later '>' would make a tag")
        << "a <b> c.mp3" << "http://h.test/a%20%3Cb%3E%20c.mp3" << site << "T" << "c"
        << "MP3 Files" << "H" << "a %3Cb> c.mp3" << "" << "" << "";
    QTest::newRow("an engine redirect shape in the address")
        << "x.mp3" << "http://h.test/cgi/download.cgi?f=x&url=http://e/x.mp3" << site << "R"
        << "x" << "MP3 Files" << "H" << "" << "" << "" << "";
    // The tag has the b of buycd as %62, the same address once decoded; the HrEf row below does
    // the same for B as %42, keeping the case.
    QTest::newRow("BUYCD in the address arrives as the same address")
        << "a.mp3" << "http://h.test/buycd/a.mp3" << site << "B" << "a" << "MP3 Files" << "H"
        << "" << "http://h.test/%62uycd/a.mp3" << "" << "";
    QTest::newRow("raw blanks and a tilde home folder")
        << "my song.mp3" << "ftp://ftp.h.test/~ann/my song.mp3" << "ftp://ftp.h.test/"
        << "Ann's FTP" << "song" << "*Audio Files" << "F" << "" << "" << "" << "";
    QTest::newRow("non-ASCII name, encoded address")
        << "Café del Mar.mp3" << "http://h.test/Caf%C3%A9%20del%20Mar.mp3" << site
        << "Ibiza ♪" << "café" << "MP3 Files" << "H" << "" << "" << "" << "";
    // U+017F upper-cases to S, so only an upper-cased comparison would find PREVIEW in this name;
    // it must arrive unchanged.
    QTest::newRow("a preview word only upper-casing shows")
        << u"\u017Fongpreview.mp3"_s << "http://h.test/x.mp3" << site << "P" << "x"
        << "MP3 Files" << "H" << "" << "" << "" << "";
    QTest::newRow("href in any case, overlapping preview words")
        << "HrEf SongPreviewPreviewpreview.mp3" << "http://h.test/BuYcD/y.mp3" << site << "P"
        << "y" << "MP3 Files" << "H" << "" << "http://h.test/%42uYcD/y.mp3" << "" << "";
    // In a file title the '<' arrives as U+2039, while the markers stay as written.
    QTest::newRow("end of anchor and markers in the title")
        << "a.wav" << "http://h.test/a.wav" << site << "Fans </A> ~~~ @@@ club" << "a"
        << "*ALL File Types" << "H" << "" << "" << u"Fans \u2039/A> ~~~ @@@ club"_s << "";
    QTest::newRow("https address")
        << "a.avi" << "https://h.test/v/a.avi" << "https://h.test/" << "V" << "a"
        << "*Video Files" << "H" << "" << "" << "" << "";
    QTest::newRow("empty title")
        << "a.mp3" << "http://h.test/a.mp3" << site << "" << "a" << "MP3 Files" << "H" << ""
        << "" << "" << "";
}

void tst_ResultPage::fileResults()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, siteAddress);
    QFETCH(QString, siteTitle);
    QFETCH(QString, keywords);
    QFETCH(QString, fileType);
    QFETCH(QString, protocols);
    QFETCH(QString, shownName);
    QFETCH(QString, tag);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownSite);

    // One file hit and no next link, so the queue in temp must stay empty.
    Client client(keywords, fileType, protocols);
    client.read(ResultPage::filesPage({hit(name, address, siteAddress, siteTitle)}, {}));
    QCOMPARE(Client::rows(client.tree),
             QStringList {(shownName.isEmpty() ? name : shownName) + u'|'
                          + (tag.isEmpty() ? address : tag)});
    QCOMPARE(Client::rows(client.html),
             QStringList {(shownTitle.isEmpty() ? siteTitle : shownTitle) + u'|'
                          + (shownSite.isEmpty() ? siteAddress : shownSite)});
    QCOMPARE(client.temp.count(), 0);
}

// Many results, cut into pieces of every size the network may deliver, arrive in order
// and complete.
void tst_ResultPage::wholePageInPieces()
{
    // Each name holds &amp;, a tilde and a '>', all expected back unchanged and in page order.
    QVector<FileHit> hits;
    QStringList tree;
    QStringList html;
    for (int i = 0; i < 50; ++i) {
        const QString name = u"demo %1 &amp; ~ >x .wav"_s.arg(i);
        const QString address = u"http://h.test/d/demo%20"_s + QString::number(i) + u".wav"_s;
        hits.append(hit(name, address, u"http://h.test/d/"_s, u"Demo & more"_s));
        tree << name + u'|' + address;
        html << u"Demo & more|http://h.test/d/"_s;
    }
    const QByteArray page = ResultPage::filesPage(hits, {});
    // Pieces of 1 and 7 bytes cut through tags, entities and markers; 1000 and the whole page cut
    // rarely or never. A new Client each pass starts with empty lists.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(1000), page.size()}) {
        Client client(u"demo"_s, u"*Audio Files"_s, u"H"_s);
        client.read(page, piece);
        QCOMPARE(Client::rows(client.tree), tree);
        QCOMPARE(Client::rows(client.html), html);
    }
}

// Names and titles come from crawled sites: whatever they hold, the page gets no markup
// from them, for the client's scan or for a browser.
void tst_ResultPage::hostileValuesAddNoMarkup()
{
    // The same text serves as file name, file title and site title, and the addresses hold '<',
    // '>' and quotes.
    const QString evil = u"<script>alert(1)</script><img src=x onerror=alert(2) \"x\"=\""_s;
    SiteHit site;
    site.address = u"http://s.test/"_s;
    site.title = evil;
    const QByteArray files = ResultPage::filesPage(
        {hit(evil + u".mp3"_s, u"http://h.test/<x>\"y\".mp3"_s, u"http://h.test/\"<"_s, evil)}, {});
    const QByteArray sites = ResultPage::sitesPage({site}, u"files"_s, {});
    for (const QByteArray &page : {files, sites}) {
        QVERIFY(!page.contains("<script"));
        QVERIFY(!page.contains("<img"));
        QCOMPARE(page.count("<a "), 1);
        // The page's own 13 tags (doctype to </html>, one anchor and its line break), and
        // no other "<": the values brought none.
        QCOMPARE(page.count('<'), 13);
    }
    // Read back, the file gives one row, with '<', '>' and quotes in both addresses
    // percent-encoded.
    Client client(u"alert"_s, u"MP3 Files"_s, u"H"_s);
    client.read(files);
    QCOMPARE(client.tree.count(), 1);
    QCOMPARE(client.tree.tag(0), u"http://h.test/%3Cx%3E%22y%22.mp3"_s);
    QCOMPARE(client.html.tag(0), u"http://h.test/%22%3C"_s);
}

void tst_ResultPage::siteEntries_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown"); // empty: the title itself

    QTest::newRow("plain") << "Jazz Archive" << "http://jazz.test/" << "";
    QTest::newRow("ampersands") << "Rock & Roll &amp; more" << "http://r.test/" << "";
    // Markers in a site title arrive with U+200B inside each, so neither ~~~ nor @@@ remains
    // whole.
    QTest::newRow("markers in the title")
        << "a ~~~ b @@@ c" << "http://m.test/" << u"a ~~\u200B~ b @@\u200B@ c"_s;
    // An @@@ in the address arrives in the tag as %40%40%40.
    QTest::newRow("site marker in the address")
        << "At" << "ftp://x@@@y.test/" << "";
    // With no title the address is shown as the text.
    QTest::newRow("no title: the address stands in") << "" << "http://t.test/" << "http://t.test/";
    // '<' arrives as U+2039, as in file titles.
    QTest::newRow("a lone '<'") << "a < b" << "http://lt.test/" << u"a \u2039 b"_s;
    QTest::newRow("a tag-like title") << "<b>Bold</b>" << "http://b.test/"
                                      << u"\u2039b>Bold\u2039/b>"_s;
}

void tst_ResultPage::siteEntries()
{
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, shown);
    SiteHit site;
    site.title = title;
    site.address = address;
    // Twelve files per site; only the count word differs between passes.
    site.fileCount = 12;
    // Two passes, keyword b with the count word files and no keywords with MP3 files, both expect
    // the same single row with picture 16 and nothing in html.
    for (const auto &[keywords, countWord] : {std::pair {u"b"_s, u"files"_s},
                                              std::pair {QString(), u"MP3 files"_s}}) {
        Client client(keywords, u"MP3 Files"_s, u"H"_s);
        client.read(ResultPage::sitesPage({site}, countWord, {}), 1 << 20,
                    SearchQuery::kWebLabel);
        const QString tag = QString(address).replace(u"@@@"_s, u"%40%40%40"_s);
        QCOMPARE(Client::rows(client.tree, true),
                 QStringList {(shown.isEmpty() ? title : shown) + u'|' + tag + u"|16"_s});
        QCOMPARE(client.html.count(), 0);
    }
}

// A full page ends in a "here" link the client queues, and that address asks the server
// for the next page of the same search.
void tst_ResultPage::nextPageIsFollowed_data()
{
    // target is the request the server answered; clientKeywords are what the client searched for.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("clientKeywords");

    QTest::newRow("two keywords, audio, HTTP only")
        << "/search.asp?T1=big+band&V=3.1&P=M&HTTP=1&Audio=1&" << "big band";
    QTest::newRow("FTP only, a word the follow-up rule excludes")
        << "/search.asp?T1=sort+ftp&V=3.1&P=M&FTP=1&ADV=1&MP3=1&" << "sort ftp";
    QTest::newRow("all types, a percent sign") << "/search.asp?T1=100%25&V=3.1&P=M&ALL=1&"
                                               << "100%";
    QTest::newRow("websites") << "/search.asp?T1=jazz&V=3.1&P=M&H=1" << "jazz";
    // PG=2 is page 2, so the link must ask for page 3.
    QTest::newRow("page 2 to 3") << "/search.asp?T1=x&V=3.1&P=M&WAV=1&PG=2" << "x";
}

void tst_ResultPage::nextPageIsFollowed()
{
    QFETCH(QString, target);
    QFETCH(QString, clientKeywords);
    // The link is built for page + 1 on host search.test:8470 and must exist for every row here.
    const SearchRequest request = SearchRequest::parse(target.toLatin1());
    const QString next = ResultPage::nextPageLink(request, u"search.test:8470"_s, request.page + 1);
    QVERIFY(!next.isEmpty());

    Client client(clientKeywords, u"*ALL File Types"_s, u"HF"_s);
    // A page with no hits and only the next link: the client must queue exactly that one address,
    // labelled as a server page.
    client.read(ResultPage::filesPage(QVector<FileHit> {}, next));
    QCOMPARE(client.temp.count(), 1);
    QCOMPARE(client.temp.text(0), SearchQuery::kServerLabel);

    // Parsing the queued address back must give the same search in every field, with the page one
    // higher.
    const SearchRequest again = SearchRequest::parse(targetOf(client.temp.tag(0)));
    QCOMPARE(again.kind, request.kind);
    QCOMPARE(again.keywordText, request.keywordText);
    QCOMPARE(again.types, request.types);
    QCOMPARE(again.typeCode, request.typeCode);
    QCOMPARE(again.filter, request.filter);
    QCOMPARE(again.matchFolders, request.matchFolders);
    QCOMPARE(again.page, request.page + 1);
}

void tst_ResultPage::noNextPageForKeywordsNoAddressHolds()
{
    // Three requests get no next link: page 10 asking for 11, keywords holding a '>' sent as
    // a%3Eb, and a Top 100 request with S=1 and empty keywords.
    const SearchRequest last = SearchRequest::parse("/search.asp?T1=x&ALL=1&PG=10");
    QCOMPARE(ResultPage::nextPageLink(last, u"h"_s, 11), QString());
    const SearchRequest angle = SearchRequest::parse("/search.asp?T1=a%3Eb&ALL=1");
    QCOMPARE(ResultPage::nextPageLink(angle, u"h"_s, 2), QString());
    const SearchRequest top = SearchRequest::parse("/search.asp?T1=&FT=MP3&S=1");
    QCOMPARE(ResultPage::nextPageLink(top, u"h"_s, 2), QString());
}

void tst_ResultPage::discoveryReplyNamesTheHost()
{
    // The reply, read back by the client, yields the host and port it was made with; maker.test is
    // passed as hostFromReply's second argument.
    const QString reply = QString::fromUtf8(ResultPage::discoveryReply(u"search.example.org:8470"_s));
    QCOMPARE(ServerDiscovery::hostFromReply(reply, u"maker.test"_s), u"search.example.org:8470"_s);
}

void tst_ResultPage::safeHost_data()
{
    // header is the raw Host value. Name or IPv4 with port and bracketed IPv6 with port pass
    // through; an empty header, one with markup characters or one holding a '/' gives the fallback
    // argument.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("host");

    QTest::newRow("name and port") << QByteArray("search.test:8470") << "search.test:8470";
    QTest::newRow("IPv4") << QByteArray("127.0.0.1:1") << "127.0.0.1:1";
    QTest::newRow("IPv6") << QByteArray("[::1]:8470") << "[::1]:8470";
    QTest::newRow("missing") << QByteArray() << "fallback:1";
    QTest::newRow("markup") << QByteArray("h\"><a href=x>") << "fallback:1";
    QTest::newRow("path") << QByteArray("h/x") << "fallback:1";
}

void tst_ResultPage::safeHost()
{
    QFETCH(QByteArray, header);
    QTEST(ResultPage::safeHost(header, u"fallback:1"_s), "host");
}

void tst_ResultPage::messagePageEscapes()
{
    // Both title and text are HTML-escaped: '<', '>', '&' and '"' become entities, and the raw
    // <Hi> must not remain.
    const QByteArray page = ResultPage::messagePage(u"<Hi>"_s, u"a & \"b\""_s);
    QVERIFY(page.contains("&lt;Hi&gt;"));
    QVERIFY(page.contains("a &amp; &quot;b&quot;"));
    QVERIFY(!page.contains("<Hi>"));
}

// Runs with QCoreApplication; the moc include serves the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(tst_ResultPage)
#include "tst_resultpage.moc"
