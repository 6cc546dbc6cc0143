/*
 * Checks the engine list's handling of its file: one line of fields, each ended by a separator
 * byte, and CR LF after each line. Each test gets a fresh temporary folder from init, writes the
 * file there with writeAll, builds an EngineList on that path and calls LoadEngines with scripted
 * prompts that record every message shown. Results are read back three ways: the visible list
 * (text, tag, item number, picture), the fixed EngineTable of records, and the file bytes through
 * readAll. The helpers fields and line build file bytes in the same layout the engine writes, so
 * expected output can be spelled field by field.
 */
#include "ScriptedPrompts.h"
#include "websearch/EngineList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// QCOMPARE uses this overload to print both records, all four fields, when two EngineRecords
// differ.
char *toString(const EngineRecord &record)
{
    return QTest::toString(
        u"{Selected %1, Name \"%2\", Address \"%3\", UseExplorer %4}"_s.arg(record.Selected)
            .arg(record.Name, record.Address)
            .arg(record.UseExplorer));
}

namespace {

// The frame caption expected after a load; %1 takes the number of engines loaded.
const QString kCaption = u"             Search Engines (%1)"_s;

// Fields, each followed by the separator.
QByteArray fields(std::initializer_list<QByteArray> texts)
{
    QByteArray bytes;
    for (const QByteArray &text : texts)
        bytes.append(text).append('\xff');
    return bytes;
}

// One file line: the fields, then CR LF.
QByteArray line(std::initializer_list<QByteArray> texts)
{
    return fields(texts) + "\r\n";
}

// An open failure yields a marker instead of empty bytes, so a missing file can never match an
// expected empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// True only when the file opened and every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList texts(const ItemList &list)
{
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
        result << list.text(i);
    return result;
}

QList<int> pictures(const ItemList &list)
{
    QList<int> result;
    for (int i = 0; i < list.count(); ++i)
        result << list.picture(i);
    return result;
}

// Four engines: maker, two public ones and a selected one at the end.
QByteArray fourEngines()
{
    // Row 0 is the maker engine that deleteEngine refuses; the fourth field is Selected, so rows 0
    // and 3 start selected, and the third is UseExplorer.
    return line({ "Norvale Technologies", "http://localhost:8470/search.asp?T1=|", "0", "1" })
        + line({ "Alpha", "http://alpha.example/s?q=|", "1", "0" })
        + line({ "Beta", "https://beta.example/find?q=|+mp3", "0", "0" })
        + line({ "Gamma", "http://gamma.example/?k=|", "0", "1" });
}

} // namespace

class TestEngineList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void parseLine_data();
    void parseLine();
    void formatLine_data();
    void formatLine();
    void loadThenSave_data();
    void loadThenSave();
    void loadFillsListAndTable();
    void linesPastTheTableAreIgnored();
    void noEngineShowsTheMessageOnce_data();
    void noEngineShowsTheMessageOnce();
    void secondLoadChangesNothing();
    void deleteRefused_data();
    void deleteRefused();
    void deleteShiftsTableAndSaves();
    void clearSelectionClearsAllAndSaves();
    void storeEngine();
    void unwritableFile();
    void useExplorerFor_data();
    void useExplorerFor();
    void defaultFileIsBuiltIn();
    void installDefaultCopiesOnce();
    void installDefaultFailures();

private:
    // The engines file inside the current test's temporary folder.
    QString path() const { return m_dir->filePath(EngineList::fileName()); }
    // Replaced in init before each test function; replacing it deletes the previous folder and its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompts m_prompts;
};

void TestEngineList::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prompts.shown.clear();
}

// EngineRecord braces list Selected, Name, Address, UseExplorer, while the file's fields run Name,
// Address, UseExplorer, Selected.
void TestEngineList::parseLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<EngineRecord>("record");

    QTest::newRow("all four fields") << fields({ "A", "http://a.example/?q=|", "1", "0" })
                                     << EngineRecord { 0, u"A"_s, u"http://a.example/?q=|"_s, 1 };
    // Selected is read from its first character alone, so "10" gives 1 and "x1" gives 0, while
    // UseExplorer is read whole, blanks and sign included, so " -3 " gives -3.
    QTest::newRow("selected 10 reads its first character only")
        << fields({ "A", "http://a/", "0", "10" }) << EngineRecord { 1, u"A"_s, u"http://a/"_s, 0 };
    QTest::newRow("selected 7") << fields({ "A", "http://a/", "0", "7" })
                                << EngineRecord { 7, u"A"_s, u"http://a/"_s, 0 };
    QTest::newRow("numbers that are not numbers read 0") << fields(
        { "A", "http://a/", "yes", "x1" }) << EngineRecord { 0, u"A"_s, u"http://a/"_s, 0 };
    QTest::newRow("number with blanks and sign") << fields({ "A", "http://a/", " -3 ", "1" })
                                                 << EngineRecord { 1, u"A"_s, u"http://a/"_s, -3 };
    QTest::newRow("commas, quotes and spaces are ordinary")
        << fields({ "\"Big, Search\" ", "http://b/?a=1,2&q=\"|\" ", "0", "1" })
        << EngineRecord { 1, u"\"Big, Search\" "_s, u"http://b/?a=1,2&q=\"|\" "_s, 0 };
    QTest::newRow("UTF-8 letters")
        << fields({ "Suche Ä€ÿ", "http://ü.example/?q=|", "0", "0" })
        << EngineRecord { 0, u"Suche Ä€ÿ"_s, u"http://ü.example/?q=|"_s, 0 };
    // A field that is not valid UTF-8 is read as Latin-1, field by field, so a UTF-8 sequence cut
    // off at a separator falls back too.
    QTest::newRow("Latin-1 line") << fields({ "Caf\xe9 M\xfcsik", "http://caf\xe9/", "1", "1" })
                                  << EngineRecord { 1, u"Café Müsik"_s, u"http://café/"_s, 1 };
    QTest::newRow("cut-off UTF-8 at a field end is Latin-1")
        << fields({ "Ab\xc3", "http://a/", "0", "0" })
        << EngineRecord { 0, u"Ab\u00c3"_s, u"http://a/"_s, 0 };
    // Fields are taken in order and missing ones default: a last unended field still counts, so
    // here the fourth is Selected, while in the next row the third is UseExplorer and Selected
    // stays 0.
    QTest::newRow("no trailing separator")
        << fields({ "A", "http://a/", "1" }) + "1" << EngineRecord { 1, u"A"_s, u"http://a/"_s, 1 };
    QTest::newRow("no selected field")
        << fields({ "A", "http://a/" }) + "1" << EngineRecord { 0, u"A"_s, u"http://a/"_s, 1 };
    QTest::newRow("name and address only")
        << fields({ "A" }) + "http://a/" << EngineRecord { 0, u"A"_s, u"http://a/"_s, 0 };
    QTest::newRow("name only") << "Just a name"_ba << EngineRecord { 0, u"Just a name"_s, {}, 0 };
    QTest::newRow("empty line") << QByteArray() << EngineRecord {};
    // Empty fields leave every member at its default.
    QTest::newRow("separators only") << fields({ "", "", "", "" }) << EngineRecord {};
}

void TestEngineList::parseLine()
{
    QFETCH(QByteArray, bytes);
    QTEST(EngineList::parseLine(bytes), "record");
}

// formatLine writes fields in file order, each ended by the separator, then CR LF; text goes out
// as UTF-8 and numbers in full, so Selected 10 writes "10".
void TestEngineList::formatLine_data()
{
    QTest::addColumn<EngineRecord>("record");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("plain") << EngineRecord { 1, u"A"_s, u"http://a/?q=|"_s, 0 }
                           << line({ "A", "http://a/?q=|", "0", "1" });
    QTest::newRow("use explorer") << EngineRecord { 0, u"B"_s, u"http://b/"_s, 1 }
                                  << line({ "B", "http://b/", "1", "0" });
    QTest::newRow("comma, quotes, spaces and UTF-8")
        << EngineRecord { 0, u" \"Ä, ÿ\" "_s, u"http://x/?a=\"|\",b"_s, 0 }
        << line({ " \"\xc3\x84, \xc3\xbf\" ", "http://x/?a=\"|\",b", "0", "0" });
    QTest::newRow("wide numbers") << EngineRecord { 10, u"C"_s, u"http://c/"_s, -2 }
                                  << line({ "C", "http://c/", "-2", "10" });
}

// Every record with a one-digit Selected comes back unchanged from its line.
void TestEngineList::formatLine()
{
    QFETCH(EngineRecord, record);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EngineList::formatLine(record), bytes);
    // Parsing reads only the first character of Selected, so 10 would come back as 1; chopped(2)
    // drops the CR LF the parser does not take.
    if (record.Selected >= 0 && record.Selected <= 9)
        QCOMPARE(EngineList::parseLine(bytes.chopped(2)), record);
}

void TestEngineList::loadThenSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("saved");

    const QByteArray a = line({ "A", "http://a.example/s?q=|&n=50", "1", "0" });
    const QByteArray b = line({ "B, \"the\" one", "http://b.example/?q=|", "0", "1" });
    QTest::newRow("same bytes back")
        << a + b << QStringList { u"A"_s, u"B, \"the\" one"_s } << a + b;
    // Loading keeps 1 from "10", so the save writes 1.
    QTest::newRow("selected 10 is saved as 1")
        << line({ "A", "http://a/", "0", "10" }) << QStringList { u"A"_s }
        << line({ "A", "http://a/", "0", "1" });
    // A row without an address still gets a list row but is left out of the saved file.
    QTest::newRow("engine without address takes a place but is not saved")
        << line({ "Empty", "", "0", "0" }) + b << QStringList { u"Empty"_s, u"B, \"the\" one"_s }
        << b;
    // Whatever line ends the file had, saving writes CR LF after every line, and blank lines are
    // dropped.
    QTest::newRow("last line without CR LF")
        << a + b.chopped(2) << QStringList { u"A"_s, u"B, \"the\" one"_s } << a + b;
    QTest::newRow("blank lines are skipped")
        << "\r\n" + a + "\r\n\n" + b + "\r\n"
        << QStringList { u"A"_s, u"B, \"the\" one"_s } << a + b;
    QTest::newRow("LF line ends") << a.chopped(2) + "\n" + b.chopped(2) + "\n"
                                  << QStringList { u"A"_s, u"B, \"the\" one"_s } << a + b;
    // A Latin-1 file is read field by field and rewritten as UTF-8.
    QTest::newRow("Latin-1 file is saved as UTF-8")
        << line({ "Caf\xe9", "http://a/?q=\xe9|", "0", "0" }) << QStringList { u"Café"_s }
        << line({ "Caf\xc3\xa9", "http://a/?q=\xc3\xa9|", "0", "0" });
}

void TestEngineList::loadThenSave()
{
    QFETCH(QByteArray, file);
    QVERIFY(writeAll(path(), file));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    QTEST(texts(engines.lstEngines()), "names");
    QVERIFY(m_prompts.shown.isEmpty());
    QVERIFY(engines.SaveEngines());
    QTEST(readAll(path()), "saved");
}

// After a load, each row's text is Name, tag is Address, and item number and picture follow
// Selected; table index i matches list row i, and rows past the loaded ones stay default.
void TestEngineList::loadFillsListAndTable()
{
    QVERIFY(writeAll(path(), fourEngines()));
    EngineList engines(path());
    QCOMPARE(engines.filePath(), path());
    // The caption stays empty until a load sets it.
    QCOMPARE(engines.frameCaption(), QString());
    engines.LoadEngines(m_prompts);

    const ItemList &list = engines.lstEngines();
    QCOMPARE(texts(list),
        (QStringList { u"Norvale Technologies"_s, u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
    QCOMPARE(list.tag(2), u"https://beta.example/find?q=|+mp3"_s);
    QCOMPARE(list.itemNumber(0), 1);
    QCOMPARE(list.itemNumber(1), 0);
    QCOMPARE(pictures(list), (QList<int> { 1, 0, 0, 1 }));
    QCOMPARE(engines.selectedPositions(), (QList<int> { 0, 3 }));
    QCOMPARE(engines.EngineTable()[1],
        (EngineRecord { 0, u"Alpha"_s, u"http://alpha.example/s?q=|"_s, 1 }));
    QCOMPARE(engines.EngineTable()[4], EngineRecord {});
    QCOMPARE(engines.frameCaption(), kCaption.arg(4));
    QVERIFY(m_prompts.shown.isEmpty());
}

// The table holds 51 rows (indexes 0 to 50), so of 60 lines only E0 to E50 load, and the save
// writes exactly those 51 lines.
void TestEngineList::linesPastTheTableAreIgnored()
{
    QByteArray file;
    for (int i = 0; i < 60; ++i)
        file += line(
            { "E" + QByteArray::number(i), "http://e" + QByteArray::number(i) + "/", "0", "0" });
    QVERIFY(writeAll(path(), file));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    QCOMPARE(engines.lstEngines().count(), 51);
    QCOMPARE(engines.frameCaption(), kCaption.arg(51));
    QCOMPARE(engines.lstEngines().text(50), u"E50"_s);
    QCOMPARE(engines.EngineTable()[50].Name, u"E50"_s);
    QVERIFY(engines.SaveEngines());
    QCOMPARE(readAll(path()), file.first(file.indexOf("E51")));
}

// A missing file leaves the caption empty, while an empty file, blank lines or a folder set it
// with 0; each case shows one critical message.
void TestEngineList::noEngineShowsTheMessageOnce_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("caption");
    QTest::newRow("missing file") << u"missing"_s << QString();
    QTest::newRow("empty file") << u"empty"_s << kCaption.arg(0);
    QTest::newRow("only blank lines") << u"blank"_s << kCaption.arg(0);
    QTest::newRow("a folder in the file's place") << u"folder"_s << kCaption.arg(0);
}

void TestEngineList::noEngineShowsTheMessageOnce()
{
    QFETCH(QString, setup);
    // The "missing" case writes nothing at all.
    if (setup == u"empty")
        QVERIFY(writeAll(path(), {}));
    else if (setup == u"blank")
        QVERIFY(writeAll(path(), "\r\n\r\n\n"));
    else if (setup == u"folder")
        QVERIFY(QDir().mkpath(path()));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    QCOMPARE(engines.lstEngines().count(), 0);
    QTEST(engines.frameCaption(), "caption");
    QCOMPARE(m_prompts.shown.size(), 1);
    QCOMPARE(m_prompts.shown[0].text,
        u"ERROR: Missing HWENGINES.LST file or all engines have been deleted, file searches will "
        "not be available."_s);
    QCOMPARE(m_prompts.shown[0].icon, Prompts::Icon::Critical);
}

// A second LoadEngines changes nothing: it does not reread the file, and the list rename stays in
// the list only, since the table keeps "Alpha" until StoreEngine copies it.
void TestEngineList::secondLoadChangesNothing()
{
    QVERIFY(writeAll(path(), fourEngines()));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    engines.lstEngines().setText(1, u"Renamed"_s);
    QVERIFY(writeAll(path(), line({ "Other", "http://o/", "0", "0" })));
    engines.LoadEngines(m_prompts);
    QCOMPARE(texts(engines.lstEngines()),
        (QStringList { u"Norvale Technologies"_s, u"Renamed"_s, u"Beta"_s, u"Gamma"_s }));
    QCOMPARE(engines.EngineTable()[0].Name, u"Norvale Technologies"_s);
    QCOMPARE(engines.EngineTable()[1].Name, u"Alpha"_s);
    QVERIFY(m_prompts.shown.isEmpty());
}

// Refused are the maker row, any row whose name contains the maker's name (row 4 when the extra
// line is present), and positions outside the list (-1, and 4 in the plain four-row file).
void TestEngineList::deleteRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("position");
    const QByteArray usenet = line({ "Norvale Technologies - Usenet Search",
        "http://localhost:8470/search.asp?T1=|&U=1", "0", "1" });
    QTest::newRow("maker engine") << fourEngines() << 0;
    QTest::newRow("name containing the maker's") << fourEngines() + usenet << 4;
    QTest::newRow("before the list") << fourEngines() << -1;
    QTest::newRow("after the list") << fourEngines() << 4;
}

// A refusal leaves list, table and file untouched and shows no message.
void TestEngineList::deleteRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, position);
    QVERIFY(writeAll(path(), file));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    const QStringList before = texts(engines.lstEngines());
    const auto table = engines.EngineTable();
    QCOMPARE(engines.deleteEngine(position), EngineList::Change::Refused);
    QCOMPARE(texts(engines.lstEngines()), before);
    QVERIFY(engines.EngineTable() == table);
    QCOMPARE(readAll(path()), file);
    QVERIFY(m_prompts.shown.isEmpty());
}

// Deleting row 1 moves every later list and table row up one, renumbers the selected positions
// from {0, 3} to {0, 2} and saves the file without the Alpha line.
void TestEngineList::deleteShiftsTableAndSaves()
{
    QVERIFY(writeAll(path(), fourEngines()));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    const auto before = engines.EngineTable();
    QCOMPARE(engines.deleteEngine(1), EngineList::Change::Saved);

    QCOMPARE(texts(engines.lstEngines()),
        (QStringList { u"Norvale Technologies"_s, u"Beta"_s, u"Gamma"_s }));
    QCOMPARE(engines.selectedPositions(), (QList<int> { 0, 2 }));
    QCOMPARE(engines.EngineTable()[0], before[0]);
    QCOMPARE(engines.EngineTable()[1], before[2]);
    QCOMPARE(engines.EngineTable()[2], before[3]);
    QCOMPARE(engines.EngineTable()[3], EngineRecord {});
    const QByteArray four = fourEngines();
    const qsizetype alpha = four.indexOf("Alpha");
    const qsizetype beta = four.indexOf("Beta");
    QCOMPARE(readAll(path()), four.first(alpha) + four.sliced(beta));

    // The last row moves down too and leaves an empty row behind.
    engines.setRecord(50, { 0, u"Last"_s, u"http://last/"_s, 0 });
    QCOMPARE(engines.deleteEngine(2), EngineList::Change::Saved);
    QCOMPARE(engines.EngineTable()[49].Name, u"Last"_s);
    QCOMPARE(engines.EngineTable()[50], EngineRecord {});
}

// clearSelection sets Selected, item number and picture to 0 on every row and saves, returning
// true when the file was written.
void TestEngineList::clearSelectionClearsAllAndSaves()
{
    QVERIFY(writeAll(path(), fourEngines()));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    QVERIFY(engines.clearSelection());
    QCOMPARE(engines.selectedPositions(), QList<int>());
    QCOMPARE(pictures(engines.lstEngines()), (QList<int> { 0, 0, 0, 0 }));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(engines.lstEngines().itemNumber(i), 0);
        QCOMPARE(engines.EngineTable()[i].Selected, 0);
    }
    QByteArray expected = fourEngines();
    // Only the last field of each line changes; the empty first field matches the separator that
    // ends the UseExplorer field.
    expected.replace(fields({ "", "1" }) + "\r\n", fields({ "", "0" }) + "\r\n");
    QCOMPARE(readAll(path()), expected);
}

// StoreEngine copies a row's text, tag and item number into table row i, and its bool sets
// UseExplorer to 1 or 0.
void TestEngineList::storeEngine()
{
    QVERIFY(writeAll(path(), fourEngines()));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    ItemList &list = engines.lstEngines();
    list.setText(2, u"Beta, renamed"_s);
    list.setTag(2, u"https://beta.example/new?q=|"_s);
    list.setItemNumber(2, 1);
    engines.StoreEngine(2, true);
    const EngineRecord stored { 1, u"Beta, renamed"_s, u"https://beta.example/new?q=|"_s, 1 };
    QCOMPARE(engines.EngineTable()[2], stored);
    engines.StoreEngine(1, false);
    QCOMPARE(engines.EngineTable()[1].UseExplorer, 0);

    // Positions outside the list leave the table alone.
    const auto table = engines.EngineTable();
    engines.StoreEngine(4, true);
    engines.StoreEngine(-1, true);
    QVERIFY(engines.EngineTable() == table);

    QVERIFY(engines.SaveEngines());
    // The saved file holds exactly the line formatLine gives for the stored record.
    QVERIFY(readAll(path()).contains(EngineList::formatLine(stored)));
}

// Removing the temporary folder makes every save fail; the failed save leaves the table as it was
// and creates no file.
void TestEngineList::unwritableFile()
{
    QVERIFY(writeAll(path(), fourEngines()));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    QVERIFY(m_dir->remove());
    const auto table = engines.EngineTable();
    QVERIFY(!engines.SaveEngines());
    QVERIFY(engines.EngineTable() == table);
    QVERIFY(!QFileInfo::exists(path()));

    // The edits stay for this session; the caller learns the file was not written.
    QCOMPARE(engines.deleteEngine(2), EngineList::Change::NotSaved);
    QCOMPARE(engines.lstEngines().count(), 3);
    QVERIFY(!engines.clearSelection());
    QCOMPARE(engines.selectedPositions(), QList<int>());
}

// useExplorerFor gives UseExplorer of the first listed row whose address starts with the page up
// to the slash after its host, compared with letter case; the row without an address is skipped
// (else 9), so a page with no such slash, or empty, matches A and gives 1, a different scheme or
// longer host gives 0, and so does no match.
void TestEngineList::useExplorerFor_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("useExplorer");
    // Engines: none (no address, 9), a.example (1), https b.example (2), a.example again (3),
    // and a row past the list (5).
    QTest::newRow("first matching engine") << u"http://a.example/page.html"_s << 1;
    QTest::newRow("https engine") << u"https://b.example/find?q=x"_s << 2;
    QTest::newRow("https page of an http engine") << u"https://a.example/"_s << 0;
    QTest::newRow("https page without a path") << u"https://b.example"_s << 1;
    QTest::newRow("no match") << u"http://c.example/x"_s << 0;
    QTest::newRow("letter case counts") << u"http://A.EXAMPLE/x"_s << 0;
    QTest::newRow("host that only starts like one") << u"http://a.example.org/"_s << 0;
    QTest::newRow("no slash after the host: first engine with an address")
        << u"http://a.example"_s << 1;
    QTest::newRow("empty address") << QString() << 1;
    QTest::newRow("row past the list is not searched") << u"http://late.example/"_s << 0;
}

void TestEngineList::useExplorerFor()
{
    QVERIFY(writeAll(path(),
        line({ "None", "", "9", "0" }) + line({ "A", "http://a.example/s?q=|", "1", "0" })
            + line({ "B", "https://b.example/find?q=|", "2", "0" })
            + line({ "A2", "http://a.example/other?q=|", "3", "0" })));
    EngineList engines(path());
    engines.LoadEngines(m_prompts);
    // Row 10 lies past the four listed rows, so the search never reaches it.
    engines.setRecord(10, { 0, u"Late"_s, u"http://late.example/?q=|"_s, 5 });
    QFETCH(QString, page);
    QTEST(engines.useExplorerFor(page), "useExplorer");
}

// The built-in default holds five engines, both maker rows selected; the bytes are compared in
// full.
void TestEngineList::defaultFileIsBuiltIn()
{
    QFile file(EngineList::defaultFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected
        = line({ "Norvale Technologies", "http://localhost:8470/search.asp?T1=|", "0", "1" })
        + line({ "Norvale Technologies - Usenet Search",
            "http://localhost:8470/search.asp?T1=|&U=1", "0", "1" })
        + line({ "DuckDuckGo (HTML)", "https://html.duckduckgo.com/html/?q=|+mp3", "0", "0" })
        + line({ "Mojeek", "https://www.mojeek.com/search?q=|+mp3", "0", "0" })
        + line({ "Marginalia Search", "https://search.marginalia.nu/search?query=|", "0", "0" });
    QCOMPARE(file.readAll(), expected);
}

// installDefault makes the folder with any missing parents, copies the default file into it as
// HWEngines.lst and leaves the copy writable, so later saves succeed.
void TestEngineList::installDefaultCopiesOnce()
{
    const QString folder = m_dir->filePath(u"install/Haulwave!"_s);
    const QString file = folder + u"/HWEngines.lst"_s;
    QVERIFY(EngineList::installDefault(folder));
    QCOMPARE(readAll(file), readAll(EngineList::defaultFile()));
    QVERIFY(QFileInfo(file).permissions().testFlag(QFile::WriteOwner));

    EngineList engines(file);
    engines.LoadEngines(m_prompts);
    QCOMPARE(texts(engines.lstEngines()),
        (QStringList { u"Norvale Technologies"_s, u"Norvale Technologies - Usenet Search"_s,
            u"DuckDuckGo (HTML)"_s, u"Mojeek"_s, u"Marginalia Search"_s }));
    QCOMPARE(engines.selectedPositions(), (QList<int> { 0, 1 }));
    QCOMPARE(pictures(engines.lstEngines()), (QList<int> { 1, 1, 0, 0, 0 }));
    QCOMPARE(engines.frameCaption(), kCaption.arg(5));

    // The user's file is never replaced.
    QCOMPARE(engines.deleteEngine(3), EngineList::Change::Saved);
    const QByteArray edited = readAll(file);
    QVERIFY(EngineList::installDefault(folder));
    QCOMPARE(readAll(file), edited);
    QCOMPARE(
        QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { u"HWEngines.lst"_s });
}

// installDefault returns false both when a folder already stands at the file's path, which it
// keeps, and when the install folder cannot be made.
void TestEngineList::installDefaultFailures()
{
    // A folder in the file's place is kept, and is no usable file.
    QVERIFY(QDir().mkpath(path()));
    QVERIFY(!EngineList::installDefault(m_dir->path()));
    QVERIFY(QFileInfo(path()).isDir());

    // An install folder that cannot be made: a file stands where its parent should be.
    const QString blocker = m_dir->filePath(u"blocker"_s);
    QVERIFY(writeAll(blocker, "x"));
    QVERIFY(!EngineList::installDefault(blocker + u"/Haulwave!"_s));
}

QTEST_GUILESS_MAIN(TestEngineList)
#include "tst_enginelist.moc"
