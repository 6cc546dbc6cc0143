/*
 * Tests a filter that reads a newsgroup LIST reply arriving in pieces and picks out group names.
 * feed takes the next piece and returns the names on the lines that piece completes, keeping only
 * those that accepts() allows for the filter's listing kind. An empty piece marks the end of the
 * transfer, and clear() forgets a half-received line. accepts() applies case-insensitive substring
 * rules to the name, so a group can belong to one listing and not the other.
 */
#include "usenet/GroupLineFilter.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Listing = GroupLineFilter::Listing;
// Registration lets Listing be used as a QTest column type.
Q_DECLARE_METATYPE(GroupLineFilter::Listing)

namespace {

// Feeds every piece, then an empty one to signal the end, and gathers the names returned along the
// way, in order.
QStringList feedAll(GroupLineFilter &filter, const QList<QByteArray> &pieces)
{
    QStringList groups;
    for (const QByteArray &piece : pieces)
        groups += filter.feed(piece);
    groups += filter.feed({}); // the transfer ended
    return groups;
}

// A LIST answer as a server sends it.
const QByteArray kListing = "215 Newsgroups in form \"group high low flags\".\r\n"
                            "alt.binaries.sounds.mp3 0000012 0000001 y\r\n"
                            "alt.binaries.pictures.misc 0000040 0000001 y\r\n"
                            "rec.music.misc 0000100 0000001 y\r\n"
                            "alt.binaries.multimedia 0000005 0000001 m\r\n"
                            "fido.binaries.sounds 0000009 0000001 y\r\n"
                            "alt.binaries.boneless 0000300 0000001 y\r\n"
                            "alt.sounds.mpeg 0000001 0000001 y\r\n"
                            ".\r\n";

} // namespace

class tst_GroupLineFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepts_data();
    void accepts();
    void listing_data();
    void listing();
    void everySplitGivesEachGroupOnce();
    void bigListingWithLongLines();
    void clearStartsANewListing();
};

// Complete needs .bina with its dot and refuses names that also hold .picture, .imag or fido.
// Beginner takes names with words such as .sounds, .multimedia, .mpeg or .mp3, and .picture does
// not stop it, but fido does. Letter case never matters.
void tst_GroupLineFilter::accepts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("beginner");

    QTest::newRow(".BINA and .SOUNDS: both") << "alt.binaries.sounds.mp3" << true << true;
    QTest::newRow(".BINA and .PICTURE: neither") << "alt.binaries.pictures.misc" << false << false;
    QTest::newRow(".PICTURE with a beginner word: beginner only")
        << "alt.binaries.pictures.sounds" << false << true;
    QTest::newRow(".BINA and .IMAG: not complete") << "alt.binaries.images" << false << false;
    QTest::newRow(".BINA without beginner words: complete only")
        << "alt.binaries.boneless" << true << false;
    QTest::newRow("FIDO: neither") << "fido.binaries.sounds.mp3" << false << false;
    // fido shuts a name out even in lower case and inside another word.
    QTest::newRow("fido in lower case inside a word")
        << "alt.binaries.sounds.afidox" << false << false;
    QTest::newRow(".BINARIES.MULTIMEDIA") << "alt.binaries.multimedia" << true << true;
    QTest::newRow(".MPEG") << "alt.binaries.mpeg.videos" << true << true;
    QTest::newRow(".MP3 without .BINA: beginner only") << "alt.music.mp3" << false << true;
    QTest::newRow("case is ignored") << "ALT.Binaries.Sounds.MP3" << true << true;
    QTest::newRow(".bina is enough") << "x.binary" << true << false;
    QTest::newRow("BINA without its dot") << "alt.xbinaries" << false << false;
    QTest::newRow("not binary at all") << "rec.music.misc" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void tst_GroupLineFilter::accepts()
{
    QFETCH(QString, name);
    QTEST(GroupLineFilter::accepts(name, Listing::Complete), "complete");
    QTEST(GroupLineFilter::accepts(name, Listing::Beginner), "beginner");
}

void tst_GroupLineFilter::listing_data()
{
    QTest::addColumn<Listing>("listing");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("groups");

    // Of kListing's seven groups, Complete keeps the three binaries groups that are neither
    // pictures nor fido, and Beginner swaps alt.binaries.boneless for alt.sounds.mpeg; the 215
    // status line and the closing dot give no group.
    QTest::newRow("complete listing") << Listing::Complete << QList<QByteArray> { kListing }
                                      << QStringList { "alt.binaries.sounds.mp3",
                                             "alt.binaries.multimedia", "alt.binaries.boneless" };
    QTest::newRow("beginner listing")
        << Listing::Beginner << QList<QByteArray> { kListing }
        << QStringList { "alt.binaries.sounds.mp3", "alt.binaries.multimedia", "alt.sounds.mpeg" };
    // The first line must not be thrown away unread: when no status line comes, it is a group like
    // any other.
    QTest::newRow("a client that drops the reply line loses no group")
        << Listing::Complete
        << QList<QByteArray> { "alt.binaries.a 1 1 y\r\nalt.binaries.b 1 1 y\r\n" }
        << QStringList { "alt.binaries.a", "alt.binaries.b" };
    // A group line needs a space after the name; a bare name gives nothing, just as the closing
    // dot does.
    QTest::newRow("a line without a space gives no group")
        << Listing::Complete << QList<QByteArray> { "215 x\r\nalt.binaries.a\r\n.\r\n" }
        << QStringList {};
    QTest::newRow("a tab is no space")
        << Listing::Complete << QList<QByteArray> { "215\r\nalt.binaries.a\t1\t1\r\n" }
        << QStringList {};
    QTest::newRow("the name ends at the first space")
        << Listing::Complete << QList<QByteArray> { "215\r\nalt.binaries.a .picture\r\n" }
        << QStringList { "alt.binaries.a" };
    // A line that still has no line end when the empty end piece arrives is discarded, not
    // reported as a group.
    QTest::newRow("a line cut off by a hang-up is not taken")
        << Listing::Complete
        << QList<QByteArray> { "215 list\r\nalt.binaries.a 1 1 y\r\nalt.binaries.sou" }
        << QStringList { "alt.binaries.a" };
    QTest::newRow("empty answer") << Listing::Complete << QList<QByteArray> {} << QStringList {};
}

void tst_GroupLineFilter::listing()
{
    QFETCH(Listing, listing);
    QFETCH(QList<QByteArray>, pieces);
    GroupLineFilter filter(listing);
    QCOMPARE(filter.listing(), listing);
    QTEST(feedAll(filter, pieces), "groups");
}

// Every cut from 0 to the full length, empty pieces included, and then one byte per piece, must
// give the same three names in order, so a line split anywhere is joined before it is judged.
void tst_GroupLineFilter::everySplitGivesEachGroupOnce()
{
    GroupLineFilter whole(Listing::Beginner);
    const QStringList expected = feedAll(whole, { kListing });
    QCOMPARE(expected.size(), 3);
    for (qsizetype at = 0; at <= kListing.size(); ++at) {
        GroupLineFilter filter(Listing::Beginner);
        QCOMPARE(feedAll(filter, { kListing.left(at), kListing.mid(at) }), expected);
    }
    QList<QByteArray> bytes;
    for (const char c : kListing)
        bytes << QByteArray(1, c);
    GroupLineFilter byteByByte(Listing::Beginner);
    QCOMPARE(feedAll(byteByByte, bytes), expected);
}

void tst_GroupLineFilter::bigListingWithLongLines()
{
    // 200,000 groups, every fifth binary, in pieces of the size a socket delivers, with a
    // few names of 100,000 characters among them.
    QByteArray answer = "215 list follows\r\n";
    // Every fifth name is binary, 40,000 in all; the 100,000-character names fall on i = 0,
    // 50,000, 100,000 and 150,000, all multiples of five, so each of them must come through.
    QStringList expected;
    for (int i = 0; i < 200'000; ++i) {
        QByteArray name = (i % 5 == 0 ? "alt.binaries.g" : "comp.misc.g") + QByteArray::number(i);
        if (i % 50'000 == 0)
            name += QByteArray(100'000, 'x');
        answer += name + " 0000000100 0000000001 y\r\n";
        if (i % 5 == 0)
            expected << QString::fromLatin1(name);
    }
    answer += ".\r\n";

    GroupLineFilter filter(Listing::Complete);
    QStringList groups;
    // The last piece is shortened to what remains of the answer.
    for (qsizetype at = 0; at < answer.size(); at += 1400)
        groups += filter.feed(
            QByteArrayView(answer).sliced(at, qMin<qsizetype>(1400, answer.size() - at)));
    groups += filter.feed({});
    QCOMPARE(groups.size(), expected.size());
    QCOMPARE(groups, expected);
    // The first group is alt.binaries.g0, 15 characters, plus its 100,000 added letters.
    QCOMPARE(groups.first().size(), 15 + 100'000);
}

// clear() must drop the pending 'alt.bin' so that the second answer is read on its own.
void tst_GroupLineFilter::clearStartsANewListing()
{
    GroupLineFilter filter(Listing::Complete);
    QCOMPARE(filter.feed("215 list\r\nalt.binaries.a 1 1 y\r\nalt.bin"),
        QStringList { "alt.binaries.a" });
    filter.clear();
    QCOMPARE(feedAll(filter, { "215 again\r\nalt.binaries.b 1 1 y\r\n" }),
        QStringList { "alt.binaries.b" });
}

// No application object is needed.
QTEST_APPLESS_MAIN(tst_GroupLineFilter)
#include "tst_grouplinefilter.moc"
