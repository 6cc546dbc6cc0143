/*
 * Exercises ItemList, a list whose items each carry a text, a tag, a number, a picture index and a
 * selection flag. The tests cover searching, inserting and removing, the current index, selection,
 * change signals, deferred redraw, colour marks, and saving to and loading from files. Helpers in
 * the anonymous namespace fill a list, read its texts and tags back, and build raw pieces of the
 * saved format so tests can write deliberately damaged files. Each data-driven slot pairs with a
 * _data slot that adds rows, and it builds a fresh ItemList per row. File tests share one
 * temporary directory member and use distinct file names in it, except the failed-save test, which
 * needs a directory of its own.
 */
#include "components/ItemList.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <string>
#include <sys/resource.h>

namespace {

// Appends each text at the current count, so order is kept. tags.value(i) yields an empty QString
// past the end of tags, so the tags argument may be shorter or omitted.
void fill(ItemList &list, const QStringList &texts, const QStringList &tags = {})
{
    for (int i = 0; i < texts.size(); ++i)
        list.insertItem(list.count(), texts[i], tags.value(i));
}

// Collects every item's text in index order, so a whole list can be checked with one QCOMPARE.
QStringList texts(const ItemList &list)
{
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
        result << list.text(i);
    return result;
}

// Collects every item's tag in index order, the tag counterpart of texts().
QStringList tags(const ItemList &list)
{
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
        result << list.tag(i);
    return result;
}

// Pieces of the saved format (texts in their two-byte form), for files damaged on purpose.
QByteArray u32(quint32 value)
{
    // Four zero bytes overwritten in little-endian order; for example, 1 becomes 01 00 00 00.
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// Header as the damaged-file rows lay it out: the literal marker bytes, a two-byte little-endian
// version, then a four-byte item count. header(2) is therefore 6 + 2 + 4 = 12 bytes.
QByteArray header(quint32 count, quint16 version = 1)
{
    QByteArray bytes("HWLIST");
    // Low byte first, then high byte, so version 2 becomes 02 00.
    bytes.append(char(version & 0xff)).append(char(version >> 8));
    return bytes + u32(count);
}

QByteArray savedText(const QString &text)
{
    // The length counts UTF-16 code units, not bytes. Each unit is then written as two bytes, low
    // byte first, so "a" becomes 01 00 00 00 61 00.
    QByteArray bytes = u32(quint32(text.size()));
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return bytes;
}

QByteArray savedItem(const QString &text, const QString &tag)
{
    // Text, tag, number 0 and picture -1, which is written as 0xffffffff. These are the same
    // defaults appendItem gives, as insertKeepsEveryField checks.
    return savedText(text) + savedText(tag) + u32(0) + u32(quint32(-1));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which callers see through isEmpty() or a
    // byte comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// QtTest object: QTEST_GUILESS_MAIN runs each private slot as a test function, and a slot named
// X_data supplies the rows for slot X.
class TestItemList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findItem_data();
    void findItem();
    void findContainsAgreesWithPlainSearch();
    void insertItem_data();
    void insertItem();
    void insertKeepsEveryField();
    void removeItem_data();
    void removeItem();
    void currentIndex_data();
    void currentIndex();
    void selection();
    void outOfRangeIndexes_data();
    void outOfRangeIndexes();
    void signalsDescribeEachChange();
    void clearing_data();
    void clearing();
    void itemsInAndOutKeepTextMemoryBounded();
    void redrawOffEmitsOneResetAtTheEnd();
    void colourMark_data();
    void colourMark();
    void saveLoadRoundTrip_data();
    void saveLoadRoundTrip();
    void loadReplacesItemsSelectionAndCurrent();
    void truncatedFileGivesBackEveryCompleteItem();
    void damagedFile_data();
    void damagedFile();
    void missingFileLeavesListEmpty();
    void failedSaveLeavesOldFileIntact();
    void saveIntoMissingFolderFails();

private:
    // Removed together with its contents when the test object is destroyed. Each file test writes
    // its own file name here, so rows and tests do not overwrite one another's files.
    QTemporaryDir m_dir;
};

// Each row gives the items, the needle, the search mode, the start index and the expected hit, or
// -1. As the rows show, mode 1 compares the whole text, 2 looks for the needle inside the text, 5
// compares the whole tag and 6 looks inside the tag. Every mode is case-sensitive, and mode 3
// matches nothing.
void TestItemList::findItem_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");

    // An empty tag list makes fill give every item an empty tag.
    const QStringList none;
    QTest::newRow("empty list finds nothing") << none << none << "a" << 2 << 0 << -1;
    QTest::newRow("mode 2 finds 12 in 1234")
        << QStringList { "99", "1234" } << none << "12" << 2 << 0 << 1;
    QTest::newRow("mode 1 does not match 12 against 1234")
        << QStringList { "1234" } << none << "12" << 1 << 0 << -1;
    QTest::newRow("mode 1 matches the whole text")
        << QStringList { "1234", "12" } << none << "12" << 1 << 0 << 1;
    QTest::newRow("mode 1 respects letter case")
        << QStringList { "Song.mp3" } << none << "song.mp3" << 1 << 0 << -1;
    QTest::newRow("mode 2 respects letter case")
        << QStringList { "Song.MP3" } << none << ".mp3" << 2 << 0 << -1;
    QTest::newRow("mode 2 returns the first match")
        << QStringList { "a", "xab", "ab" } << none << "ab" << 2 << 0 << 1;
    QTest::newRow("mode 2 needle longer than every text")
        << QStringList { "ab", "abc" } << none << "abcd" << 2 << 0 << -1;
    // Every string contains the empty string, so the first item, index 0, wins.
    QTest::newRow("mode 2 empty needle matches the first item")
        << QStringList { "x", "y" } << none << "" << 2 << 0 << 0;
    QTest::newRow("mode 5 matches the whole tag")
        << QStringList { "a", "b" } << QStringList { "ftp://h/f", "http://h/f" } << "http://h/f"
        << 5 << 0 << 1;
    QTest::newRow("mode 5 does not match part of a tag")
        << QStringList { "a" } << QStringList { "http://h/f" } << "http://h" << 5 << 0 << -1;
    QTest::newRow("mode 5 ignores texts")
        << QStringList { "key" } << QStringList { "other" } << "key" << 5 << 0 << -1;
    QTest::newRow("mode 6 finds part of a tag")
        << QStringList { "a", "b" } << QStringList { "", "http://h/song.mp3" } << "song" << 6 << 0
        << 1;
    QTest::newRow("mode 6 respects letter case")
        << QStringList { "a" } << QStringList { "HTTP://H/F" } << "http://" << 6 << 0 << -1;
    QTest::newRow("mode 6 on items without tags finds nothing")
        << QStringList { "a", "b" } << none << "a" << 6 << 0 << -1;
    // The start index is inclusive: starting at 1 skips the match at 0 and returns the next one,
    // at 2.
    QTest::newRow("start skips earlier matches")
        << QStringList { "ab", "x", "ab" } << none << "ab" << 1 << 1 << 2;
    QTest::newRow("start on the match finds it")
        << QStringList { "x", "ab" } << none << "ab" << 2 << 1 << 1;
    QTest::newRow("start past the end finds nothing")
        << QStringList { "ab" } << none << "ab" << 1 << 1 << -1;
    // A negative start behaves like 0.
    QTest::newRow("negative start searches from the first item")
        << QStringList { "ab" } << none << "ab" << 1 << -5 << 0;
    // The colour mark is part of the stored text, so a whole-text comparison with "song" fails.
    QTest::newRow("colour mark belongs to the text for mode 1")
        << QStringList { QStringLiteral("\x03"
                                        "3song") }
        << none << "song" << 1 << 0 << -1;
    QTest::newRow("colour mark does not hide the text from mode 2")
        << QStringList { QStringLiteral("\x03"
                                        "3song") }
        << none << "song" << 2 << 0 << 0;
    // Both the text and the tag hold the needle, which shows that mode 3 searches neither field.
    QTest::newRow("unknown mode 3 finds nothing")
        << QStringList { "ab" } << QStringList { "ab" } << "ab" << 3 << 0 << -1;
}

void TestItemList::findItem()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, tags);
    QFETCH(QString, needle);
    QFETCH(int, mode);
    QFETCH(int, start);
    QFETCH(int, expected);

    ItemList list;
    fill(list, texts, tags);
    // Expects the index of the first match at or after start, or -1.
    QCOMPARE(list.findItem(needle, mode, start), expected);
}

void TestItemList::findContainsAgreesWithPlainSearch()
{
    // Texts of every length up to 40 over a two-letter alphabet, with some non-Latin-1
    // characters: needles of every length then meet near misses at every position,
    // across every width the search compares at once.
    QRandomGenerator generator(7);
    // "a" and "b" appear twice each, so they are drawn more often and near misses are common.
    // U+00FF is the highest Latin-1 code point, and the emoji occupies two UTF-16 units.
    const QString alphabet = QStringLiteral(u"abab\u00ff\U0001F3B5");
    // Draws characters until the length is reached. The two-unit emoji can overshoot by one, and
    // left() then trims it, which may leave a lone high surrogate at the end.
    const auto randomText = [&](int length) {
        QString text;
        while (text.size() < length)
            text += alphabet[generator.bounded(alphabet.size())];
        return text.left(length);
    };
    QStringList texts;
    for (int length = 0; length <= 40; ++length)
        texts << randomText(length) << randomText(length);
    ItemList list;
    // Each tag equals its text, so the tag search must return the same index as the text search.
    fill(list, texts, texts);

    for (int needleLength = 1; needleLength <= 12; ++needleLength) {
        for (int round = 0; round < 40; ++round) {
            const QString needle = randomText(needleLength);
            // Reference answer: the first index whose text contains the needle by
            // QString::contains, or -1.
            qsizetype expected = -1;
            for (qsizetype i = 0; i < texts.size() && expected < 0; ++i)
                if (texts[i].contains(needle))
                    expected = i;
            // Called without a start, both kinds of search must agree with the linear scan above.
            QCOMPARE(list.findItem(needle, ItemList::TextContains), int(expected));
            QCOMPARE(list.findItem(needle, ItemList::TagContains), int(expected));
        }
    }
}

// Each row gives the starting items, the position passed, the index insertItem should return, and
// the resulting texts. Negative positions and positions beyond the count append.
void TestItemList::insertItem_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<QStringList>("after");

    const QStringList abc { "a", "b", "c" };
    QTest::newRow("at the count appends") << abc << 3 << 3 << QStringList { "a", "b", "c", "new" };
    QTest::newRow("at 0 goes first") << abc << 0 << 0 << QStringList { "new", "a", "b", "c" };
    QTest::newRow("in the middle goes before that item")
        << abc << 1 << 1 << QStringList { "a", "new", "b", "c" };
    QTest::newRow("at -1 appends") << abc << -1 << 3 << QStringList { "a", "b", "c", "new" };
    QTest::newRow("past the count appends")
        << abc << 9 << 3 << QStringList { "a", "b", "c", "new" };
    QTest::newRow("into an empty list at 0") << QStringList() << 0 << 0 << QStringList { "new" };
    QTest::newRow("into an empty list at -1") << QStringList() << -1 << 0 << QStringList { "new" };
}

void TestItemList::insertItem()
{
    QFETCH(QStringList, before);
    QFETCH(int, position);
    QFETCH(int, expectedIndex);
    QFETCH(QStringList, after);

    ItemList list;
    fill(list, before);
    // insertItem returns the index where the item landed; for example, position 9 in a three-item
    // list returns 3.
    QCOMPARE(list.insertItem(position, QStringLiteral("new")), expectedIndex);
    QCOMPARE(texts(list), after);
    QCOMPARE(list.count(), after.size());
}

// Shows what the short forms fill in: appendItem returns the new index, with an empty tag, number
// 0, picture -1 and no selection.
void TestItemList::insertKeepsEveryField()
{
    ItemList list;
    // After the text come the tag, item number 7 and picture 3.
    list.insertItem(0, QStringLiteral("text"), QStringLiteral("tag"), 7, 3);
    QCOMPARE(list.appendItem(QStringLiteral("appended")), 1);

    QCOMPARE(list.text(0), QStringLiteral("text"));
    QCOMPARE(list.tag(0), QStringLiteral("tag"));
    QCOMPARE(list.itemNumber(0), 7);
    QCOMPARE(list.picture(0), 3);
    QVERIFY(!list.isSelected(0));
    QCOMPARE(list.tag(1), QString());
    QCOMPARE(list.itemNumber(1), 0);
    QCOMPARE(list.picture(1), -1);

    // Each setter replaces only its own field, so the other fields checked below keep their set
    // values.
    list.setText(1, QStringLiteral("changed"));
    list.setTag(1, QStringLiteral("t"));
    list.setItemNumber(1, -4);
    list.setPicture(1, 12);
    QCOMPARE(list.text(1), QStringLiteral("changed"));
    QCOMPARE(list.tag(1), QStringLiteral("t"));
    QCOMPARE(list.itemNumber(1), -4);
    QCOMPARE(list.picture(1), 12);
}

// Removes from a four-item list a–d whose tags are ta–td; an index of -1 or the count leaves the
// list unchanged.
void TestItemList::removeItem_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("first moves the rest up") << 0 << QStringList { "b", "c", "d" };
    QTest::newRow("middle moves later items up") << 2 << QStringList { "a", "b", "d" };
    QTest::newRow("last") << 3 << QStringList { "a", "b", "c" };
    QTest::newRow("-1 removes nothing") << -1 << QStringList { "a", "b", "c", "d" };
    QTest::newRow("count removes nothing") << 4 << QStringList { "a", "b", "c", "d" };
}

void TestItemList::removeItem()
{
    QFETCH(int, index);
    QFETCH(QStringList, after);

    ItemList list;
    fill(list, { "a", "b", "c", "d" }, { "ta", "tb", "tc", "td" });
    list.removeItem(index);
    QCOMPARE(texts(list), after);
    // Expected tags are rebuilt from the surviving texts by prefixing 't', so each tag must move
    // together with its text.
    QStringList expectedTags;
    for (const QString &text : after)
        expectedTags << QLatin1Char('t') + text;
    QCOMPARE(tags(list), expectedTags);
}

// Each row gives the operation, its argument and the expected current index. An expected value of
// 2 means the operation left the current item alone.
void TestItemList::currentIndex_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("expected");

    // The list holds five items and item 2 is current before the operation.
    QTest::newRow("removing the current item leaves none") << "remove" << 2 << -1;
    // Removing index 0 shifts item "c" up from index 2 to index 1.
    QTest::newRow("removing an earlier item moves it up") << "remove" << 0 << 1;
    QTest::newRow("removing a later item keeps it") << "remove" << 4 << 2;
    QTest::newRow("inserting before it moves it down") << "insert" << 1 << 3;
    // Inserting at the current position puts the new item before it, so the current item moves to
    // 3.
    QTest::newRow("inserting at it moves it down") << "insert" << 2 << 3;
    QTest::newRow("appending keeps it") << "insert" << -1 << 2;
    QTest::newRow("clearing leaves none") << "clear" << 0 << -1;
    QTest::newRow("clearing, keeping memory, leaves none") << "clearKeepingMemory" << 0 << -1;
    QTest::newRow("setting -1 leaves none") << "set" << -1 << -1;
    QTest::newRow("setting the last item") << "set" << 4 << 4;
    // Only -1 or a valid index is accepted; 5 in a five-item list and -2 leave the current index
    // at 2.
    QTest::newRow("setting the count is ignored") << "set" << 5 << 2;
    QTest::newRow("setting below -1 is ignored") << "set" << -2 << 2;
}

void TestItemList::currentIndex()
{
    QFETCH(QString, operation);
    QFETCH(int, argument);
    QFETCH(int, expected);

    ItemList list;
    // A new list has no current item, and filling it does not pick one.
    QCOMPARE(list.currentIndex(), -1);
    fill(list, { "a", "b", "c", "d", "e" });
    QCOMPARE(list.currentIndex(), -1);
    list.setCurrentIndex(2);
    QCOMPARE(list.currentIndex(), 2);
    const QString currentText = list.text(2);

    // Created after setCurrentIndex(2), so the spy records only signals from the operation below.
    QSignalSpy changed(&list, &ItemList::currentIndexChanged);
    // A view hearing of the new or removed row must already see the new current index.
    QList<int> seenByView;
    connect(&list, &ItemList::itemsInserted, this, [&] { seenByView << list.currentIndex(); });
    connect(&list, &ItemList::itemsRemoved, this, [&] { seenByView << list.currentIndex(); });
    // Runs the row's operation; any other name falls through to setCurrentIndex.
    if (operation == QLatin1String("remove"))
        list.removeItem(argument);
    else if (operation == QLatin1String("insert"))
        list.insertItem(argument, QStringLiteral("new"));
    else if (operation == QLatin1String("clear"))
        list.clear();
    else if (operation == QLatin1String("clearKeepingMemory"))
        list.clearKeepingMemory();
    else
        list.setCurrentIndex(argument);

    QCOMPARE(list.currentIndex(), expected);
    for (const int seen : seenByView)
        QCOMPARE(seen, expected);
    // When the current index stays at 2, no signal may fire. Otherwise exactly one fires, carrying
    // the new index.
    if (expected == 2) {
        QCOMPARE(changed.count(), 0);
    } else {
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), expected);
    }
    // A current index that moved still points at the same item.
    if (expected >= 0 && operation != QLatin1String("set"))
        QCOMPARE(list.text(expected), currentText);
}

void TestItemList::selection()
{
    ItemList list;
    // selectAll on an empty list selects nothing and does no harm.
    list.selectAll();
    QCOMPARE(list.selectedCount(), 0);

    fill(list, { "a", "b", "c", "d" });
    QCOMPARE(list.selectedCount(), 0);
    list.setSelected(1, true);
    list.setSelected(3, true);
    // Selecting an item that is already selected does not count it twice.
    list.setSelected(3, true);
    QCOMPARE(list.selectedCount(), 2);
    QVERIFY(list.isSelected(1));
    QVERIFY(!list.isSelected(2));

    // Removing selected "b" lowers the count, and the flag of "d" moves up with its item from
    // index 3 to 2.
    list.removeItem(1);
    QCOMPARE(list.selectedCount(), 1);
    QVERIFY(list.isSelected(2)); // "d" moved up with its flag

    list.selectAll();
    QCOMPARE(list.selectedCount(), 3);
    for (int i = 0; i < list.count(); ++i)
        QVERIFY(list.isSelected(i));
    // A new item starts unselected and shifts the others' flags without changing the count.
    list.insertItem(0, QStringLiteral("new"));
    QCOMPARE(list.selectedCount(), 3);
    QVERIFY(!list.isSelected(0));

    // The range is clipped to the list, so -3..1 covers items 0 and 1 inclusive. Item 0 was
    // already unselected, so only item 1 changes and the count goes from 3 to 2.
    list.setRangeSelected(-3, 1, false);
    QCOMPARE(list.selectedCount(), 2);
    QVERIFY(!list.isSelected(1));

    list.deselectAll();
    QCOMPARE(list.selectedCount(), 0);
    list.selectAll();
    // clear drops the selection flags together with the items.
    list.clear();
    QCOMPARE(list.selectedCount(), 0);
}

// Values just outside both ends of a two-item list, plus the int extremes, which would overflow
// careless range arithmetic.
void TestItemList::outOfRangeIndexes_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    QTest::newRow("count") << 2;
    QTest::newRow("largest int") << std::numeric_limits<int>::max();
    QTest::newRow("smallest int") << std::numeric_limits<int>::min();
}

// Getters must return the defaults, setters and removeItem must change nothing, and neither
// itemsChanged nor selectionChanged may fire.
void TestItemList::outOfRangeIndexes()
{
    QFETCH(int, index);
    ItemList list;
    fill(list, { "a", "b" }, { "ta", "tb" });
    QSignalSpy changed(&list, &ItemList::itemsChanged);
    QSignalSpy selection(&list, &ItemList::selectionChanged);

    QCOMPARE(list.text(index), QString());
    QCOMPARE(list.tag(index), QString());
    QCOMPARE(list.itemNumber(index), 0);
    QCOMPARE(list.picture(index), -1);
    QVERIFY(!list.isSelected(index));

    list.setText(index, QStringLiteral("x"));
    list.setTag(index, QStringLiteral("x"));
    list.setItemNumber(index, 5);
    list.setPicture(index, 5);
    list.setSelected(index, true);
    list.removeItem(index);

    QCOMPARE(texts(list), QStringList({ "a", "b" }));
    QCOMPARE(tags(list), QStringList({ "ta", "tb" }));
    QCOMPARE(list.selectedCount(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(selection.count(), 0);
}

// Logs every signal with its inclusive first..last range, and for the structural signals also the
// count seen at emission.
void TestItemList::signalsDescribeEachChange()
{
    ItemList list;
    fill(list, { "a", "b" });
    QList<QString> log;
    // "About to" signals come while the list still has its old count, the others after.
    connect(&list, &ItemList::itemsAboutToBeInserted, this, [&](int first, int last) {
        log << QStringLiteral("aboutToInsert %1 %2 count %3")
                   .arg(first)
                   .arg(last)
                   .arg(list.count());
    });
    connect(&list, &ItemList::itemsInserted, this, [&](int first, int last) {
        log << QStringLiteral("inserted %1 %2 count %3").arg(first).arg(last).arg(list.count());
    });
    connect(&list, &ItemList::itemsAboutToBeRemoved, this, [&](int first, int last) {
        log << QStringLiteral("aboutToRemove %1 %2 count %3")
                   .arg(first)
                   .arg(last)
                   .arg(list.count());
    });
    connect(&list, &ItemList::itemsRemoved, this, [&](int first, int last) {
        log << QStringLiteral("removed %1 %2 count %3").arg(first).arg(last).arg(list.count());
    });
    connect(&list, &ItemList::itemsChanged, this,
        [&](int first, int last) { log << QStringLiteral("changed %1 %2").arg(first).arg(last); });
    connect(&list, &ItemList::selectionChanged, this, [&](int first, int last) {
        log << QStringLiteral("selection %1 %2").arg(first).arg(last);
    });
    connect(&list, &ItemList::aboutToBeReset, this,
        [&] { log << QStringLiteral("aboutToReset count %1").arg(list.count()); });
    connect(&list, &ItemList::listReset, this,
        [&] { log << QStringLiteral("reset count %1").arg(list.count()); });

    list.insertItem(1, QStringLiteral("new"));
    list.setText(2, QStringLiteral("B"));
    // Setting the same text again emits nothing, so "changed 2 2" appears only once in the log.
    list.setText(2, QStringLiteral("B"));
    list.setPicture(0, 4);
    list.setSelected(1, true);
    // selectAll reports a single range, 0 to 2, covering all three items, even though item 1 was
    // already selected.
    list.selectAll();
    list.removeItem(0);
    // clear reports a reset rather than a removal: aboutToReset sees two items and reset sees
    // none.
    list.clear();

    const QStringList expected {
        "aboutToInsert 1 1 count 2",
        "inserted 1 1 count 3",
        "changed 2 2",
        "changed 0 0",
        "selection 1 1",
        "selection 0 2",
        "aboutToRemove 0 0 count 3",
        "removed 0 0 count 2",
        "aboutToReset count 2",
        "reset count 0",
    };
    QCOMPARE(log, expected);
}

// Rows cross clear() with clearKeepingMemory() and redraw on with redraw off.
void TestItemList::clearing_data()
{
    QTest::addColumn<bool>("keepMemory");
    QTest::addColumn<bool>("redraw");
    QTest::newRow("clear") << false << true;
    QTest::newRow("clear, redraw off") << false << false;
    QTest::newRow("keeping memory") << true << true;
    QTest::newRow("keeping memory, redraw off") << true << false;
}

void TestItemList::clearing()
{
    // Both ways of clearing leave the same list and say so the same way; only the room
    // for items differs.
    QFETCH(bool, keepMemory);
    QFETCH(bool, redraw);
    ItemList list;
    // 1000 items with tags, numbers and picture 3, so there is a sizeable amount of text memory to
    // keep or release.
    for (int i = 0; i < 1000; ++i)
        list.insertItem(
            -1, QStringLiteral("item %1").arg(i), QStringLiteral("tag %1").arg(i), i, 3);
    // Selects items 10 through 19.
    list.setRangeSelected(10, 19, true);
    list.setCurrentIndex(500);
    // Set before the connections below, so any signal from this call is not logged.
    list.setRedraw(redraw);
    // Recorded so the keep-memory case can show the byte count is unchanged after clearing.
    const qsizetype textMemory = list.textMemory();
    QVERIFY(textMemory > 0);
    QList<QString> log;
    connect(&list, &ItemList::aboutToBeReset, this,
        [&] { log << QStringLiteral("aboutToReset count %1").arg(list.count()); });
    connect(&list, &ItemList::listReset, this,
        [&] { log << QStringLiteral("reset count %1").arg(list.count()); });
    connect(&list, &ItemList::currentIndexChanged, this,
        [&](int index) { log << QStringLiteral("current %1").arg(index); });

    if (keepMemory)
        list.clearKeepingMemory();
    else
        list.clear();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.currentIndex(), -1);
    QCOMPARE(list.selectedCount(), 0);
    QCOMPARE(list.text(0), QString());
    // clearKeepingMemory keeps the capacity and the text memory; clear brings both to 0.
    if (keepMemory) {
        QVERIFY(list.capacity() >= 1000);
        QCOMPARE(list.textMemory(), textMemory);
    } else {
        QCOMPARE(list.capacity(), 0);
        QCOMPARE(list.textMemory(), 0);
    }
    list.setRedraw(true);
    // With redraw on, the clear itself sends aboutToReset at 1000 items, then reset, then current
    // -1. With redraw off, nothing is sent during the clear, and setRedraw(true) sends one reset
    // pair on an already empty list, without a current-index signal.
    const QStringList expected = redraw
        ? QStringList {"aboutToReset count 1000", "reset count 0", "current -1"}
        : QStringList {"aboutToReset count 0", "reset count 0"};
    QCOMPARE(log, expected);

    // Refilled, the list is as good as new.
    list.insertItem(-1, QStringLiteral("again"), QStringLiteral("tag"), 7, 2);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.text(0), QStringLiteral("again"));
    QCOMPARE(list.tag(0), QStringLiteral("tag"));
    QCOMPARE(list.itemNumber(0), 7);
    QCOMPARE(list.picture(0), 2);
    QVERIFY(!list.isSelected(0));
    if (keepMemory)
        QCOMPARE(list.textMemory(), textMemory);
}

void TestItemList::itemsInAndOutKeepTextMemoryBounded()
{
    // A queue's way: added at the end, taken from the front, some retagged on the way,
    // for ever. The texts given up must not pile up, and those kept must stay intact
    // through every move to fresh memory.
    ItemList list;
    // The URL with its number plus 60 'p' characters makes each text long, so memory turns over
    // quickly.
    const auto textOf = [](int n) {
        return QStringLiteral("http://engine.test/search?q=song&page=%1").arg(n)
            + QString(60, QLatin1Char('p'));
    };
    // The é is a non-ASCII Latin-1 letter, so tags are not plain ASCII.
    const auto tagOf = [](int n) { return QStringLiteral("tag of page %1, café").arg(n); };
    // Number of items kept in the list throughout the run.
    constexpr int kLive = 1000;
    for (int n = 0; n < kLive; ++n)
        list.insertItem(-1, textOf(n), tagOf(n), n);
    // Runs until the list has moved its texts to fresh memory (it holds less than just
    // before) at least twice, and stops right after such a move: every item then went
    // through it.
    qsizetype most = 0;
    int moves = 0;
    int n = kLive;
    // The 200000 cap ends the loop if the memory never shrinks; QCOMPARE(moves, 2) then fails.
    for (; n < 200000 && moves < 2; ++n) {
        const qsizetype before = list.textMemory();
        list.removeItem(0);
        list.insertItem(-1, textOf(n), tagOf(n), n);
        // Every third step retags the item just appended at the end, so every item whose number m
        // has m % 3 == 0 ends up retagged.
        if (n % 3 == 0)
            list.setTag(kLive - 1, QStringLiteral("retagged %1").arg(n));
        most = std::max(most, list.textMemory());
        // A drop in textMemory over one step counts as a move to fresh memory.
        moves += list.textMemory() < before ? 1 : 0;
    }
    QCOMPARE(moves, 2);
    // Megabytes went through the list; it holds a thousand items of about 140 bytes.
    QVERIFY2(most < 3 * 1024 * 1024, qPrintable(QString::number(most)));
    // Memory the list gave back is filled with other data, so a text left behind in it
    // reads wrong.
    std::vector<std::string> scribbles;
    // 256 strings, each the size of a pool chunk and filled with '#', so freed chunks are likely
    // reused and overwritten.
    for (int i = 0; i < 256; ++i)
        scribbles.emplace_back(size_t(CompactText::Pool::kChunkSize), '#');
    QCOMPARE(list.count(), kLive);
    for (int i = 0; i < kLive; ++i) {
        // After the loop, n is one past the last number inserted, so index i holds item n - kLive
        // + i.
        const int m = n - kLive + i;
        QCOMPARE(list.text(i), textOf(m));
        QCOMPARE(list.itemNumber(i), m);
        // The expected tag follows the retag rule above.
        QCOMPARE(list.tag(i), m % 3 == 0 ? QStringLiteral("retagged %1").arg(m) : tagOf(m));
    }
}

void TestItemList::redrawOffEmitsOneResetAtTheEnd()
{
    ItemList list;
    fill(list, { "a", "b", "c" });
    list.setCurrentIndex(0);
    QSignalSpy inserted(&list, &ItemList::itemsInserted);
    QSignalSpy removed(&list, &ItemList::itemsRemoved);
    QSignalSpy changed(&list, &ItemList::itemsChanged);
    QSignalSpy selection(&list, &ItemList::selectionChanged);
    QSignalSpy current(&list, &ItemList::currentIndexChanged);
    QSignalSpy aboutToReset(&list, &ItemList::aboutToBeReset);
    QSignalSpy reset(&list, &ItemList::listReset);
    QSignalSpy redraw(&list, &ItemList::redrawChanged);

    // This call emits redrawChanged(false), which is why two redraw signals are counted later.
    list.setRedraw(false);
    QVERIFY(!list.redraw());
    for (int i = 0; i < 100; ++i)
        list.appendItem(QString::number(i));
    list.insertItem(0, QStringLiteral("first"));
    list.setText(1, QStringLiteral("A"));
    list.setPicture(2, 1);
    list.selectAll();
    list.removeItem(3);
    list.setCurrentIndex(5);
    // While redraw is off, no per-change, current-index or reset signal may fire, despite the
    // appends, edits, selection, removal and current-index change.
    QCOMPARE(inserted.count() + removed.count() + changed.count() + selection.count()
            + current.count() + reset.count(),
        0);
    // 3 + 100 + 1 - 1 = 103 items.
    QCOMPARE(list.count(), 103);

    list.setRedraw(true);
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    // One redrawChanged per state change, false and then true; the second carries true.
    QCOMPARE(redraw.count(), 2);
    QCOMPARE(redraw.at(1).at(0).toBool(), true);

    // Nothing changed while off: nothing to read again.
    list.setRedraw(false);
    list.setRedraw(true);
    QCOMPARE(reset.count(), 1);
}

// Each row gives the text, what colourMark should return (-1 when there is no mark) and the text
// with the mark removed. The rows show a mark is character 3 followed by a digit at the very
// start.
void TestItemList::colourMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("digit");
    QTest::addColumn<QString>("withoutMark");

    QTest::newRow("blue mark") << QStringLiteral("\x03"
                                                 "1song.mp3")
                               << 1 << "song.mp3";
    QTest::newRow("purple mark") << QStringLiteral("\x03"
                                                   "4song.mp3")
                                 << 4 << "song.mp3";
    QTest::newRow("digit 9 is a mark without a colour") << QStringLiteral("\x03"
                                                                          "9x")
                                                        << 9 << "x";
    QTest::newRow("mark alone") << QStringLiteral("\x03"
                                                  "3")
                                << 3 << "";
    QTest::newRow("no mark") << "song.mp3" << -1 << "song.mp3";
    QTest::newRow("character 3 without a digit") << QStringLiteral("\x03"
                                                                   "x1")
                                                 << -1
                                                 << QStringLiteral("\x03"
                                                                   "x1");
    QTest::newRow("character 3 alone") << QStringLiteral("\x03") << -1 << QStringLiteral("\x03");
    QTest::newRow("mark not at the start") << QStringLiteral("a\x03"
                                                             "1")
                                           << -1
                                           << QStringLiteral("a\x03"
                                                             "1");
    QTest::newRow("empty text") << "" << -1 << "";
}

void TestItemList::colourMark()
{
    QFETCH(QString, text);
    QFETCH(int, digit);
    QFETCH(QString, withoutMark);
    QCOMPARE(ItemList::colourMark(text), digit);
    // withoutColourMark's result goes through toString() for the comparison.
    QCOMPARE(ItemList::withoutColourMark(text).toString(), withoutMark);
}

// Rows cover tabs, CR/LF and lone CR, control characters, Latin-1 including U+00FF, scripts beyond
// Latin-1, a character outside the BMP, lone surrogates, NUL, 100 K-character fields, empty
// strings and an empty list.
void TestItemList::saveLoadRoundTrip_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("tags");

    QTest::newRow("tabs and line breaks") << QStringList { "a\tb", "line1\r\nline2", "\n", "\t" }
                                          << QStringList { "\t", "x\ny", "", "\r\n" };
    QTest::newRow("lone carriage returns")
        << QStringList { "a\rb", "\r" } << QStringList { "\r\r", "z" };
    QTest::newRow("colour marks") << QStringList { QStringLiteral("\x03"
                                                                  "1busy"),
        QStringLiteral("\x03"
                       "3good"),
        QStringLiteral("\x03") }
                                  << QStringList { QStringLiteral("\x03"
                                                                  "2"),
                                         "",
                                         QStringLiteral("\x03"
                                                        "4t") };
    QTest::newRow("U+00FF and other Latin-1 letters")
        << QStringList { QStringLiteral(u"\u00ff"), QStringLiteral(u"caf\u00e9 \u00ff\u00fe") }
        << QStringList { QStringLiteral(u"\u00ff\u00ff"), "" };
    QTest::newRow("non-ASCII scripts and emoji")
        << QStringList { QStringLiteral(u"\u65e5\u672c\u8a9e"), QStringLiteral(u"\U0001F3B5 song"),
               QStringLiteral(u"\u0411\u0443\u043a\u0432\u044b") }
        << QStringList { QStringLiteral(u"\u00e4\u00f6\u00fc"), "", QStringLiteral(u"\u03a9") };
    QTest::newRow("lone surrogates and NUL")
        << QStringList { QString(QChar(0xd800)), QString(QChar(u'\0')) + "x" }
        << QStringList { QString(QChar(0xdfff)), QString(2, QChar(u'\0')) };
    QTest::newRow("empty texts and tags")
        << QStringList { "", "", "x", "" } << QStringList { "", "t", "", "" };
    QTest::newRow("100 kB text") << QStringList { QString(100 * 1024, QChar(u'\u00ff')), "after" }
                                 << QStringList { QString(100 * 1024, QChar(u'a')), "" };
    QTest::newRow("no items") << QStringList() << QStringList();
}

void TestItemList::saveLoadRoundTrip()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, tags);

    ItemList list;
    for (int i = 0; i < texts.size(); ++i)
        list.insertItem(list.count(), texts[i], tags[i], i * 1000 - 1, i % 3 - 1);
    const QString path = m_dir.filePath(QStringLiteral("roundtrip.lst"));
    QVERIFY(list.saveToFile(path));

    ItemList loaded;
    QVERIFY(loaded.loadFromFile(path));
    // ::texts names the helper, because the local QStringList texts shadows it.
    QCOMPARE(::texts(loaded), texts);
    QCOMPARE(::tags(loaded), tags);
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(loaded.itemNumber(i), i * 1000 - 1);
        QCOMPARE(loaded.picture(i), i % 3 - 1);
    }
}

void TestItemList::loadReplacesItemsSelectionAndCurrent()
{
    const QString path = m_dir.filePath(QStringLiteral("replace.lst"));
    ItemList saved;
    fill(saved, { "x", "y" });
    QVERIFY(saved.saveToFile(path));

    ItemList list;
    fill(list, { "a", "b", "c" });
    list.selectAll();
    list.setCurrentIndex(2);
    QSignalSpy reset(&list, &ItemList::listReset);
    // Loading replaces the items, clears the selection and the current index, and emits exactly
    // one listReset.
    QVERIFY(list.loadFromFile(path));
    QCOMPARE(texts(list), QStringList({ "x", "y" }));
    QCOMPARE(list.selectedCount(), 0);
    QCOMPARE(list.currentIndex(), -1);
    QCOMPARE(reset.count(), 1);
}

void TestItemList::truncatedFileGivesBackEveryCompleteItem()
{
    const QStringList original { "first\titem",
        QStringLiteral("\x03"
                       "2second"),
        "", "last" };
    const QStringList originalTags { "t1", "", "t3", "t4" };
    ItemList list;
    fill(list, original, originalTags);
    const QString path = m_dir.filePath(QStringLiteral("whole.lst"));
    QVERIFY(list.saveToFile(path));
    const QByteArray whole = readAll(path);
    QVERIFY(!whole.isEmpty());

    // Cut the file at every length: what loads is always a prefix of the items, it grows
    // with the length, and only the whole file reports no damage.
    const QString cutPath = m_dir.filePath(QStringLiteral("cut.lst"));
    int previous = 0;
    // Every proper prefix of the file, from 0 bytes up to one byte short of the whole.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        QVERIFY(writeAll(cutPath, whole.left(length)));
        ItemList loaded;
        // Every cut file must report failure; the length in the message shows where it did not.
        QVERIFY2(!loaded.loadFromFile(cutPath), qPrintable(QString::number(length)));
        QVERIFY(loaded.count() >= previous);
        // A cut file never yields all four items.
        QVERIFY(loaded.count() < original.size());
        QCOMPARE(texts(loaded), original.mid(0, loaded.count()));
        QCOMPARE(tags(loaded), originalTags.mid(0, loaded.count()));
        previous = loaded.count();
    }
    // One byte short loses the last item only.
    QCOMPARE(previous, original.size() - 1);
}

void TestItemList::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("readable");

    // 4096 bytes from a fixed seed, so the row is identical on every run.
    QByteArray random(4096, '\0');
    QRandomGenerator generator(20240611);
    for (char &byte : random)
        byte = char(generator.bounded(256));

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("random bytes") << random << QStringList();
    QTest::newRow("plain text") << QByteArray("song.mp3\r\nother.mp3\r\n") << QStringList();
    // A valid item behind a version-2 header still yields nothing.
    QTest::newRow("unknown version") << header(1, 2) + savedItem("a", "b") << QStringList();
    // A count of 0xffffffff with no item data after it must yield no items.
    QTest::newRow("huge item count and no items") << header(0xffffffffu) << QStringList();
    // A text length far beyond the 64 bytes that follow.
    QTest::newRow("huge one-byte text length")
        << header(1) + u32(0xffffffffu) + QByteArray(64, 'a') << QStringList();
    // A tag length of 0x7fffffff after a valid text, with nothing after it.
    QTest::newRow("huge two-byte tag length")
        << header(1) + savedText("a") + u32(0x7fffffffu) << QStringList();
    // The second item's huge length stops the load, but the complete first item is kept.
    QTest::newRow("good item then a huge length") << header(2) + savedItem("good", "tag")
            + u32(0x7fffffffu) + random << QStringList { "good" };
    QTest::newRow("good items then random bytes") << header(3) + savedItem("one", "")
            + savedItem("two", "t") + random << QStringList { "one", "two" };
    // Trailing bytes after the counted items make the load report failure, even though the item
    // itself is returned.
    QTest::newRow("bytes after the last item")
        << header(1) + savedItem("only", "") + QByteArray("junk") << QStringList { "only" };
}

void TestItemList::damagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, readable);

    const QString path = m_dir.filePath(QStringLiteral("damaged.lst"));
    QVERIFY(writeAll(path, bytes));
    ItemList list;
    fill(list, { "old" });
    // Every row fails to load, and "old" is never kept; only the readable items remain.
    QVERIFY(!list.loadFromFile(path));
    QCOMPARE(texts(list), readable);
}

void TestItemList::missingFileLeavesListEmpty()
{
    ItemList list;
    fill(list, { "old" });
    list.setCurrentIndex(0);
    // A missing file also empties the list and clears the current index.
    QVERIFY(!list.loadFromFile(m_dir.filePath(QStringLiteral("does-not-exist.lst"))));
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.currentIndex(), -1);
}

void TestItemList::failedSaveLeavesOldFileIntact()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.fav"));
    ItemList old;
    fill(old, { "old one", "old two" }, { "ftp://a/", "ftp://b/" });
    QVERIFY(old.saveToFile(path));
    const QByteArray before = readAll(path);

    // A file-size limit makes the write fail half-way through, as a full disk would; it
    // binds every user, root included. Writing in place would leave a cut file behind.
    ItemList bigger;
    fill(bigger, { QString(512 * 1024, QChar(u'x')), "second" });
    // The original limit is saved so it can be restored right after the save.
    rlimit saved {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which terminates the process by default. Ignoring it
    // makes the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 512 K characters exceed 64 KiB whether each is stored in one byte or two, while the old
    // two-item file fits well under the limit.
    limited.rlim_cur = 64 * 1024;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    const bool written = bigger.saveToFile(path);
    // Restored before any check, because a failing QVERIFY returns early and would otherwise leave
    // the process limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    // The old file must be byte-for-byte unchanged.
    QCOMPARE(readAll(path), before);
    // Hidden files are listed too, so a leftover dot-named temporary file would also fail the
    // comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("sites.fav") });
    ItemList loaded;
    QVERIFY(loaded.loadFromFile(path));
    QCOMPARE(texts(loaded), QStringList({ "old one", "old two" }));
}

void TestItemList::saveIntoMissingFolderFails()
{
    ItemList list;
    fill(list, { "a" });
    const QString path = m_dir.filePath(QStringLiteral("no-such-folder/list.lst"));
    QVERIFY(!list.saveToFile(path));
    // A failed save must not create the target file.
    QVERIFY(!QFile::exists(path));
}

// Builds main with a QCoreApplication, without a GUI, and runs every slot of TestItemList.
QTEST_GUILESS_MAIN(TestItemList)
#include "tst_itemlist.moc"
