/*
 * Checks FindText. search looks for a text in list rows without regard to case, reading each row
 * through a callback. It returns the matching rows, whether any matched, where the next search
 * starts and whether a not-found message is due. A row may begin with a \x03 mark and a digit, and
 * these are not searched. rowMatches tests a single row, and dialogStaysOpen says whether the find
 * dialog stays up after a search.
 */
#include "catalogue/FindText.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Rows 0, 3 and 4 hold yesterday in some case; rows 1 and 4 begin with a mark.
const QStringList kRows {
    u"Beatles - Yesterday.mp3"_s,
    u"\x03" u"3Good Day Sunshine.wav"_s, // green mark
    u"readme.txt"_s,
    u"YESTERDAY live.mid"_s,
    u"\x03" u"2yesterday (bad link).mp3"_s,
};

// Passes the row count and a lambda that returns row text by index, which is the form search asks
// for.
FindText::Outcome run(const QStringList &rows, const QString &text, bool findAll, int start)
{
    return FindText::search(text, findAll, start, int(rows.size()),
                            [&rows](int row) { return rows.at(row); });
}

} // namespace

class tst_FindText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data();
    void search();
    void repeatedNextWalksThroughTheMatches();
    void longFindText();
    void rowMatches_data();
    void rowMatches();
    void dialogStaysOpen_data();
    void dialogStaysOpen();
};

void tst_FindText::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("findAll");
    QTest::addColumn<int>("nextStart");
    QTest::addColumn<std::vector<int>>("matches");
    QTest::addColumn<int>("newStart");
    QTest::addColumn<bool>("message");

    QTest::newRow("lower case finds capitals, first match only")
        << u"yesterday"_s << false << 0 << std::vector<int> {0} << 1 << false;
    // A one-at-a-time search returns the first match at or after the start, and gives the row
    // after that match as the next start. For example, from start 1 it finds row 3 and returns
    // next start 4.
    QTest::newRow("next start skips earlier rows")
        << u"yesterday"_s << false << 1 << std::vector<int> {3} << 4 << false;
    QTest::newRow("next start on the match itself")
        << u"yesterday"_s << false << 4 << std::vector<int> {4} << 5 << false;
    QTest::newRow("past the last match: message, start over")
        << u"yesterday"_s << false << 5 << std::vector<int> {} << 0 << true;
    // Find all ignores the given start of 3 and scans from row 0.
    QTest::newRow("find all selects every match from row 0")
        << u"YESTERDAY"_s << true << 3 << std::vector<int> {0, 3, 4} << 5 << false;
    QTest::newRow("find all without a match: message, start over")
        << u"polka"_s << true << 2 << std::vector<int> {} << 0 << true;
    // Empty text does nothing: there is no match and no message, and the caller's start comes back
    // unchanged.
    QTest::newRow("empty text: nothing, no message, start kept")
        << QString() << false << 3 << std::vector<int> {} << 3 << false;
    QTest::newRow("empty text with find all: start kept too")
        << QString() << true << 3 << std::vector<int> {} << 3 << false;
    // Row 4 would match if its mark digit were searched; the digit is not searched, so nothing is
    // found.
    QTest::newRow("colour mark digit is not text")
        << u"2yesterday"_s << true << 0 << std::vector<int> {} << 0 << true;
    QTest::newRow("text right after a mark is found")
        << u"good day"_s << false << 0 << std::vector<int> {1} << 2 << false;
    // A start of 40, past a five-row list, finds nothing and resets to 0; the next row shows that
    // a negative start acts as 0.
    QTest::newRow("start beyond a list that shrank: not found")
        << u"readme"_s << false << 40 << std::vector<int> {} << 0 << true;
    QTest::newRow("negative start counts as row 0")
        << u"beatles"_s << false << -7 << std::vector<int> {0} << 1 << false;
}

void tst_FindText::search()
{
    QFETCH(QString, text);
    QFETCH(bool, findAll);
    QFETCH(int, nextStart);
    const FindText::Outcome out = run(kRows, text, findAll, nextStart);
    QTEST(out.matches, "matches");
    QTEST(out.nextStart, "newStart");
    QTEST(out.notFoundMessage, "message");
    // found must agree with whether any row matched.
    QCOMPARE(out.found, !out.matches.empty());
}

void tst_FindText::repeatedNextWalksThroughTheMatches()
{
    // F3 after F3: each match in turn, then the message, then the first match again.
    int start = 0;
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
        const FindText::Outcome out = run(kRows, u"Yesterday"_s, false, start);
        seen.append(out.found ? out.matches.front() : -1);
        // Each search starts where the previous one said, so the matches come in row order and the
        // reset to 0 brings the wrap.
        start = out.nextStart;
    }
    QCOMPARE(seen, (QList<int> {0, 3, 4, -1, 0}));

    const FindText::Outcome empty = run({}, u"x"_s, false, 0);
    QVERIFY(!empty.found);
    QVERIFY(empty.notFoundMessage);
}

void tst_FindText::longFindText()
{
    // Row 0 has the a's as capitals but no B, row 1 holds the needle lower-cased inside other
    // text, and row 2 is the needle itself, so find all matches rows 1 and 2.
    const QString needle = QString(10000, u'a') + u"B"_s;
    const QStringList rows {QString(20000, u'A'), u"x"_s + needle.toLower() + u"y"_s, needle};
    const FindText::Outcome out = run(rows, needle, true, 0);
    QCOMPARE(out.matches, (std::vector<int> {1, 2}));
    // A needle longer than the only row cannot match.
    QVERIFY(!run({u"short"_s}, needle, false, 0).found);
}

void tst_FindText::rowMatches_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("case ignored") << u"ABBA - Waterloo"_s << u"waterLOO"_s << true;
    QTest::newRow("in the middle") << u"abc.mp3"_s << u"c.m"_s << true;
    QTest::newRow("not there") << u"abc.mp3"_s << u"wav"_s << false;
    QTest::newRow("mark and digit not searched") << u"\x03" u"4abc"_s << u"4a"_s << false;
    QTest::newRow("non-ASCII letters, case ignored") << u"Motörhead.mp3"_s << u"MOTÖR"_s << true;
    QTest::newRow("text longer than the row") << u"ab"_s << u"abc"_s << false;
}

void tst_FindText::rowMatches()
{
    QFETCH(QString, row);
    QFETCH(QString, text);
    QTEST(FindText::rowMatches(row, text), "matches");
}

void tst_FindText::dialogStaysOpen_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("findAll");
    QTest::addColumn<bool>("stays");
    // Only a successful one-at-a-time search keeps the dialog open for the next Next; every other
    // outcome closes it.
    QTest::newRow("found one at a time: stays as Next") << true << false << true;
    QTest::newRow("found all: closes") << true << true << false;
    QTest::newRow("nothing found: closes") << false << false << false;
    QTest::newRow("nothing found with find all: closes") << false << true << false;
}

void tst_FindText::dialogStaysOpen()
{
    QFETCH(bool, found);
    QFETCH(bool, findAll);
    QTEST(FindText::dialogStaysOpen(found, findAll), "stays");
}

QTEST_GUILESS_MAIN(tst_FindText)
#include "tst_findtext.moc"
