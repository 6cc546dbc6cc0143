/*
 * Tests helpers that turn header lines of the form 'number subject' or 'number message-ID' into
 * list rows. articleNumber parses the leading number. classify sorts a line into Posting, Listed
 * or Skipped and builds the result row's text and tag. addHeaderLine applies that to the three
 * ItemLists bundled in MessageLists, along with a picture index for result rows, and lines reach
 * it whole from LineBuffer. cacheBaseName and cacheFiles name the per-group files that hold the
 * three lists inside one folder.
 */
#include "components/ItemList.h"
#include "usenet/HeaderLines.h"
#include "usenet/LineBuffer.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace HeaderLines;

using Kind = LineRows::Kind;
// These registrations let Kind, Field and std::optional<qint32> be used as QTest column types.
Q_DECLARE_METATYPE(HeaderLines::LineRows::Kind)
Q_DECLARE_METATYPE(HeaderLines::Field)
Q_DECLARE_METATYPE(std::optional<qint32>)

namespace {

// The picture index the tests pass in MessageLists and expect on result rows.
constexpr int kMessagePicture = 3;

// Collects every row's text, in list order, so that it can be compared in one go.
QStringList texts(const ItemList &list)
{
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
        result << list.text(i);
    return result;
}

QStringList tags(const ItemList &list)
{
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
        result << list.tag(i);
    return result;
}

} // namespace

class tst_HeaderLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void articleNumber_data();
    void articleNumber();
    void classify_data();
    void classify();
    void onePostingGivesOneResultRow();
    void notShownRowsGoToTheScratchList();
    void subjectRowsGoInAtTheCurrentIndex();
    void hundredThousandCharacterLineIsKeptWhole();
    void SetMessageIcons();
    void cacheFiles_data();
    void cacheFiles();
    void longGroupNamesStayApart();
};

// A number counts only as ASCII digits, leading zeros allowed, followed by a space, with a value
// from 1 to 2147483647. Zero, a sign, an overflow, other characters before the space and an empty
// number all give no value.
void tst_HeaderLines::articleNumber_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<qint32>>("number");
    const std::optional<qint32> none;

    QTest::newRow("number and subject") << "12 Song (1/2)" << std::optional<qint32>(12);
    QTest::newRow("leading zeros") << "0012 Song" << std::optional<qint32>(12);
    QTest::newRow("largest article number") << "2147483647 x" << std::optional<qint32>(2147483647);
    QTest::newRow("one past it") << "2147483648 x" << none;
    QTest::newRow("twenty digits") << "99999999999999999999 x" << none;
    QTest::newRow("zero") << "0 Song" << none;
    QTest::newRow("negative") << "-5 Song" << none;
    QTest::newRow("plus sign") << "+5 Song" << none;
    QTest::newRow("garbage after digits") << "12abc Song" << none;
    QTest::newRow("garbage") << "abc Song" << none;
    QTest::newRow("no space") << "12" << none;
    QTest::newRow("leading space: empty number") << " 12 Song" << none;
    QTest::newRow("other scripts' digits") << u"\u0661\u0662 Song"_s << none;
    QTest::newRow("empty") << "" << none;
}

void tst_HeaderLines::articleNumber()
{
    QFETCH(QString, line);
    QTEST(HeaderLines::articleNumber(line), "number");
}

// A subject is a Posting when it holds a first-part marker, a 1 possibly padded with zeros before
// a slash in round or square brackets; other markers make it Listed. Skipped lines are those with
// a bad number or no space, no slash at all, a (0/N) part, or jpg or gif anywhere in any case.
void tst_HeaderLines::classify_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Field>("field");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("resultText");
    QTest::addColumn<QString>("resultTag");

    const Field subject = Field::Subject;
    QTest::newRow("first part (1/3)") << "12 Song (1/3)" << subject << Kind::Posting << "Song (1/3)"
                                      << "12";
    QTest::newRow("later part (2/3)") << "13 Song (2/3)" << subject << Kind::Listed << ""
                                      << "";
    QTest::newRow("(2/5) is never a posting of its own")
        << "9 Song (2/5)" << subject << Kind::Listed << ""
        << "";
    QTest::newRow("[01/10]") << "5 Album [01/10] - a.mp3" << subject << Kind::Posting
                             << "Album [01/10] - a.mp3"
                             << "5";
    QTest::newRow("(001/120)") << "5 Big (001/120)" << subject << Kind::Posting << "Big (001/120)"
                               << "5";
    QTest::newRow("[1/2]") << "5 x [1/2]" << subject << Kind::Posting << "x [1/2]"
                           << "5";
    QTest::newRow("(01/10)") << "5 x (01/10)" << subject << Kind::Posting << "x (01/10)"
                             << "5";
    QTest::newRow("[001/5]") << "5 x [001/5]" << subject << Kind::Posting << "x [001/5]"
                             << "5";
    QTest::newRow("{1/2} is no first-part marker") << "5 x {1/2}" << subject << Kind::Listed << ""
                                                   << "";
    // The 1 must stand right after the bracket and its zeros: the 1 ending 11 does not count.
    QTest::newRow("(11/20) holds no first-part marker")
        << "5 x (11/20)" << subject << Kind::Listed << ""
        << "";
    // One first-part marker anywhere makes a Posting, even with another marker after it.
    QTest::newRow("a first-part marker anywhere counts")
        << "5 x (1/2) (5/9)" << subject << Kind::Posting << "x (1/2) (5/9)"
        << "5";
    // The result text drops a REQ: prefix; of 'RE - POST:' only the 'RE - ' part goes.
    QTest::newRow("the row is cleaned")
        << "77 REQ: Song (1/2)" << subject << Kind::Posting << "Song (1/2)"
        << "77";
    QTest::newRow("RE - POST: loses one prefix")
        << "77 RE - POST: Song (1/2)" << subject << Kind::Posting << "POST: Song (1/2)"
        << "77";
    // The tag is the parsed number written out again, so 0077 becomes 77.
    QTest::newRow("tag is the number without its zeros")
        << "0077 Song (1/2)" << subject << Kind::Posting << "Song (1/2)"
        << "77";

    QTest::newRow("(0/3) description") << "12 Song (0/3)" << subject << Kind::Skipped << ""
                                       << "";
    QTest::newRow("no slash") << "12 Song 1 of 3" << subject << Kind::Skipped << ""
                              << "";
    QTest::newRow("JPG") << "12 Pic.JPG (1/2)" << subject << Kind::Skipped << ""
                         << "";
    QTest::newRow("jpg in lower case") << "12 pic.jpg (1/2)" << subject << Kind::Skipped << ""
                                       << "";
    QTest::newRow("gif inside a word") << "12 Gifted (1/2)" << subject << Kind::Skipped << ""
                                       << "";
    QTest::newRow("JPG in a later part") << "12 Pic.jpg (2/2)" << subject << Kind::Skipped << ""
                                         << "";
    QTest::newRow("no space") << "12(1/2)" << subject << Kind::Skipped << ""
                              << "";
    QTest::newRow("negative number") << "-12 Song (1/2)" << subject << Kind::Skipped << ""
                                     << "";
    QTest::newRow("garbage number") << "x12 Song (1/2)" << subject << Kind::Skipped << ""
                                    << "";
    QTest::newRow("number 0") << "0 Song (1/2)" << subject << Kind::Skipped << ""
                              << "";

    // Message-ID lines skip the subject rules: they are Listed whenever the number and the space
    // are right, and they never give a result row.
    const Field messageId = Field::MessageId;
    QTest::newRow("message ID") << "12 <abc@example.test>" << messageId << Kind::Listed << ""
                                << "";
    QTest::newRow("subject rules do not touch message IDs")
        << "12 <jpg.gif@example.test>" << messageId << Kind::Listed << ""
        << "";
    QTest::newRow("message ID with a bad number")
        << "-12 <abc@example.test>" << messageId << Kind::Skipped << ""
        << "";
    QTest::newRow("message ID line without a space")
        << "12<abc@example.test>" << messageId << Kind::Skipped << ""
        << "";
}

void tst_HeaderLines::classify()
{
    QFETCH(QString, line);
    QFETCH(Field, field);
    const LineRows rows = HeaderLines::classify(line, field);
    QTEST(rows.kind, "kind");
    QTEST(rows.resultText, "resultText");
    QTEST(rows.resultTag, "resultTag");
    // Skipped lines carry article 0; all others carry the parsed number, which must exist for
    // them.
    QCOMPARE(rows.article, rows.kind == Kind::Skipped ? 0 : *HeaderLines::articleNumber(line));
}

// Only the three parts of Song reach subjects, each unchanged and tagged kSubjectTag. Only the
// (1/3) part adds a result row, tagged 12 and given the picture. The (0/3) part, the unmarked
// line, the jpg subject and the bad number add nothing and report article 0.
void tst_HeaderLines::onePostingGivesOneResultRow()
{
    ItemList subjects, messageIds, results;
    const MessageLists lists { &subjects, &messageIds, &results, kMessagePicture };
    const QStringList lines { "12 Song (1/3)", "13 Song (2/3)", "14 Song (3/3)", "15 Song (0/3)",
        "16 Song", "17 Pic.JpG (1/1)", "x Song (1/1)" };
    QList<qint32> articles;
    for (const QString &line : lines)
        articles << addHeaderLine(line, Field::Subject, lists).article;

    QCOMPARE(articles, (QList<qint32> { 12, 13, 14, 0, 0, 0, 0 }));
    QCOMPARE(texts(subjects), lines.mid(0, 3));
    QCOMPARE(tags(subjects), QStringList(3, kSubjectTag));
    QCOMPARE(texts(results), QStringList { "Song (1/3)" });
    QCOMPARE(tags(results), QStringList { "12" });
    QCOMPARE(results.picture(0), kMessagePicture);
    QCOMPARE(messageIds.count(), 0);

    // Message-ID lines go to their own list, with the whole line as text and an empty tag, and
    // leave subjects as they were.
    addHeaderLine(u"12 <a@b>"_s, Field::MessageId, lists);
    addHeaderLine(u"13 <c@d>"_s, Field::MessageId, lists);
    QCOMPARE(texts(messageIds), (QStringList { "12 <a@b>", "13 <c@d>" }));
    QCOMPARE(tags(messageIds), QStringList(2, QString()));
    QCOMPARE(subjects.count(), 3);
}

// With picture -1 the list passed for results is used as it is: the new row goes after the row
// already there and keeps -1 as its picture.
void tst_HeaderLines::notShownRowsGoToTheScratchList()
{
    ItemList subjects, messageIds, scratch;
    scratch.appendItem(u"left from a search"_s);
    const MessageLists lists { &subjects, &messageIds, &scratch, -1 };
    const LineRows rows = addHeaderLine(u"40 A [01/02]"_s, Field::Subject, lists);
    QCOMPARE(rows.kind, Kind::Posting);
    QCOMPARE(texts(scratch), (QStringList { "left from a search", "A [01/02]" }));
    QCOMPARE(scratch.tag(1), u"40"_s);
    QCOMPARE(scratch.picture(1), -1);
}

// Subject rows are inserted at the list's current index: the first two lines go in order, then,
// with index 0 set, B's row lands at the top.
void tst_HeaderLines::subjectRowsGoInAtTheCurrentIndex()
{
    ItemList subjects, messageIds, results;
    const MessageLists lists { &subjects, &messageIds, &results, kMessagePicture };
    addHeaderLine(u"1 A (1/2)"_s, Field::Subject, lists);
    addHeaderLine(u"2 A (2/2)"_s, Field::Subject, lists);
    subjects.setCurrentIndex(0);
    addHeaderLine(u"3 B (2/2)"_s, Field::Subject, lists);
    QCOMPARE(texts(subjects), (QStringList { "3 B (2/2)", "1 A (1/2)", "2 A (2/2)" }));
}

// The first append holds half the line and no line end, so takeLine gives nothing yet. Once the
// rest arrives both lines come out, and the subject row keeps all 2 + 100,000 + 6 characters: '7
// ', the name and ' (1/2)'.
void tst_HeaderLines::hundredThousandCharacterLineIsKeptWhole()
{
    const QByteArray name(100'000, 'n');
    LineBuffer buffer;
    buffer.append("7 " + name.left(50'000));
    QVERIFY(!buffer.takeLine());
    buffer.append(name.mid(50'000) + " (1/2)\r\n8 x (2/2)\r\n");

    ItemList subjects, messageIds, results;
    const MessageLists lists { &subjects, &messageIds, &results, kMessagePicture };
    while (const std::optional<QString> line = buffer.takeLine())
        addHeaderLine(*line, Field::Subject, lists);
    QCOMPARE(subjects.count(), 2);
    QCOMPARE(subjects.text(0).size(), 2 + 100'000 + 6);
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.text(0), QString::fromLatin1(name) + u" (1/2)"_s);
}

// SetMessageIcons must set every row's picture to the index given, report it as one list reset
// with no per-row change signal, and leave redraw() returning true.
void tst_HeaderLines::SetMessageIcons()
{
    ItemList results;
    for (int i = 0; i < 3; ++i)
        results.insertItem(i, u"row"_s, QString::number(i));
    QSignalSpy changed(&results, &ItemList::itemsChanged);
    QSignalSpy reset(&results, &ItemList::listReset);

    HeaderLines::SetMessageIcons(results, kMessagePicture);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(results.picture(i), kMessagePicture);
    QVERIFY(results.redraw());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(reset.count(), 1);
}

// cacheBaseName turns dots into underscores and a real underscore into %5F, so the two stay apart.
// Slashes, backslashes, percent signs, blanks, control characters and each UTF-8 byte beyond ASCII
// become %XX. Other punctuation, such as +, stays as it is.
void tst_HeaderLines::cacheFiles_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("base");

    QTest::newRow("dots become underscores") << "alt.binaries.sounds.mp3"
                                             << "alt_binaries_sounds_mp3";
    QTest::newRow("several dots in a row") << "a..b."
                                           << "a__b_";
    QTest::newRow("an underscore of its own is told apart") << "alt.bin_x"
                                                            << "alt_bin%5Fx";
    QTest::newRow("other punctuation stays") << "comp.lang.c++"
                                             << "comp_lang_c++";
    QTest::newRow("parent folders") << "../../x"
                                    << "__%2F__%2Fx";
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "%2Fetc%2Fpasswd";
    QTest::newRow("backslashes") << "..\\..\\x"
                                 << "__%5C__%5Cx";
    // Escaping % as well means a name already holding %2F cannot end up equal to one holding a
    // slash.
    QTest::newRow("percent itself") << "a%2Fb"
                                    << "a%252Fb";
    QTest::newRow("control characters and blanks") << u"a\nb\x01 c"_s << "a%0Ab%01%20c";
    QTest::newRow("beyond ASCII, byte by byte") << u"alt.bin.caf\u00e9"_s << "alt_bin_caf%C3%A9";
    QTest::newRow("empty name") << ""
                                << "";
}

void tst_HeaderLines::cacheFiles()
{
    QFETCH(QString, group);
    QFETCH(QString, base);
    QTEST(cacheBaseName(group), "base");

    // The folder ends in a punctuation mark and is used as given; with or without a trailing slash
    // the three paths must come out the same.
    const QString folder = u"/opt/Haulwave!"_s;
    for (const QString &given : { folder, folder + u'/' }) {
        const CacheFiles files = HeaderLines::cacheFiles(given, group);
        // Results, subjects and message IDs get the suffixes _1, _2 and _3, each with the .~tmp
        // extension.
        QCOMPARE(files.results, folder + u'/' + base + u"_1.~tmp"_s);
        QCOMPARE(files.subjects, folder + u'/' + base + u"_2.~tmp"_s);
        QCOMPARE(files.messageIds, folder + u'/' + base + u"_3.~tmp"_s);
        // After cleaning, the parent of every path must be the folder itself, so no group name
        // places a file anywhere else.
        for (const QString &path : { files.results, files.subjects, files.messageIds })
            QCOMPARE(QFileInfo(QDir::cleanPath(path)).absolutePath(), folder);
    }
}

// A base name longer than kMaxBaseBytes is cut to exactly that length, keeps its start and has a
// '~' 17 characters from its end. Two names that share their first 413 characters must still give
// different results. Calling again with the same name must give the same result.
void tst_HeaderLines::longGroupNamesStayApart()
{
    const QString start = u"alt.binaries."_s + QString(400, u'x');
    const QString one = cacheBaseName(start + u".one"_s);
    const QString two = cacheBaseName(start + u".two"_s);
    QCOMPARE(one.size(), kMaxBaseBytes);
    QCOMPARE(two.size(), kMaxBaseBytes);
    QVERIFY(one != two);
    QVERIFY(one.startsWith(u"alt_binaries_xxx"_s));
    QVERIFY(QStringView(one).sliced(kMaxBaseBytes - 17).startsWith(u'~'));
    QCOMPARE(cacheBaseName(start + u".one"_s), one);
    // With '_1.~tmp' appended, the whole file name must fit in 255 UTF-8 bytes.
    const qsizetype fileNameBytes = (one + u"_1.~tmp"_s).toUtf8().size();
    QVERIFY(fileNameBytes <= 255);
}

// Creates a full application object, unlike the appless mains of the other tests.
QTEST_MAIN(tst_HeaderLines)
#include "tst_headerlines.moc"
