/*
 * Tests PartCollector::msgMultipart, which takes a clicked subject line and a list of rows and
 * finds the rows holding every part of the same multipart posting, returning their article numbers
 * in part order. A table of hand-made cases checks the outcome, part count, articles and first
 * missing part, running each case against both an ItemList and a QStringList. A slow reference,
 * written straight from the matching rule, is held to the same table and, on over a thousand
 * random lines, to the collector. Other tests cover the kMaxParts limit, the cancel flag read
 * through a pointer, and the progress callback, which receives each part number with the total.
 */
#include "components/ItemList.h"
#include "usenet/PartCollector.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using PartCollector::Collection;
using PartCollector::Outcome;

// Both types must be metatypes to serve as columns of QTest data tables.
Q_DECLARE_METATYPE(PartCollector::Outcome)
Q_DECLARE_METATYPE(std::vector<qint32>)

namespace {

// The collection written the slow, obvious way, straight from the rule: two substring
// searches of the whole list per part, through the list's own find. The fast collector
// must give exactly its answers.
struct Reference
{
    bool found = false;
    // The total when found; 0 when the line is no posting of several parts (no marker, part 0,
    // part above the total, total of 1); -1 when the marker starts the subject, the total exceeds
    // kMaxParts or a part is missing.
    int partCount = 0;
    // Article numbers in part order, read from the start of each matching row.
    std::vector<qint32> articles;
};

// Reads the run of ASCII digits from 0-based index `from` and stops at the first other character;
// an empty run gives 0. The value is held at 10^12 at most, so a forty-digit total cannot overflow
// and still exceeds kMaxParts.
qint64 readNumber(const QString &text, qsizetype from)
{
    qint64 value = 0;
    for (qsizetype i = from; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = qMin<qint64>(value * 10 + (text[i].unicode() - u'0'), 1'000'000'000'000LL);
    return value;
}

// Scans the line from its end to its last opening bracket. On the way it keeps the first closing
// bracket met, which is the line's last one, and overwrites `slash` at each slash, ending on the
// leftmost slash after the opening. Only the order opening < slash < closing makes a marker.
Reference referenceMsgMultipart(const QString &line, const ItemList &list)
{
    Reference result;
    // Positions from 1, as the rule counts.
    qsizetype opening = 0, closing = 0, slash = 0;
    // For "12 Song (1/3)" the scan sets closing to 13 at ')', slash to 11 and opening to 9, then
    // stops.
    for (qsizetype i = line.size(); i >= 1; --i) {
        const QChar c = line[i - 1];
        if (c == u'(' || c == u'[' || c == u'{') {
            opening = i;
            break;
        }
        if ((c == u')' || c == u']' || c == u'}') && closing == 0)
            closing = i;
        if (c == u'/')
            slash = i;
    }
    qint64 part = 0, total = 0;
    QString templ;
    if (opening > 0 && opening < slash && slash < closing) {
        // Positions count from 1, so reading from index `opening` starts just after the bracket.
        // With opening 9 and slash 11 above, this gives part 1 and total 3.
        part = readNumber(line, opening);
        total = readNumber(line, slash);
        // A space must stand somewhere before the character just ahead of the bracket, so at least
        // one subject character follows the article number's space. "12 x(1/3)" passes; "12
        // (1/3)", "12x (1/3)" and "12(1/3)" do not.
        bool space = false;
        for (qsizetype i = opening - 2; i >= 1; --i)
            space = space || line[i - 1] == u' ';
        if (!space) {
            result.partCount = -1;
            return result;
        }
        // The template runs up to the bracket, adds "?/", the total and the line's last closing
        // character, then drops everything up to the first space. "5013 Song [07/12] - a.mp3"
        // gives "Song [?/12]".
        templ = line.left(opening) + u"?/"_s + QString::number(total) + line[closing - 1];
        templ = templ.mid(templ.indexOf(u' ') + 1);
    }
    // When no marker is found, part stays 0, so such lines land here as single articles with
    // partCount 0.
    if (part == 0 || total < part || total == 1)
        return result;
    // The limit is checked only after the single cases, so "(1/1)" is never refused as too large.
    if (total > PartCollector::kMaxParts) {
        result.partCount = -1;
        return result;
    }
    const qsizetype totalWidth = QString::number(total).size();
    // Text between the slash and the closing bracket wider than the total's digits adds one zero
    // to every spelling. For "(001/010)", closing - slash is 4 and totalWidth is 2; 4 > 3, so part
    // 3 becomes 003 or 03.
    const QString extra = closing - slash > totalWidth + 1 ? u"0"_s : QString();
    const QString head = templ.left(templ.lastIndexOf(u'?'));
    // The tail keeps everything from the slash on, so text after the marker must match too.
    const QString tail = line.mid(slash - 1);
    // Each part takes the first row from the top that contains the zero-filled spelling, and only
    // if none does, the first row that contains the plain one. For part 3 of "Song [07/12] -
    // a.mp3" that is "Song [03/12] - a.mp3", then "Song [3/12] - a.mp3".
    for (qint64 i = 1; i <= total; ++i) {
        const QString number = QString::number(i);
        const QString fill(totalWidth - number.size(), u'0');
        int row = list.findItem(head + extra + fill + number + tail, ItemList::TextContains);
        if (row < 0)
            row = list.findItem(head + extra + number + tail, ItemList::TextContains);
        if (row < 0) {
            result.partCount = -1;
            return result;
        }
        result.articles.push_back(qint32(readNumber(list.text(row), 0)));
    }
    result.found = true;
    result.partCount = int(total);
    return result;
}

// Replaces the list's rows with `rows`, in order.
void fill(ItemList &list, const QStringList &rows)
{
    list.clear();
    for (const QString &row : rows)
        list.appendItem(row);
}

// Rows of a posting "<name> (<i>/<total>)" numbered from `firstArticle`.
QStringList posting(const QString &name, int total, int firstArticle)
{
    // posting("Song", 3, 12) gives "12 Song (1/3)", "13 Song (2/3)" and "14 Song (3/3)".
    QStringList rows;
    for (int i = 1; i <= total; ++i)
        rows << u"%1 %2 (%3/%4)"_s.arg(firstArticle + i - 1).arg(name).arg(i).arg(total);
    return rows;
}

} // namespace

class tst_PartCollector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collects_data();
    void collects();
    void largestPostingIsCollectedAndOneMoreIsRefused();
    void stopBeforeTheSearch();
    void stopBetweenParts();
    void reportsEveryPartInOrder();
    void agreesWithTheReferenceOnRandomLists();
};

void tst_PartCollector::collects_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("partCount");
    QTest::addColumn<std::vector<qint32>>("articles");
    // The first part not found, or 0 when the search never missed one.
    QTest::addColumn<int>("missingPart");

    using A = std::vector<qint32>;
    const QStringList three = posting(u"Song"_s, 3, 12);

    QTest::newRow("three parts from the first")
        << three << three[0] << Outcome::Complete << 3 << A { 12, 13, 14 } << 0;
    QTest::newRow("any part may be clicked")
        << three << three[2] << Outcome::Complete << 3 << A { 12, 13, 14 } << 0;
    QTest::newRow("parts out of order in the list")
        << QStringList { three[2], three[0], three[1] } << three[1] << Outcome::Complete << 3
        << A { 12, 13, 14 } << 0;
    // The search ends at part 2, so only part 1's article is listed and partCount is -1.
    QTest::newRow("a missing part ends the search")
        << QStringList { three[0], three[2] } << three[0] << Outcome::Missing << -1 << A { 12 }
        << 2;
    // The clicked line is read only for its template; with an empty list, part 1 is already
    // missing.
    QTest::newRow("the clicked line need not be in the list")
        << QStringList {} << u"9 Song (1/2)"_s << Outcome::Missing << -1 << A {} << 1;

    // Spellings.
    QStringList tenSquare;
    for (int i = 1; i <= 10; ++i)
        tenSquare << u"%1 S [%2/10] x"_s.arg(i + 4).arg(i, 2, 10, QChar(u'0'));
    QTest::newRow("zero-filled parts [01/10]")
        << tenSquare << tenSquare[5] << Outcome::Complete << 10
        << A { 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 } << 0;
    // Part 2 comes from the zero-filled row 30, though the plain row 20 stands earlier. Part 1 and
    // parts 3 to 10 have only plain rows and come from the posting at 40.
    QTest::newRow("zero-filled spelling wins over an earlier plain one")
        << QStringList { "20 Song (2/10)", "30 Song (02/10)" } + posting(u"Song"_s, 10, 40)
        << u"40 Song (1/10)"_s << Outcome::Complete << 10
        << A { 40, 30, 42, 43, 44, 45, 46, 47, 48, 49 } << 0;
    QTest::newRow("plain spelling when no zero-filled one exists")
        << QStringList { "1 Song (01/10)", "2 Song (2/10)" } << "1 Song (01/10)" << Outcome::Missing
        << -1 << A { 1, 2 } << 3;
    // The total "03" is wider than 3, so the extra zero applies and part 2 is spelt "02" both
    // ways; "2/03" matches neither.
    QTest::newRow("one-digit total written with two: every part gets the extra zero")
        << QStringList { "1 Song (01/03)", "2 Song (2/03)", "3 Song (03/03)" } << "1 Song (01/03)"
        << Outcome::Missing << -1 << A { 1 } << 2;
    // With three digits written in a three-digit total, no extra zero applies: part 2 is found as
    // 002, and part 3 is absent.
    QTest::newRow("(001/120) three digits")
        << QStringList { "100 Big (001/120)", "101 Big (002/120)" } << "100 Big (001/120)"
        << Outcome::Missing << -1 << A { 100, 101 } << 3;
    QTest::newRow("extra zero: (001/010) finds (003/010) and (03/010)")
        << QStringList { "1 S (001/010)", "2 S (002/010)", "3 S (03/010)", "4 S (004/010)",
               "5 S (005/010)", "6 S (006/010)", "7 S (007/010)", "8 S (008/010)", "9 S (009/010)",
               "10 S (010/010)" }
        << "1 S (001/010)" << Outcome::Complete << 10 << A { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } << 0;
    QTest::newRow("extra zero: (3/010) is no spelling of part 3")
        << QStringList { "1 S (001/010)", "2 S (002/010)", "3 S (3/010)" } << "1 S (001/010)"
        << Outcome::Missing << -1 << A { 1, 2 } << 3;
    // Part 3 of 120 is tried only as 003 and as 3. Because the head ends with the bracket, "(03/"
    // contains neither spelling.
    QTest::newRow("(03/120) is no spelling of part 3 of 120")
        << QStringList { "1 S (001/120)", "2 S (2/120)", "3 S (03/120)" } << "1 S (001/120)"
        << Outcome::Missing << -1 << A { 1, 2 } << 3;
    // The head holds the opening bracket, so "S (2/20)" is not found inside "S (12/20)".
    QTest::newRow("(12/20) is no spelling of part 2")
        << QStringList { "1 S (01/20)", "12 S (12/20)" } << "1 S (01/20)" << Outcome::Missing << -1
        << A { 1 } << 2;

    // Where a spelling may stand.
    QTest::newRow("anywhere in a row; a longer subject higher up supplies the parts")
        << QStringList { "50 Re: My Song (1/2) again", "60 My Song (2/2)", "70 Song (1/2)",
               "80 Song (2/2)" }
        << "70 Song (1/2)" << Outcome::Complete << 2 << A { 50, 60 } << 0;
    QTest::newRow("repost: the rows nearest the top")
        << posting(u"Song"_s, 2, 10) + posting(u"Song"_s, 2, 20) << "21 Song (2/2)"
        << Outcome::Complete << 2 << A { 10, 11 } << 0;
    // Each spelling carries the tail after the slash, so " a.mp3" and " b.mp3" rows never serve
    // the same posting.
    QTest::newRow("subjects that differ after the marker never mix")
        << QStringList { "1 Song (1/2) a.mp3", "2 Song (2/2) b.mp3" } << "1 Song (1/2) a.mp3"
        << Outcome::Missing << -1 << A { 1 } << 2;
    QTest::newRow("a later occurrence in the row matches")
        << QStringList { "1 Xylophone (2/2) Song (2/2)", "2 Song (1/2)" } << "2 Song (1/2)"
        << Outcome::Complete << 2 << A { 2, 1 } << 0;
    // Nothing marks a row as used, so one row can supply more than one part.
    QTest::newRow("a row's second marker counts though its first was found before")
        << QStringList { "1 S (1/3)", "2 S (1/3) S (2/3)", "3 S (3/3)" } << "1 S (1/3)"
        << Outcome::Complete << 3 << A { 1, 2, 3 } << 0;
    // Only the line's last opening bracket starts the marker, so "(2)" is part of the name.
    QTest::newRow("the name's own brackets are passed over")
        << QStringList { "1 Song (2) (1/2)", "2 Song (2) (2/2)" } << "1 Song (2) (1/2)"
        << Outcome::Complete << 2 << A { 1, 2 } << 0;
    QTest::newRow("brackets must be the clicked kind")
        << QStringList { "1 Song [1/2]", "2 Song (2/2)" } << "1 Song [1/2]" << Outcome::Missing
        << -1 << A { 1 } << 2;
    QTest::newRow("letter case counts") << QStringList { "1 Song (1/2)", "2 SONG (2/2)" }
                                        << "1 Song (1/2)" << Outcome::Missing << -1 << A { 1 } << 2;
    // The closing position is the outer ']', which makes the total look wider and adds an extra
    // zero that no row has.
    QTest::newRow("nested brackets: the extra zero makes every part missing")
        << QStringList { "1 Song [a (1/2)]", "2 Song [a (2/2)]" } << "1 Song [a (1/2)]"
        << Outcome::Missing << -1 << A {} << 1;
    QTest::newRow("marker at the very end")
        << posting(u"Tune"_s, 2, 7) << "7 Tune (1/2)" << Outcome::Complete << 2 << A { 7, 8 } << 0;

    // Not collected.
    QTest::newRow("no marker: last pair has no slash")
        << QStringList { "1 Song (1/3) [repost]" } << "1 Song (1/3) [repost]" << Outcome::Single
        << 0 << A {} << 0;
    QTest::newRow("total of 1") << QStringList { "1 Song (1/1)" } << "1 Song (1/1)"
                                << Outcome::Single << 0 << A {} << 0;
    QTest::newRow("part above the total")
        << three << "1 Song (4/3)" << Outcome::Single << 0 << A {} << 0;
    QTest::newRow("subject is only its marker")
        << QStringList { "1 (1/2) x", "2 (2/2) x" } << "1 (1/2) x" << Outcome::MarkerAtStart << -1
        << A {} << 0;
    QTest::newRow("more parts than kMaxParts")
        << three << "1 Song (1/10001)" << Outcome::TooManyParts << -1 << A {} << 0;
    // The total is read with a ceiling, so a run of digits too long for any integer still compares
    // as too many parts.
    QTest::newRow("total past every integer")
        << three << "1 Song (1/99999999999999999999)" << Outcome::TooManyParts << -1 << A {} << 0;
}

// Both overloads must give the same Collection, and found must be true exactly when the outcome is
// Complete.
void tst_PartCollector::collects()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, clicked);
    QFETCH(Outcome, outcome);
    QFETCH(int, partCount);
    QFETCH(std::vector<qint32>, articles);

    ItemList list;
    fill(list, rows);
    for (const Collection &got : { PartCollector::msgMultipart(clicked, list),
             PartCollector::msgMultipart(clicked, rows) }) {
        QCOMPARE(got.outcome, outcome);
        QCOMPARE(got.partCount, partCount);
        QCOMPARE(got.found, outcome == Outcome::Complete);
        QCOMPARE(got.articles, articles);
        QTEST(got.missingPart, "missingPart");
    }

    // The reference is held to the same table, with articles compared only for complete
    // collections.
    const Reference reference = referenceMsgMultipart(clicked, list);
    QCOMPARE(reference.found, outcome == Outcome::Complete);
    QCOMPARE(reference.partCount, partCount);
    if (reference.found)
        QCOMPARE(reference.articles, articles);
}

// Collects a posting of exactly kMaxParts parts from a part in its middle. One part more is
// refused with no articles and with the total still reported in `total`.
void tst_PartCollector::largestPostingIsCollectedAndOneMoreIsRefused()
{
    const int total = PartCollector::kMaxParts;
    QStringList rows = posting(u"Image.iso"_s, total, 1);
    const Collection got = PartCollector::msgMultipart(rows[4321], rows);
    QCOMPARE(got.outcome, Outcome::Complete);
    QCOMPARE(got.partCount, total);
    QCOMPARE(got.articles.size(), size_t(total));
    QCOMPARE(got.articles.front(), 1);
    QCOMPARE(got.articles.back(), total);

    rows = posting(u"Image.iso"_s, total + 1, 1);
    const Collection refused = PartCollector::msgMultipart(rows[0], rows);
    QCOMPARE(refused.outcome, Outcome::TooManyParts);
    QCOMPARE(refused.partCount, -1);
    QCOMPARE(refused.total, total + 1);
    QVERIFY(refused.articles.empty());
}

void tst_PartCollector::stopBeforeTheSearch()
{
    const QStringList rows = posting(u"Song"_s, 3, 12);
    const bool cancel = true;
    int reported = 0;
    const auto count = [&reported](int, int) { ++reported; };

    // The flag is already set, so the search ends with partCount 0 and the callback is never
    // called.
    const Collection stopped = PartCollector::msgMultipart(rows[0], rows, &cancel, count);
    QCOMPARE(stopped.outcome, Outcome::Stopped);
    QCOMPARE(stopped.found, false);
    QCOMPARE(stopped.partCount, 0);
    QCOMPARE(reported, 0);

    // A subject that is only its marker is told before Stop is looked at.
    const Collection atStart = PartCollector::msgMultipart(u"1 (1/2) x"_s, rows, &cancel, count);
    QCOMPARE(atStart.outcome, Outcome::MarkerAtStart);
    QCOMPARE(atStart.partCount, -1);
}

void tst_PartCollector::stopBetweenParts()
{
    const QStringList rows = posting(u"Song"_s, 5, 100);
    bool cancel = false;
    QList<int> reported;
    // The flag set during part 2's report stops the search before part 3 is looked for, keeping
    // the articles of parts 1 and 2.
    const Collection got = PartCollector::msgMultipart(rows[0], rows, &cancel, [&](int part, int) {
        reported << part;
        cancel = part == 2;
    });
    QCOMPARE(got.outcome, Outcome::Stopped);
    // A Stop in the middle leaves the answer true and the part count at the total; the
    // caller tells it by the cancel flag (or the outcome) and fetches nothing.
    QCOMPARE(got.found, true);
    QCOMPARE(got.partCount, 5);
    QCOMPARE(got.articles, (std::vector<qint32> { 100, 101 }));
    QCOMPARE(reported, (QList<int> { 1, 2 }));
}

void tst_PartCollector::reportsEveryPartInOrder()
{
    // Clicking the last row still reports the parts from 1 upward.
    const QStringList rows = posting(u"Song"_s, 4, 1);
    QList<QPair<int, int>> reported;
    const bool cancel = false;
    const Collection got
        = PartCollector::msgMultipart(rows[3], rows, &cancel, [&](int part, int total) {
              reported.append({ part, total });
          });
    QCOMPARE(got.outcome, Outcome::Complete);
    QCOMPARE(reported, (QList<QPair<int, int>> { { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 } }));

    // A missing part is reported for none of the parts from it on.
    reported.clear();
    // The list leaves out row 2, which holds part 3, so reports stop after part 2.
    const Collection missing = PartCollector::msgMultipart(
        rows[0], rows.mid(0, 2) + rows.mid(3), &cancel, [&](int part, int total) {
            reported.append({ part, total });
        });
    QCOMPARE(missing.outcome, Outcome::Missing);
    QCOMPARE(reported, (QList<QPair<int, int>> { { 1, 4 }, { 2, 4 } }));
}

// A fixed seed makes every run build the same 60 lists.
void tst_PartCollector::agreesWithTheReferenceOnRandomLists()
{
    // Postings of few names and small totals in all three bracket kinds and every
    // spelling, some parts left out, rows swapped, and damaged lines between them: rows
    // often hold another posting's spelling, near misses, second markers and reposts.
    QRandomGenerator random(20240611);
    // Names hold spaces and brackets, so the line's last opening bracket is sometimes part of the
    // name.
    const QStringList names { "A", "B", "A B", "x A", "A (2)", "B [A", "A)" };
    // Some trailing texts hold a closing bracket, a slash or a second marker, which shift the
    // positions the scan finds.
    const QStringList afters { "", "", " a", " b.mp3", ")", "/1)", " (1/2)" };
    const QString openings = u"([{"_s;
    const QString closings = u")]}"_s;
    const auto pick
        = [&random](const QStringList &from) { return from.at(random.bounded(int(from.size()))); };
    // A number as posters write it: plain (style 0), zero-filled to `width` (1 and 2),
    // with a zero to spare (3), or one zero short (4).
    const auto spell = [](int value, int width, int style) {
        const QString number = QString::number(value);
        if (style == 0)
            return number;
        const int zeros
            = std::max(0, width - int(number.size()) + (style == 3 ? 1 : 0) - (style == 4 ? 1 : 0));
        return QString(zeros, u'0') + number;
    };

    int compared = 0;
    int complete = 0;
    ItemList list;
    for (int round = 0; round < 60; ++round) {
        QStringList rows;
        int article = 1;
        const int postings = random.bounded(5, 40);
        for (int p = 0; p < postings; ++p) {
            const QString name = pick(names);
            const QString after = pick(afters);
            const int kind = random.bounded(3);
            const int total
                = random.bounded(20) == 0 ? random.bounded(95, 130) : random.bounded(1, 12);
            const int style = random.bounded(5);
            const QString totalText = spell(total, 0, random.bounded(5));
            const int width = int(QString::number(total).size());
            for (int part = 1; part <= total; ++part) {
                if (random.bounded(25) == 0)
                    continue; // a part that never arrived
                // One part in 8 takes a random style instead of its posting's.
                const int partStyle = random.bounded(8) == 0 ? random.bounded(5) : style;
                // One line in 20 closes with a random bracket kind, which may not match its
                // opening.
                QString line = QString::number(article++) + u' ' + name + u' ' + openings[kind]
                    + spell(part, width, partStyle) + u'/' + totalText
                    + closings[random.bounded(20) == 0 ? random.bounded(3) : kind] + after;
                // A damaged subject now and then (the number stays: the subject list
                // holds only lines with a good one).
                const int subjectStart = int(line.indexOf(u' ')) + 1;
                // One line in 15 loses one character at a random place in its subject.
                if (random.bounded(15) == 0)
                    line.remove(random.bounded(subjectStart, int(line.size())), 1);
                rows << line;
            }
        }
        // A quarter as many random swaps as rows moves parts out of order.
        for (int swaps = int(rows.size()) / 4; swaps > 0; --swaps) {
            const int at = random.bounded(int(rows.size()));
            rows.swapItemsAt(at, random.bounded(int(rows.size())));
        }
        fill(list, rows);
        // Every row is clicked in turn against the same list.
        for (const QString &line : std::as_const(rows)) {
            const Reference reference = referenceMsgMultipart(line, list);
            const Collection got = PartCollector::msgMultipart(line, list);
            QCOMPARE(got.found, reference.found);
            QCOMPARE(got.partCount, reference.partCount);
            if (reference.found)
                QCOMPARE(got.articles, reference.articles);
            // The QStringList overload must give the same articles even when the collection is
            // incomplete.
            QCOMPARE(PartCollector::msgMultipart(line, rows).articles, got.articles);
            ++compared;
            complete += reference.found ? 1 : 0;
        }
    }
    // The lists must have exercised both answers, or the agreement says little.
    QVERIFY2(complete > 500 && compared - complete > 500,
        qPrintable(u"%1 of %2 complete"_s.arg(complete).arg(compared)));
}

QTEST_APPLESS_MAIN(tst_PartCollector)
#include "tst_partcollector.moc"
