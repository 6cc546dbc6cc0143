/*
 * Drives LinkClassifier the way a search does: begin() takes the search options, then AddtoTree()
 * is called once per anchor with its link, its text, the page it came from and an engine label.
 * Each anchor is sorted into four lists. Results go to the tree as text, address and picture. Each
 * result except a site entry gets a website entry in html. Follow-up pages go to the page queue,
 * which keeps them in temp, and to visited. The tests compare all four lists with expected rows
 * and check that entries placed from outside still count as duplicates. They also check that a
 * second search on the same objects gives the same lists, and test ConvertHexCodes on its own.
 */
#include "catalogue/ResultList.h"
#include "components/ItemList.h"
#include "websearch/LinkClassifier.h"
#include "websearch/PageQueue.h"

#include <QTest>

namespace {

// Bundles the lists with the queue and the classifier that refer to them. Members are built in
// declaration order, so the four lists exist before the queue and the classifier take references
// to them.
struct Lists
{
    ItemList tree, html, visited, temp;
    // The queue keeps its pages in temp, so queued pages are read back from temp as label|address
    // rows.
    PageQueue queue {temp};
    LinkClassifier classifier {tree, html, visited, queue};

    // Renders a list as "text|tag" rows, with "|picture" appended for the tree, in the form the
    // data columns use.
    static QStringList rows(const ItemList &list, bool withPicture)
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

// Builds search options from the test columns. Each letter H, F or N in protocols switches on
// http, ftp or nntp links, and fileType is the catalogue name handed to
// MediaCatalogue::chooseFileType.
SearchOptions options(const QString &keywords, const QString &fileType, const QString &protocols)
{
    SearchOptions o;
    o.keywords = keywords;
    o.types = MediaCatalogue::chooseFileType(fileType);
    o.httpLinks = protocols.contains(u'H');
    o.ftpLinks = protocols.contains(u'F');
    o.nntpLinks = protocols.contains(u'N');
    return o;
}

// Picture number of Usenet results, turned into text for the expected tree rows.
const QString usenetPicture = QString::number(ResultList::kUsenetIndexPicture);

} // namespace

class tst_LinkClassifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void AddtoTree_data();
    void AddtoTree();
    void followUpRaisesProgress();
    void listsFilledElsewhereStillCountAsDuplicates();
    void aSecondSearchStartsAfresh();
    void ConvertHexCodes_data();
    void ConvertHexCodes();
};

void tst_LinkClassifier::AddtoTree_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("protocols"); // H http, F ftp, N nntp
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("anchors"); // link, then text
    QTest::addColumn<QStringList>("tree");    // text|tag|picture
    QTest::addColumn<QStringList>("html");    // text|tag
    QTest::addColumn<QStringList>("queue");   // label|address
    QTest::addColumn<QStringList>("visited");

    const QString page = QStringLiteral("http://engine.test/dir/list.html");
    // The website entry a file result gets when its anchor names no site.
    const QString none = QStringLiteral("None|None");
    const QStringList nothing;

    QTest::newRow("absolute mp3 link becomes a result")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://h/song.mp3", "Song"} << QStringList {"Song|http://h/song.mp3|0"}
        << QStringList {none} << nothing << nothing;
    QTest::newRow("the same link again adds nothing")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://h/song.mp3", "Song", "http://h/song.mp3", "Song again"}
        << QStringList {"Song|http://h/song.mp3|0"} << QStringList {none} << nothing << nothing;
    // The second link lies inside the first result's address, so it is dropped even though the two
    // differ.
    QTest::newRow("a link inside an earlier result's address is a duplicate")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://x/http://h/song.mp3", "A", "http://h/song.mp3", "B"}
        << QStringList {"A|http://x/http://h/song.mp3|0"} << QStringList {none} << nothing
        << nothing;
    // "/music/song.mp3" is completed with the page's scheme and host, and the host keeps its
    // letter case. "song.mp3" has neither a scheme nor a leading slash, and it is dropped.
    QTest::newRow("link starting with / takes the page's host; a bare name is dropped")
        << "song" << "MP3 Files" << "H" << "http://H.example/dir/list.html"
        << QStringList {"/music/song.mp3", "Song", "song.mp3", "Other song"}
        << QStringList {"Song|http://H.example/music/song.mp3|0"} << QStringList {none}
        << nothing << nothing;
    QTest::newRow("https page completes with https")
        << "song" << "MP3 Files" << "H" << "https://secure.test/x/y.html"
        << QStringList {"/a/song.mp3", "S1"} << QStringList {"S1|https://secure.test/a/song.mp3|0"}
        << QStringList {none} << nothing << nothing;
    QTest::newRow("https links count as http links")
        << "song" << "MP3 Files" << "H" << page << QStringList {"https://h/song.mp3", "Song"}
        << QStringList {"Song|https://h/song.mp3|0"} << QStringList {none} << nothing << nothing;
    // With only F on, both the https and the http link are dropped. The ftp result's empty text is
    // replaced by the file name taken from its address.
    QTest::newRow("http links off keeps only ftp")
        << "song" << "MP3 Files" << "F" << page
        << QStringList {"https://h/song.mp3", "S1", "http://h/song2.mp3", "S2", "ftp://f/pub/song.mp3", ""}
        << QStringList {"song.mp3|ftp://f/pub/song.mp3|0"} << QStringList {none} << nothing
        << nothing;
    // Each keyword must appear, in any letter case, in the link or the text. "big2.mp3" with the
    // text "other" lacks "band" and is dropped.
    QTest::newRow("every keyword in link or text")
        << "big band" << "MP3 Files" << "H" << page
        << QStringList {"http://h/Big_Band.mp3", "x1", "http://h/big.mp3", "The BAND",
                        "http://h/big2.mp3", "other"}
        << QStringList {"x1|http://h/Big_Band.mp3|0", "The BAND|http://h/big.mp3|0"}
        << QStringList {none, none} << nothing << nothing;
    QTest::newRow("two blanks between keywords keep nothing")
        << "big  band" << "MP3 Files" << "H" << page
        << QStringList {"http://h/big_band.mp3", "big band"} << nothing << nothing << nothing
        << nothing;
    QTest::newRow("keywords of blanks only keep nothing")
        << "  " << "MP3 Files" << "H" << page << QStringList {"http://h/a b.mp3", "a b"}
        << nothing << nothing << nothing << nothing;
    // In the redirect rows, the target address after the marker becomes the result and the
    // redirecting part is discarded. The /NO? row, whose target is ftp while only http links are
    // on, gives no result.
    QTest::newRow("redirect &url=")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://e/r?a=1&url=http://h/song.mp3", "Song"}
        << QStringList {"Song|http://h/song.mp3|0"} << QStringList {none} << nothing << nothing;
    QTest::newRow("redirect download.cgi?")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://e/download.cgi?http://h/song.mp3", "Song"}
        << QStringList {"Song|http://h/song.mp3|0"} << QStringList {none} << nothing << nothing;
    QTest::newRow("redirect /NO?")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://e/NO?ftp://h/song.mp3", "Song"} << nothing << nothing << nothing
        << nothing;
    // "%3a" in the target is decoded, and the text is replaced by the file name "song.mp3".
    QTest::newRow("redirect &qs= takes the name from the address")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://e/x?a=1&qs=http%3a//h/dir/song.mp3&z=2", "whatever"}
        << QStringList {"song.mp3|http://h/dir/song.mp3|0"} << QStringList {none} << nothing
        << nothing;
    // Hex codes are decoded in the link and the text alike; "%2520" becomes "%20" and is not
    // decoded a second time.
    QTest::newRow("%-codes decoded, letters kept, %2520 decoded once")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://h/My%20Song%2fA%2FB%2520.mp3", "My%20Song"}
        << QStringList {"My Song|http://h/My Song/A/B%20.mp3|0"} << QStringList {none} << nothing
        << nothing;
    QTest::newRow("%64 becomes @")
        << "song" << "MP3 Files" << "F" << page
        << QStringList {"ftp://user%64host/song.mp3", "song"}
        << QStringList {"song|ftp://user@host/song.mp3|0"} << QStringList {none} << nothing
        << nothing;
    // The link ends at the first double quote. The text loses its tags, and "&AMP;" becomes "&".
    QTest::newRow("quote cuts the link; tags and &amp; leave the text")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://h/song.mp3\" target=x", "<b>Song</b> &AMP; Co"}
        << QStringList {"Song & Co|http://h/song.mp3|0"} << QStringList {none} << nothing
        << nothing;
    // A text that holds "PREVIEW" after upper-casing is replaced by "Preview".
    QTest::newRow("preview texts")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://h/song.mp3", "songpreview now"}
        << QStringList {"Preview|http://h/song.mp3|0"} << QStringList {none} << nothing << nothing;
    // The long s upper-cases to S: the test upper-cases the text, it does not fold case.
    QTest::newRow("preview found in an upper-cased non-ASCII text")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://h/song.mp3", u"\u017FONGPREVIEW"_qs}
        << QStringList {"Preview|http://h/song.mp3|0"} << QStringList {none} << nothing << nothing;
    QTest::newRow("BUYCD and ftp://:@: are dropped")
        << "song" << "MP3 Files" << "HF" << page
        << QStringList {"http://h/buycd/song.mp3", "a", "ftp://:@:21/song.mp3", "b"} << nothing
        << nothing << nothing << nothing;
    QTest::newRow("archive never a result, even for all types")
        << "song" << "*ALL File Types" << "H" << page << QStringList {"http://h/song.zip", "Song"}
        << nothing << nothing << nothing << nothing;
    // "*Audio Files" keeps the RA link and drops the AVI one; the picture column carries the
    // number the classifier chose for that type.
    QTest::newRow("type filter: RA is audio and video, AVI only video")
        << "song" << "*Audio Files" << "H" << page
        << QStringList {"http://h/song.ra", "RA", "http://h/song.avi", "AVI"}
        << QStringList {"RA|http://h/song.ra|6"} << QStringList {none} << nothing << nothing;
    // The extension is matched upper-cased, but the address keeps "song.MP3". After "?x=1" the
    // link no longer ends in a media extension, so it is dropped.
    QTest::newRow("lower-case extension is classified upper-cased; ?x=1 is none")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://h/song.MP3", "A1", "http://h/song.mp3?x=1", "B1"}
        << QStringList {"A1|http://h/song.MP3|0"} << QStringList {none} << nothing << nothing;
    // "~~~" splits both the link and the text. The part before it is the file result; the part
    // after it gives the website entry's address and title. The file text "song.mp3" is kept as
    // given.
    QTest::newRow("site named with ~~~")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"http://h/song.mp3~~~http://site.test/", "song.mp3~~~Site Title"}
        << QStringList {"song.mp3|http://h/song.mp3|0"}
        << QStringList {"Site Title|http://site.test/"} << nothing << nothing;
    // The second posting is dropped because its text equals the first one's. Both postings pass
    // the keyword check even though neither link nor text holds "song".
    QTest::newRow("usenet links with NNTP Links on")
        << "song" << "MP3 Files" << "HN" << page
        << QStringList {"nntp://abc!def/alt.binaries.x/1", "Posting",
                        "nntp://abc!ghi/alt.binaries.x/2", "Posting"}
        << QStringList {"Posting|nntp://abc!def/alt.binaries.x/1|" + usenetPicture}
        << QStringList {none} << nothing << nothing;
    QTest::newRow("usenet links with NNTP Links off")
        << "song" << "MP3 Files" << "H" << page
        << QStringList {"nntp://abc!def/alt.binaries.x/1", "Posting"} << nothing << nothing
        << nothing << nothing;
    // A page link that holds the keyword and a ? or & is queued under the engine label and added
    // to visited, and its repeat is dropped. "search?q=song&page=3" is completed from the page's
    // host just like a link starting with a slash.
    QTest::newRow("next page is queued once")
        << "song" << "MP3 Files" << "H" << "http://e.test/search?q=song"
        << QStringList {"/search?q=song&page=2", "Next", "/search?q=song&page=2", "2",
                        "search?q=song&page=3", "3"}
        << nothing << nothing
        << QStringList {"Engine|http://e.test/search?q=song&page=2",
                        "Engine|http://e.test/search?q=song&page=3"}
        << QStringList {"http://e.test/search?q=song&page=2", "http://e.test/search?q=song&page=3"};
    QTest::newRow("https next page")
        << "song" << "MP3 Files" << "H" << "https://e.test/search?q=song"
        << QStringList {"/search?q=song&page=2", "Next"} << nothing << nothing
        << QStringList {"Engine|https://e.test/search?q=song&page=2"}
        << QStringList {"https://e.test/search?q=song&page=2"};
    // A page link is not queued when the search has two keywords.
    QTest::newRow("next page with two keywords is not queued")
        << "big band" << "MP3 Files" << "H" << "http://e.test/search?q=big+band"
        << QStringList {"/search?q=big+band&page=2", "Next"} << nothing << nothing << nothing
        << nothing;
    // None of these is queued: the links with "sort" or "target", "/song.html" with no ? or &, and
    // the address of the page itself.
    QTest::newRow("excluded words, missing ? or &, the page itself")
        << "song" << "MP3 Files" << "H" << "http://e.test/s?q=song&p=1"
        << QStringList {"/s?q=song&sort=1", "a", "/s?q=song&target=x", "b", "/song.html", "c",
                        "/s?q=song&p=1", "d"}
        << nothing << nothing << nothing << nothing;
    // The second address lies inside the first, already visited one, so it is not queued again.
    QTest::newRow("a page inside a visited address is not queued again")
        << "song" << "MP3 Files" << "H" << "http://e.test/s"
        << QStringList {"http://e.test/s?q=song&p=2&x=1", "a", "http://e.test/s?q=song&p=2", "b"}
        << nothing << nothing << QStringList {"Engine|http://e.test/s?q=song&p=2&x=1"}
        << QStringList {"http://e.test/s?q=song&p=2&x=1"};
    // A link whose text is "here" is queued and added to visited untouched. It is not completed
    // with a host, and it is queued even when it points at an mp3 file.
    QTest::newRow("here is never a result; its address is taken as it is")
        << "song" << "MP3 Files" << "H" << "http://e.test/list"
        << QStringList {"more.cgi?song&2", "here", "http://h/song.mp3", "here"} << nothing << nothing
        << QStringList {"Engine|more.cgi?song&2", "Engine|http://h/song.mp3"}
        << QStringList {"more.cgi?song&2", "http://h/song.mp3"};
    // "@@@" marks a site entry. The link before it, ending in "/", becomes the address, and the
    // text before it becomes the title. The second entry repeats the title "Site One" and is
    // dropped. Site rows carry kSitePicture and add no website entry.
    QTest::newRow("site entries with @@@")
        << "" << "MP3 Files" << "H" << "http://server.test/search.asp"
        << QStringList {"http://site.test/@@@1", "Site One@@@120 files", "http://other.test/@@@2",
                        "Site One@@@99 files", "http://third.test/@@@3", "Third@@@1"}
        << QStringList {"Site One|http://site.test/|16", "Third|http://third.test/|16"} << nothing
        << nothing << nothing;
    // The texts of earlier results count for Usenet and site entries too.
    QTest::newRow("a usenet posting named like an earlier file result")
        << "song" << "MP3 Files" << "HN" << page
        << QStringList {"http://h/song.mp3", "Posting", "nntp://abc!def/alt.binaries.x/1",
                        "Posting", "nntp://abc!def/alt.binaries.x/2", "Other"}
        << QStringList {"Posting|http://h/song.mp3|0",
                        "Other|nntp://abc!def/alt.binaries.x/2|" + usenetPicture}
        << QStringList {none, none} << nothing << nothing;
    // "Third" lacks the keyword "live" yet is kept. "Site One" is dropped because the first
    // result's text holds that title.
    QTest::newRow("a site whose title an earlier result's text holds")
        << "live" << "MP3 Files" << "H" << "http://server.test/search.asp"
        << QStringList {"http://h/a.mp3", "Site One live", "http://site.test/@@@1",
                        "Site One@@@120 files", "http://third.test/@@@3", "Third@@@1"}
        << QStringList {"Site One live|http://h/a.mp3|0", "Third|http://third.test/|16"}
        << QStringList {none} << nothing << nothing;
}

// Feeds the anchors to the classifier in pairs; an unpaired last item would be skipped.
void tst_LinkClassifier::AddtoTree()
{
    QFETCH(QString, keywords);
    QFETCH(QString, fileType);
    QFETCH(QString, protocols);
    QFETCH(QString, page);
    QFETCH(QStringList, anchors);
    Lists lists;
    lists.classifier.begin(options(keywords, fileType, protocols));
    for (int i = 0; i + 1 < anchors.size(); i += 2)
        lists.classifier.AddtoTree(anchors[i], anchors[i + 1], page, QStringLiteral("Engine"));
    QTEST(Lists::rows(lists.tree, true), "tree");
    QTEST(Lists::rows(lists.html, false), "html");
    QTEST(Lists::rows(lists.temp, false), "queue");
    QStringList visited;
    for (int i = 0; i < lists.visited.count(); ++i)
        visited << lists.visited.text(i);
    QTEST(visited, "visited");
    // Site entries have no website entry; every other result has one at its position.
    int sites = 0;
    for (int i = 0; i < lists.tree.count(); ++i)
        sites += lists.tree.picture(i) == LinkClassifier::kSitePicture ? 1 : 0;
    QCOMPARE(lists.html.count(), lists.tree.count() - sites);
}

// Queuing a follow-up page while one page already waits must leave progress at value 1 of a
// maximum of 3, whatever was set beforehand.
void tst_LinkClassifier::followUpRaisesProgress()
{
    Lists lists;
    lists.classifier.begin(options(u"song"_qs, u"MP3 Files"_qs, u"H"_qs));
    lists.queue.append(u"Engine"_qs, u"http://e.test/first"_qs);
    lists.classifier.progress() = {2, 0};
    lists.classifier.AddtoTree(u"/s?q=song&p=2"_qs, u"2"_qs, u"http://e.test/s"_qs, u"Engine"_qs);
    QCOMPARE(lists.classifier.progress().value, 1);
    QCOMPARE(lists.classifier.progress().maximum, 3); // queue of two, plus one
    // A candidate without the keywords is remembered but not queued.
    lists.classifier.AddtoTree(u"here.cgi?a&b"_qs, u"here"_qs, u"http://e.test/s"_qs, u"E"_qs);
    // temp holds the page appended directly plus p=2, while visited holds p=2 plus the "here"
    // link.
    QCOMPARE(lists.temp.count(), 2);
    QCOMPARE(lists.visited.count(), 2);
}

// A result inserted straight into the lists after begin(), without AddtoTree, must still make the
// same address a duplicate.
void tst_LinkClassifier::listsFilledElsewhereStillCountAsDuplicates()
{
    Lists lists;
    lists.classifier.begin(options(u"song"_qs, u"MP3 Files"_qs, u"H"_qs));
    lists.tree.insertItem(-1, u"x"_qs, u"http://h/dir/song.mp3"_qs);
    lists.html.insertItem(-1, u"None"_qs, u"None"_qs);
    lists.classifier.AddtoTree(u"http://h/dir/song.mp3"_qs, u"Song"_qs, u"http://e/"_qs, u"E"_qs);
    QCOMPARE(lists.tree.count(), 1);
}

void tst_LinkClassifier::aSecondSearchStartsAfresh()
{
    // The classifier and the lists live across searches and keep their memory: nothing of
    // the first search may count in the second. Enough anchors for the indexes to grow a
    // few times.
    QStringList anchors;
    // 400 file anchors spread over 7 hosts. Every fourth one adds a page link, giving 100 queued
    // pages, and every fiftieth adds a posting and a site, 8 of each. Page links p=0, p=4, …
    // arrive in rising order, so a shorter one such as p=4 never lies inside an address visited
    // before it.
    for (int i = 0; i < 400; ++i) {
        anchors << u"http://h%1.test/d/song_%2.mp3"_qs.arg(i % 7).arg(i) << u"Song %1"_qs.arg(i);
        if (i % 4 == 0)
            anchors << u"/s?q=song&p=%1"_qs.arg(i) << u"next"_qs;
        if (i % 50 == 0) {
            anchors << u"nntp://abc!d%1/alt.binaries.x/1"_qs.arg(i) << u"Posting %1"_qs.arg(i);
            anchors << u"http://site%1.test/@@@1"_qs.arg(i) << u"Site %1@@@2 files"_qs.arg(i);
        }
    }
    Lists lists;
    QStringList first[4];
    // Each round empties the lists as a new search does. temp is emptied only through
    // queue.clear(), and both rounds expect 100 queued rows.
    for (int search = 0; search < 2; ++search) {
        // As a new search empties them.
        lists.queue.clear();
        lists.tree.clearKeepingMemory();
        lists.visited.clearKeepingMemory();
        lists.html.clearKeepingMemory();
        lists.classifier.begin(options(u"song"_qs, u"MP3 Files"_qs, u"HN"_qs));
        for (int i = 0; i + 1 < anchors.size(); i += 2)
            lists.classifier.AddtoTree(anchors[i], anchors[i + 1], u"http://e.test/s"_qs, u"E"_qs);
        const QStringList found[4] = {Lists::rows(lists.tree, true), Lists::rows(lists.html, false),
            Lists::rows(lists.temp, false), Lists::rows(lists.visited, false)};
        // 400 files plus 8 postings and 8 sites. Posting and site texts hold no keyword, yet they
        // are kept.
        QCOMPARE(found[0].size(), 400 + 8 + 8); // files, postings, sites
        QCOMPARE(found[2].size(), 100);
        if (search == 0) {
            std::copy(std::begin(found), std::end(found), std::begin(first));
            continue;
        }
        // The second round must produce exactly the first round's rows in all four lists.
        for (int list = 0; list < 4; ++list)
            QCOMPARE(found[list], first[list]);
    }
}

// Decoding covers only a fixed table of codes and runs in one pass. "%41" stays even though it is
// a valid code, a decoded "%" starts no new code, and a "%" with fewer than two characters after
// it stays as it is.
void tst_LinkClassifier::ConvertHexCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("no percent") << "Plain Text" << "Plain Text";
    QTest::newRow("space, letters kept") << "My%20Song%20ABC" << "My Song ABC";
    QTest::newRow("upper and lower hex") << "a%2Fb%2fc" << "a/b/c";
    QTest::newRow("every code of the table")
        << "%25%2C%20%28%5F%21%29%3A%3D%5E%2F%3F%7E%2E%5B%2D%5C%5D"
        << "%, (_!):=^/?~.[-\\]";
    QTest::newRow("decoded % is not read again") << "%2520" << "%20";
    QTest::newRow("codes outside the table stay") << "%41%e9%zz" << "%41%e9%zz";
    QTest::newRow("percent at the end") << "a%" << "a%";
    QTest::newRow("percent and one digit at the end") << "a%2" << "a%2";
}

void tst_LinkClassifier::ConvertHexCodes()
{
    QFETCH(QString, text);
    QTEST(LinkClassifier::ConvertHexCodes(text), "decoded");
}

QTEST_GUILESS_MAIN(tst_LinkClassifier)
#include "tst_linkclassifier.moc"
