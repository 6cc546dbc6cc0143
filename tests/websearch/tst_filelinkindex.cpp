/*
 * Checks that FileLinkIndex answers anyContains(link) exactly as a plain, case-sensitive substring
 * search over every stored address would. The index is built with a callback that tests one stored
 * address, picked by id, for the needle, and addresses are entered with add(). The lambdas read
 * stored.at(id), so the tests rely on ids being the 0-based order of the add() calls. One test
 * uses fixed rows; the other compares thousands of random queries with a brute-force scan, over
 * two rounds separated by clear().
 */
#include "websearch/FileLinkIndex.h"

#include <QRandomGenerator>
#include <QTest>

class tst_FileLinkIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void agreesWithAScanOnRandomAddresses();
};

// Each row gives the stored addresses, the queried link, and whether some stored address holds
// that link. Every true row is a substring case, such as "clip.mov" inside "clip.movie.avi" or
// "song.mp" inside "song.mp3".
void tst_FileLinkIndex::answers_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("contained");
    const QStringList stored {"http://a.test/music/song.mp3",
                              "http://redirect.test/go?u=http://b.test/x/track.MP3&z=1",
                              "ftp://c.test/pub/clip.movie.avi", "nntp://id/alt.binaries/1"};
    QTest::newRow("equal") << stored << "http://a.test/music/song.mp3" << true;
    QTest::newRow("inside a redirect") << stored << "http://b.test/x/track.MP3" << true;
    QTest::newRow("at an inner extension") << stored << "ftp://c.test/pub/clip.movie" << true;
    QTest::newRow("at the shorter of two extensions") << stored << "ftp://c.test/pub/clip.mov"
                                                      << true;
    QTest::newRow("same stem, another extension") << stored << "http://a.test/music/song.wav"
                                                  << false;
    QTest::newRow("shorter extension of a stored one") << stored << "http://a.test/music/song.mp"
                                                       << true;
    QTest::newRow("same name elsewhere") << stored << "http://z.test/music/song.mp3" << false;
    QTest::newRow("letter case counts") << stored << "http://a.test/music/SONG.mp3" << false;
    // "alt.binaries" has no scheme and no extension, yet it is still found inside the nntp
    // address.
    QTest::newRow("no file link: scanned") << stored << "alt.binaries" << true;
    QTest::newRow("no file link, absent") << stored << "nowhere" << false;
    // With no add() at all, the answer is false.
    QTest::newRow("nothing stored") << QStringList {} << "http://a.test/song.mp3" << false;
}

void tst_FileLinkIndex::answers()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, link);
    // The callback captures the fetched list by reference, so that list must outlive every
    // anyContains() call.
    FileLinkIndex index([&](int id, QStringView needle) { return stored.at(id).contains(needle); });
    for (const QString &address : stored)
        index.add(address);
    QTEST(index.anyContains(link), "contained");
}

void tst_FileLinkIndex::agreesWithAScanOnRandomAddresses()
{
    // Links as the classifier has them (a scheme, a "/", a media extension at the end),
    // drawn from a small pool and stored inside longer addresses, so that containment is
    // common and near misses are too.
    QRandomGenerator random(77);
    const QStringList schemes {"http://", "ftp://", "HTTP://"};
    // "a/x.mp3/y" puts a media extension inside the link, and "b/" followed by an extension gives
    // a bare name after the slash.
    const QStringList middles {"a/x", "a/x/y", "b/y.s", "a/xy", "b/", "a/x.mp3/y"};
    const QStringList extensions {".mp3", ".Mov", ".movie", ".MIDI", ".ra"};
    const auto pick = [&random](const QStringList &list) { return list[random.bounded(list.size())]; };
    const auto link = [&] { return pick(schemes) + pick(middles) + pick(extensions); };
    // The two empty strings make bare links, equal to the whole stored address, more frequent.
    const QStringList around {"", "", "http://r/go?u=", "x", ".mp3", "/z.ra", "&k=1"};
    // The second round follows a clear(), as the next search does: the index keeps its
    // memory, and nothing of the first round may be found in it.
    QStringList stored;
    FileLinkIndex index([&](int id, QStringView needle) { return stored.at(id).contains(needle); });
    // The second round is smaller than the first, so any id left over from the first round would
    // point past the end of stored.
    for (const int count : {300, 150}) {
        index.clear();
        stored.clear();
        for (int i = 0; i < count; ++i) {
            stored << pick(around) + link() + pick(around);
            index.add(stored.last());
        }
        int found = 0;
        for (int i = 0; i < 3000; ++i) {
            const QString needle = link();
            // The expected answer comes from a brute-force search over every stored address.
            const bool expected = std::any_of(stored.cbegin(), stored.cend(),
                                              [&](const QString &t) { return t.contains(needle); });
            QCOMPARE(index.anyContains(needle), expected);
            found += expected ? 1 : 0;
        }
        // Guards the random mix itself: of the 3000 queries, more than 300 must hit and more than
        // 50 must miss, so both outcomes get tested.
        QVERIFY2(found > 300 && found < 2950, qPrintable(QString::number(found)));
    }
}

QTEST_GUILESS_MAIN(tst_FileLinkIndex)
#include "tst_filelinkindex.moc"
