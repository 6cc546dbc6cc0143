/*
 * Covers the rules for reading a subject line: the cleaned subject, the positions of its part
 * marker, the numbers inside it, the posting template and the spellings searched for each part.
 * Each test pairs a data table with a slot that runs one row. scanPartMarker positions count from
 * 1, and 0 means not found. postingTemplate builds on those positions to choose the kind, cut the
 * tail at the slash and decide whether every spelling gets an extra zero.
 */
#include "usenet/SubjectRules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace SubjectRules;

using Kind = PostingTemplate::Kind;
// The kind must be a metatype to serve as a column of a QTest data table.
Q_DECLARE_METATYPE(PostingTemplate::Kind)

class tst_SubjectRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void CleanSubject_data();
    void CleanSubject();
    void scanPartMarker_data();
    void scanPartMarker();
    void leadingNumber_data();
    void leadingNumber();
    void postingTemplate_data();
    void postingTemplate();
    void candidates_data();
    void candidates();
};

void tst_SubjectRules::CleanSubject_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("clean");

    // One row per prefix rule, in the table's order.
    QTest::newRow("1 REQ space") << "12 REQ Song (1/2)"
                                 << "Song (1/2)";
    QTest::newRow("2 ATT space") << "12 ATT Song (1/2)"
                                 << "Song (1/2)";
    QTest::newRow("3 ATT colon, any case") << "12 aTt:Song (1/2)"
                                           << "Song (1/2)";
    QTest::newRow("4 REQ colon") << "12 REQ: Song (1/2)"
                                 << "Song (1/2)";
    QTest::newRow("5 RE colon space") << "12 Re: Song (1/2)"
                                      << "Song (1/2)";
    QTest::newRow("6 REQ space colon") << "12 req :Song (1/2)"
                                       << "Song (1/2)";
    // The space left after "re -" is removed only by the final junk rule.
    QTest::newRow("7 RE dash keeps its space") << "12 re - Song (1/2)"
                                               << "Song (1/2)";
    QTest::newRow("8 POST keeps its colon") << "12 Post:Song (1/2)"
                                            << "Song (1/2)";
    QTest::newRow("9 ATTN colon") << "12 ATTN:Song (1/2)"
                                  << "Song (1/2)";
    QTest::newRow("10 ATTN full stop") << "12 attn.Song (1/2)"
                                       << "Song (1/2)";
    QTest::newRow("11 ATTN space") << "12 Attn Song (1/2)"
                                   << "Song (1/2)";
    QTest::newRow("12 REPOST space") << "12 REPOST Song (1/2)"
                                     << "Song (1/2)";
    QTest::newRow("13 REPOST colon") << "12 Repost:Song (1/2)"
                                     << "Song (1/2)";
    QTest::newRow("14 BY REQUEST") << "12 by request Song (1/2)"
                                   << "Song (1/2)";

    // Letter case: the first two rules are exact, the others ignore ASCII case only.
    QTest::newRow("req in lower case is a name, rule 4 needs a colon") << "12 req (1/2) song"
                                                                       << "req (1/2) song";
    // "Att " matches only rule 2, which is exact, and "Att" is not the "Attn" rule 11 wants, so
    // the word stays.
    QTest::newRow("Att in mixed case is a name") << "12 Att Song (1/2)"
                                                 << "Att Song (1/2)";
    // Only ASCII letters are compared without case. Under Unicode case folding the long s would
    // match s, but here the prefix stays.
    QTest::newRow("a long s is no S") << u"12 PO\u017FT:Song (1/2)"_s << u"PO\u017FT:Song (1/2)"_s;

    // Each rule is tried once, in order, on what the earlier ones left.
    QTest::newRow("RE - then POST: the space left by rule 7 blocks rule 8")
        << "12 RE - POST: Song (1/2)"
        << "POST: Song (1/2)";
    QTest::newRow("REQ then ATT: both in order") << "12 REQ ATT Song (1/2)"
                                                 << "Song (1/2)";
    QTest::newRow("REQ: then RE: without a space between") << "12 REQ:RE: Song"
                                                           << "Song";
    // Rules match only at the very start of what is left. The space after "REQ:" keeps rule 5 from
    // seeing "RE:", and the junk rule then trims the space.
    QTest::newRow("REQ: then RE: with a space between: rule 5 misses") << "12 REQ: RE: Song"
                                                                       << "RE: Song";
    // Each rule runs once, so the "REQ:" revealed by rule 5 survives, rule 4 having already been
    // tried.
    QTest::newRow("RE: then REQ: rule 4 came before rule 5") << "12 RE: REQ: Song"
                                                             << "REQ: Song";
    // The colon left in front of REPOST stops rule 12 from matching at the start; the junk rule
    // then removes the colon.
    QTest::newRow("ATTN: then REPOST: the colon blocks rule 12") << "12 ATTN:REPOST Song"
                                                                 << "REPOST Song";
    QTest::newRow("prefix later in the text stays") << "12 Song REQ: (1/2)"
                                                    << "Song REQ: (1/2)";

    // The final character rule.
    QTest::newRow("leading junk goes") << "12  *** .-:Song (1/2)"
                                       << "Song (1/2)";
    QTest::newRow("only junk leaves nothing") << "12 -- * ."
                                              << "";
    QTest::newRow("junk inside stays") << "12 Song - *x* (1/2)"
                                       << "Song - *x* (1/2)";
    // Only the junk characters shown above are stripped; an underscore is kept.
    QTest::newRow("other leading characters stay") << "12 _Song (1/2)"
                                                   << "_Song (1/2)";

    // The article number.
    QTest::newRow("only the first space ends the number") << "12 A B"
                                                          << "A B";
    // Without a space no number is removed, and the whole line is the subject.
    QTest::newRow("a line without a space keeps its text") << "Song(1/2)"
                                                           << "Song(1/2)";
    QTest::newRow("without a space the prefixes still go") << "REQ:Song"
                                                           << "Song";
    QTest::newRow("number and space only") << "12 "
                                           << "";
    QTest::newRow("empty") << ""
                           << "";
    // A tab does not end the number, so no number is removed. "REQ:" is then not at the start, and
    // nothing changes.
    QTest::newRow("a tab does not end the number") << "12\tREQ:x"
                                                   << "12\tREQ:x";
    QTest::newRow("marker and what follows stay") << "5013 Song [07/12] - a.mp3 (yEnc)"
                                                  << "Song [07/12] - a.mp3 (yEnc)";
}

void tst_SubjectRules::CleanSubject()
{
    QFETCH(QString, raw);
    QTEST(SubjectRules::CleanSubject(raw), "clean");
}

void tst_SubjectRules::scanPartMarker_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qsizetype>("opening");
    QTest::addColumn<qsizetype>("slash");
    QTest::addColumn<qsizetype>("closing");
    QTest::addColumn<bool>("marker");

    //                            123456789012345678901234
    QTest::newRow("round") << "12 Song (1/3)" << qsizetype(9) << qsizetype(11) << qsizetype(13)
                           << true;
    QTest::newRow("square with text after")
        << "12 Song [07/12] - a.mp3" << qsizetype(9) << qsizetype(12) << qsizetype(15) << true;
    QTest::newRow("curly") << "12 Song {1/3}" << qsizetype(9) << qsizetype(11) << qsizetype(13)
                           << true;
    // The only slash stands before the last opening bracket, so slash stays 0.
    QTest::newRow("last pair without a slash: no marker")
        << "12 Song (1/3) [repost]" << qsizetype(15) << qsizetype(0) << qsizetype(22) << false;
    // The scan stops at the innermost '(' but keeps the outer ']' as the closing.
    QTest::newRow("nested: last opening, last closing")
        << "12 a [b (1/3)]" << qsizetype(9) << qsizetype(11) << qsizetype(14) << true;
    QTest::newRow("first slash after the opening counts")
        << "12 a (1/2/3)" << qsizetype(6) << qsizetype(8) << qsizetype(12) << true;
    // A slash beyond the closing bracket is recorded, but slash > closing gives no marker.
    QTest::newRow("slash after the closing bracket still counts")
        << "12 a (3) x/y" << qsizetype(6) << qsizetype(11) << qsizetype(8) << false;
    // The leftmost slash after the opening is kept, so the one in "x/y" is passed over.
    QTest::newRow("a slash outside the brackets is passed over")
        << "12 a (1/3) x/y" << qsizetype(6) << qsizetype(8) << qsizetype(10) << true;
    QTest::newRow("mixed bracket kinds pair up")
        << "12 a (1/3]" << qsizetype(6) << qsizetype(8) << qsizetype(10) << true;
    QTest::newRow("no closing bracket")
        << "12 a (1/3" << qsizetype(6) << qsizetype(8) << qsizetype(0) << false;
    QTest::newRow("no opening bracket: the whole line is read")
        << "12 a 1/3) x" << qsizetype(0) << qsizetype(7) << qsizetype(9) << false;
    // The scan ends at the opening bracket, so the ')' before it is never seen and closing stays
    // 0.
    QTest::newRow("closing before the opening is not taken")
        << "12 a) (1/3" << qsizetype(7) << qsizetype(9) << qsizetype(0) << false;
    QTest::newRow("marker is the last character pair")
        << "1 (1/2)" << qsizetype(3) << qsizetype(5) << qsizetype(7) << true;
    QTest::newRow("empty") << "" << qsizetype(0) << qsizetype(0) << qsizetype(0) << false;
}

void tst_SubjectRules::scanPartMarker()
{
    QFETCH(QString, line);
    QFETCH(qsizetype, opening);
    QFETCH(qsizetype, slash);
    QFETCH(qsizetype, closing);
    const MarkerPositions found = SubjectRules::scanPartMarker(line);
    QCOMPARE(found.opening, opening);
    QCOMPARE(found.slash, slash);
    QCOMPARE(found.closing, closing);
    // isMarker holds exactly when 0 < opening < slash < closing, as every row shows.
    QTEST(found.isMarker(), "marker");
}

void tst_SubjectRules::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits then a bracket") << "12)" << qint64(12);
    QTest::newRow("leading zeros") << "007/12]" << qint64(7);
    QTest::newRow("no digit") << "x12" << qint64(0);
    QTest::newRow("a blank ends it before it starts") << " 3)" << qint64(0);
    QTest::newRow("sign is no digit") << "-3" << qint64(0);
    QTest::newRow("other scripts' digits are no digits") << u"\u0663"_s << qint64(0);
    // The value is built as it is read, so leading zeros never add size.
    QTest::newRow("many leading zeros do not overflow")
        << "00000000000000000000000000000042" << qint64(42);
    // Once the ceiling is reached, further digits leave the value there instead of overflowing.
    QTest::newRow("forty digits stay at the ceiling")
        << "9999999999999999999999999999999999999999" << kNumberCeiling;
    QTest::newRow("empty") << "" << qint64(0);
}

void tst_SubjectRules::leadingNumber()
{
    QFETCH(QString, text);
    QTEST(SubjectRules::leadingNumber(text), "value");
}

// The search template is the subject from after the number up to the bracket, then "?/", the total
// and the closing character. The tail runs from the slash to the line's end.
void tst_SubjectRules::postingTemplate_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("part");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("searchTemplate");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("extraZero");

    // Opening 11, slash 14 and closing 17 give part 7 and total 12. closing - slash is 3, and 3 is
    // not more than the total's 2 digits plus 1, so no extra zero.
    QTest::newRow("the worked example") << "5013 Song [07/12] - a.mp3" << Kind::Multipart
                                        << qint64(7) << qint64(12) << "Song [?/12]"
                                        << "/12] - a.mp3" << false;
    QTest::newRow("marker at the very end")
        << "12 Song (1/3)" << Kind::Multipart << qint64(1) << qint64(3) << "Song (?/3)"
        << "/3)" << false;
    // "010" has one more digit than 10 needs, so extraZero is set; the template writes the total
    // as 10.
    QTest::newRow("total with an extra zero")
        << "12 Song (001/010)" << Kind::Multipart << qint64(1) << qint64(10) << "Song (?/10)"
        << "/010)" << true;
    // "120" is exactly as wide as 120, so no extra zero.
    QTest::newRow("three-digit total needs its three digits")
        << "12 Song (001/120)" << Kind::Multipart << qint64(1) << qint64(120) << "Song (?/120)"
        << "/120)" << false;
    // " x" inside the bracket makes the span after the slash wider than "3", which sets the extra
    // zero.
    QTest::newRow("text inside the bracket after the total widens it")
        << "12 Song (2/3 x)" << Kind::Multipart << qint64(2) << qint64(3) << "Song (?/3)"
        << "/3 x)" << true;
    // The closing position is the line's last closing bracket, so the inner one counts
    // as a digit of the total.
    QTest::newRow("nested brackets: the outer closing bracket widens the total")
        << "12 Song [a (1/2)]" << Kind::Multipart << qint64(1) << qint64(2) << "Song [a (?/2]"
        << "/2)]" << true;
    // Unlike CleanSubject, the template keeps any request prefix.
    QTest::newRow("request prefix is part of the template")
        << "12 REQ: Song (2/3)" << Kind::Multipart << qint64(2) << qint64(3) << "REQ: Song (?/3)"
        << "/3)" << false;
    QTest::newRow("a one-character name is enough")
        << "12 x(1/3)" << Kind::Multipart << qint64(1) << qint64(3) << "x(?/3)"
        << "/3)" << false;

    // Part and total are still read, but the template and tail stay empty.
    QTest::newRow("subject begins with its marker")
        << "12 (1/3) Song" << Kind::MarkerAtStart << qint64(1) << qint64(3) << ""
        << "" << false;
    QTest::newRow("marker right after the number")
        << "12x (1/3)" << Kind::MarkerAtStart << qint64(1) << qint64(3) << ""
        << "" << false;
    QTest::newRow("no space at all")
        << "12(1/3)" << Kind::MarkerAtStart << qint64(1) << qint64(3) << ""
        << "" << false;
    // The kind is decided before the part is checked, so part 0 still gives MarkerAtStart.
    QTest::newRow("marker at start is told before the part number")
        << "12 (x/y)" << Kind::MarkerAtStart << qint64(0) << qint64(0) << ""
        << "" << false;

    QTest::newRow("no marker: last pair has no slash")
        << "12 Song (1/3) [repost]" << Kind::Single << qint64(0) << qint64(0) << ""
        << "" << false;
    QTest::newRow("no brackets") << "12 Song 1/3" << Kind::Single << qint64(0) << qint64(0) << ""
                                 << "" << false;
    // For single lines the part and total are still reported as read.
    QTest::newRow("part 0") << "12 Song (0/3)" << Kind::Single << qint64(0) << qint64(3) << ""
                            << "" << false;
    QTest::newRow("part is no number")
        << "12 Song (a/3)" << Kind::Single << qint64(0) << qint64(3) << ""
        << "" << false;
    QTest::newRow("total below the part")
        << "12 Song (4/3)" << Kind::Single << qint64(4) << qint64(3) << ""
        << "" << false;
    QTest::newRow("total of 1") << "12 Song (1/1)" << Kind::Single << qint64(1) << qint64(1) << ""
                                << "" << false;
    // The blank after the slash stops the digits at once, so the total is 0 and below the part.
    QTest::newRow("total after a blank reads 0")
        << "12 Song (1/ 3)" << Kind::Single << qint64(1) << qint64(0) << ""
        << "" << false;
    // The total is capped at kNumberCeiling, and postingTemplate sets no upper limit, so the kind
    // stays Multipart. The template writes the capped total, whose digits are fewer than the
    // line's, so extraZero is set.
    QTest::newRow("huge total is kept as a huge number")
        << "12 Song (1/99999999999999999999999)" << Kind::Multipart << qint64(1) << kNumberCeiling
        << "Song (?/999999999999999999)"
        << "/99999999999999999999999)" << true;
}

void tst_SubjectRules::postingTemplate()
{
    QFETCH(QString, line);
    const PostingTemplate posting = SubjectRules::postingTemplate(line);
    QTEST(posting.kind, "kind");
    QTEST(posting.part, "part");
    QTEST(posting.total, "total");
    QTEST(posting.searchTemplate(), "searchTemplate");
    QTEST(posting.tail, "tail");
    QTEST(posting.extraZero, "extraZero");
}

// The filled spelling pads the part to the total's width; the plain one uses the part's own
// digits. Both get the extra zero when the template has one.
void tst_SubjectRules::candidates_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("plain");

    QTest::newRow("worked example, part 3")
        << "5013 Song [07/12] - a.mp3" << qint64(3) << "Song [03/12] - a.mp3"
        << "Song [3/12] - a.mp3";
    QTest::newRow("part as wide as the total: both the same")
        << "5013 Song [07/12] - a.mp3" << qint64(12) << "Song [12/12] - a.mp3"
        << "Song [12/12] - a.mp3";
    QTest::newRow("extra zero: (001/010), part 3")
        << "12 Song (001/010)" << qint64(3) << "Song (003/010)"
        << "Song (03/010)";
    QTest::newRow("extra zero, part 10") << "12 Song (001/010)" << qint64(10) << "Song (010/010)"
                                         << "Song (010/010)";
    QTest::newRow("(001/120) part 7") << "12 Song (001/120)" << qint64(7) << "Song (007/120)"
                                      << "Song (7/120)";
    QTest::newRow("(01/10) part 2") << "12 Song (01/10)" << qint64(2) << "Song (02/10)"
                                    << "Song (2/10)";
    // The clicked part's spelling plays no part: the filled form is always tried first.
    QTest::newRow("(1/10) part 2 is spelt the same way")
        << "12 Song (1/10)" << qint64(2) << "Song (02/10)"
        << "Song (2/10)";
    QTest::newRow("clicked part does not matter") << "12 Song (9/10)" << qint64(1) << "Song (01/10)"
                                                  << "Song (1/10)";
}

void tst_SubjectRules::candidates()
{
    QFETCH(QString, line);
    QFETCH(qint64, number);
    const PostingTemplate posting = SubjectRules::postingTemplate(line);
    // candidate is only meaningful for a multipart template, so each row must give one.
    QCOMPARE(posting.kind, Kind::Multipart);
    QTEST(posting.candidate(number, true), "filled");
    QTEST(posting.candidate(number, false), "plain");
}

QTEST_APPLESS_MAIN(tst_SubjectRules)
#include "tst_subjectrules.moc"
