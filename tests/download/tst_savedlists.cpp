/*
 * Drives SavedLists' file and site commands against real ItemList objects, a temporary download
 * folder and a DesktopSandbox, with a TargetOpener whose launcher lambda records each program and
 * argument list in m_launches instead of starting it. init builds a fresh root folder, sandbox,
 * RecordingShell, settings and empty lists for every test function, then wires the opener and
 * SavedLists onto them, so the opener has to exist before SavedLists is made. Each test fills a
 * list, queues scripted answers or save paths on the shell, calls one SavedLists command, then
 * compares the launches, the prompts the shell recorded, the list contents and the files left on
 * disk. cleanup destroys SavedLists before the opener it refers to.
 */
#include "DesktopSandbox.h"
#include "RecordingShell.h"
#include "app/Settings.h"
#include "components/ItemList.h"
#include "components/MimeRegistry.h"
#include "download/SavedLists.h"
#include "download/TargetOpener.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Answer = Prompts::Answer;

namespace {

// One-character string holding ItemList::kMarkCharacter; site entries here are this mark, one more
// character such as 1 or 3, then the address, and the tests expect only the address to reach a
// launch or an export.
const QString kMark = QString(QChar(ItemList::kMarkCharacter));

// Creates missing parent folders first, so nested names such as "folder/inside.mp3" and
// "../outside.txt" can be written. Truncate lets a shorter content fully replace an older, longer
// file. Returns true only when the open succeeded and every byte was written.
bool writeFile(const QString &path, const QByteArray &content = "data")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

// Reads every entry in index order, so a comparison checks both the contents and their order; an
// empty list gives an empty QStringList.
QStringList texts(const ItemList &list)
{
    QStringList all;
    for (int index = 0; index < list.count(); ++index)
        all.append(list.text(index));
    return all;
}

} // namespace

// The list commands on real lists and a real download folder. Launches are recorded, not
// run (tst_targetopener runs them); the desktop's answers come from a private desktop.
class tst_SavedLists final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void openFile_data();
    void openFile();
    void deleteFiles_data();
    void deleteFiles();
    void openSite_data();
    void openSite();
    void deleteSites_data();
    void deleteSites();
    void exportWritesOneLinePerSite();
    void exportWithoutSitesSaysSo();
    void exportCancelledOrUnwritableSaysNothing_data();
    void exportCancelledOrUnwritableSaysNothing();

private:
    // Ends with a slash, so paths are built by plain concatenation, e.g. folder() + "a.txt"; the
    // same string becomes the download folder setting and the save dialog's expected starting
    // text.
    QString folder() const { return m_root->path() + u"/Download/"_s; }
    // Appends the names, selects the given indexes and makes the first selected index current.
    void fillFiles(const QStringList &names, const QList<int> &selected);

    // Held by pointer so that each init replaces it with a new, empty temporary directory.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<DesktopSandbox> m_desktop;
    std::unique_ptr<RecordingShell> m_shell;
    // Both lists are held by value and handed to SavedLists by reference, so init clears them
    // rather than recreating them.
    ItemList m_files;
    ItemList m_sites;
    LiveSettings m_live;
    MimeRegistry m_registry;
    // One pair per launcher call: the program and its argument list, exactly as TargetOpener
    // passed them.
    QList<std::pair<QString, QStringList>> m_launches;
    std::unique_ptr<TargetOpener> m_opener;
    std::unique_ptr<SavedLists> m_lists;
};

void tst_SavedLists::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_desktop = std::make_unique<DesktopSandbox>();
    // If either directory could not be made, init fails here and the test function is not run.
    QVERIFY(m_root->isValid() && m_desktop->isValid());
    QVERIFY(QDir().mkpath(folder()));
    m_shell = std::make_unique<RecordingShell>();
    m_files.clear();
    m_sites.clear();
    // Resetting the settings to defaults clears the FTP client that some openSite rows set, so no
    // row sees an earlier row's value.
    m_live = LiveSettings();
    m_live.destDir = folder();
    m_launches.clear();
    // The launcher only records and reports success, so TargetOpener never shows a launch-failure
    // message; the tests rely on that when they expect no messages at all.
    m_opener = std::make_unique<TargetOpener>(
        *m_shell, m_live, m_registry, [this](const QString &program, const QStringList &arguments) {
            m_launches.append({ program, arguments });
            return true;
        });
    // The favourites file sits under the temporary root; deleteSites saves its list to this same
    // path beforehand and reloads it afterwards to check what the command wrote.
    m_lists = std::make_unique<SavedLists>(SavedLists::Parts {
        *m_shell, m_files, m_sites, m_live, *m_opener, m_root->path() + u"/Haulwave.fav"_s });
}

void tst_SavedLists::cleanup()
{
    // SavedLists goes first because it refers to the opener; the root and the shell stay until the
    // next init replaces them.
    m_lists.reset();
    m_opener.reset();
    m_desktop.reset();
}

// Without a selection the current index is left as it is.
void tst_SavedLists::fillFiles(const QStringList &names, const QList<int> &selected)
{
    for (const QString &name : names)
        m_files.appendItem(name);
    for (const int index : selected)
        m_files.setSelected(index, true);
    if (!selected.isEmpty())
        m_files.setCurrentIndex(selected.constFirst());
}

// Each row names files that all exist on disk, so only the selection, the file type and the
// browser default decide what is launched.
void tst_SavedLists::openFile_data()
{
    QTest::addColumn<QStringList>("entries"); // each also a file in the download folder
    QTest::addColumn<QList<int>>("selected"); // the first one is current
    QTest::addColumn<bool>("browserKnown"); // a program is registered for web pages
    QTest::addColumn<QString>("program"); // launched, "browser" for the browser's path
    // For example "%1my song.txt" becomes "<root>/Download/my song.txt", passed as a single
    // argument with the blank intact.
    QTest::addColumn<QString>("argument"); // "%1" is the download folder

    const QStringList three { u"a.txt"_s, u"my song.txt"_s, u"clip.swf"_s };
    QTest::newRow("one selected opens through the desktop")
        << three << QList<int> { 1 } << true << u"xdg-open"_s << u"%1my song.txt"_s;
    // A .swf file goes to the registered browser as a file address rather than through the desktop
    // opener.
    QTest::newRow("swf plays in the web browser as a file address")
        << three << QList<int> { 2 } << true << u"browser"_s << u"file://%1clip.swf"_s;
    // Upper-case extension, and the name is percent-encoded: the blank becomes %20 and the #
    // becomes %23.
    QTest::newRow("upper-case dcr too, name encoded")
        << QStringList { u"A #1.DCR"_s } << QList<int> { 0 } << true << u"browser"_s
        << u"file://%1A%20%231.DCR"_s;
    QTest::newRow("swf without a browser does nothing")
        << three << QList<int> { 2 } << false << QString() << QString();
    QTest::newRow("two selected do nothing")
        << three << QList<int> { 0, 1 } << true << QString() << QString();
    QTest::newRow("none selected does nothing")
        << three << QList<int> {} << true << QString() << QString();
    // writeFile does create "../outside.txt" beside the download folder, so the file exists and
    // only the name's path decides that nothing is launched.
    QTest::newRow("a name leading out of the folder is not opened")
        << QStringList { u"../outside.txt"_s } << QList<int> { 0 } << true << QString()
        << QString();
}

void tst_SavedLists::openFile()
{
    QFETCH(QStringList, entries);
    QFETCH(QList<int>, selected);
    QFETCH(bool, browserKnown);
    QFETCH(QString, program);
    QFETCH(QString, argument);
    // Every entry is written under the download folder before the list is filled.
    for (const QString &name : entries)
        QVERIFY(writeFile(folder() + name));
    m_desktop->addRecorder(u"viewer"_s);
    m_desktop->setDefault(u"text/plain"_s, u"viewer"_s);
    // The browser recorder takes a %u argument; its returned path is what a "browser" row expects
    // as the launched program.
    const QString browser = m_desktop->addRecorder(u"browser"_s, u"%u"_s);
    // Only when browserKnown is set does the sandbox get a default for web pages, which is what
    // the swf and dcr rows depend on.
    if (browserKnown)
        m_desktop->setDefault(u"text/html"_s, u"browser"_s);
    fillFiles(entries, selected);

    m_lists->openFile();

    if (program.isEmpty()) {
        QCOMPARE(m_launches.size(), 0);
    } else {
        QCOMPARE(m_launches.size(), 1);
        // "browser" in the table stands for the recorder's path, which exists only once the
        // sandbox has made it.
        QCOMPARE(m_launches[0].first, program == u"browser" ? browser : program);
        QCOMPARE(m_launches[0].second, QStringList { argument.replace(u"%1"_s, folder()) });
    }
    // No row shows a message, not even the rows that launch nothing.
    QCOMPARE(m_shell->scripted.messages(), QStringList());
}

void tst_SavedLists::deleteFiles_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QStringList>("messages");
    // Every case keeps the original order of the entries that remain.
    QTest::addColumn<QStringList>("remaining"); // entries left, in order

    // "gone.mp3" has no file; "folder" is a directory with a file in it, which no one
    // (root included) can delete as a file; "../outside.mp3" exists beside the folder.
    const QStringList four { u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s, u"d.mp3"_s };
    // The single question asked when more than one file is selected; a single selection is asked
    // about by name instead.
    const QString all = u"Delete all selected files?"_s;
    // Indexes 0, 1 and 3 of four are removed on Yes, so only c.mp3 remains, both in the list and
    // on disk.
    QTest::newRow("three selected: asked once, Yes")
        << four << QList<int> { 0, 1, 3 } << QList<Answer> { Answer::Yes } << QStringList { all }
        << QStringList { u"c.mp3"_s };
    QTest::newRow("three selected: No keeps everything")
        << four << QList<int> { 0, 1, 3 } << QList<Answer> { Answer::No } << QStringList { all }
        << four;
    QTest::newRow("three selected: Cancel keeps everything")
        << four << QList<int> { 0, 1, 3 } << QList<Answer> { Answer::Cancel } << QStringList { all }
        << four;
    QTest::newRow("one selected: asked by name, Yes")
        << four << QList<int> { 1 } << QList<Answer> { Answer::Yes }
        << QStringList { u"Delete b.mp3 ?"_s }
        << QStringList { u"a.mp3"_s, u"c.mp3"_s, u"d.mp3"_s };
    QTest::newRow("one selected: No keeps file and entry")
        << four << QList<int> { 1 } << QList<Answer> { Answer::No }
        << QStringList { u"Delete b.mp3 ?"_s } << four;
    QTest::newRow("one selected: Cancel keeps file and entry")
        << four << QList<int> { 1 } << QList<Answer> { Answer::Cancel }
        << QStringList { u"Delete b.mp3 ?"_s } << four;
    // The missing file's entry is dropped like a deleted one, and no error is shown for it.
    QTest::newRow("file already gone: entry goes without a word")
        << QStringList { u"a.mp3"_s, u"gone.mp3"_s } << QList<int> { 0, 1 }
        << QList<Answer> { Answer::Yes } << QStringList { all } << QStringList();
    // The directory cannot be removed, so one error note follows the question and its entry stays,
    // while a.mp3 after it is still deleted.
    QTest::newRow("undeletable entry stays, the walk goes on")
        << QStringList { u"folder"_s, u"a.mp3"_s } << QList<int> { 0, 1 }
        << QList<Answer> { Answer::Yes }
        << QStringList { all, u"Unable to Delete File : folder !"_s }
        << QStringList { u"folder"_s };
    // The entry is asked about by name, then reported as not deletable; both the file beside the
    // folder and the entry remain.
    QTest::newRow("a name leading out of the folder is never deleted")
        << QStringList { u"../outside.mp3"_s } << QList<int> { 0 } << QList<Answer> { Answer::Yes }
        << QStringList { u"Delete ../outside.mp3 ?"_s,
               u"Unable to Delete File : ../outside.mp3 !"_s }
        << QStringList { u"../outside.mp3"_s };
}

void tst_SavedLists::deleteFiles()
{
    QFETCH(QStringList, entries);
    QFETCH(QList<int>, selected);
    QFETCH(QList<Answer>, answers);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, remaining);
    // Builds the fixtures the row comment above describes: a directory with a file inside for
    // "folder", nothing for "gone.mp3", a plain file otherwise.
    for (const QString &name : entries) {
        if (name == u"folder")
            QVERIFY(writeFile(folder() + u"folder/inside.mp3"_s));
        else if (name != u"gone.mp3")
            QVERIFY(writeFile(folder() + name));
    }
    fillFiles(entries, selected);
    // Answers are queued in order for the shell's scripted prompts.
    for (const Answer answer : answers)
        m_shell->scripted.answers.enqueue(answer);

    m_lists->deleteFiles();

    QCOMPARE(m_shell->scripted.messages(), messages);
    // Every prompt carries the same title; questions, whose text starts with "Delete", offer
    // Yes/No/Cancel, and every other prompt is an Ok-only note.
    for (const ScriptedPrompts::Shown &shown : std::as_const(m_shell->scripted.shown)) {
        QCOMPARE(shown.title, u"Haulwave!"_s);
        const bool question = shown.text.startsWith(u"Delete"_s);
        QCOMPARE(shown.buttons, question ? Prompts::Buttons::YesNoCancel : Prompts::Buttons::Ok);
    }
    QCOMPARE(texts(m_files), remaining);
    // For each entry backed by a real file or directory, its existence on disk must match whether
    // it is still listed, so removing an entry without its file, or the reverse, fails here.
    for (const QString &name : entries) {
        if (name != u"gone.mp3")
            QCOMPARE(QFileInfo::exists(folder() + name), remaining.contains(name));
    }
}

void tst_SavedLists::openSite_data()
{
    // Indexes are selected in order and each one is made current, so the last index given ends up
    // current.
    QTest::addColumn<QList<int>>("selected"); // the last one is current
    QTest::addColumn<bool>("ftpProgram");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");

    // Index 1 is current, so its entry is opened with the mark and its following character
    // removed; with no FTP program set it goes through the desktop opener.
    QTest::newRow("current site in the browser, mark dropped")
        << QList<int> { 0, 1 } << false << u"xdg-open"_s << u"ftp://user@b.test:2121"_s;
    // With the FTP program set, that program itself is launched with the address.
    QTest::newRow("current site in the FTP program")
        << QList<int> { 0 } << true << u"/usr/local/bin/ftp-program"_s << u"ftp://a.test"_s;
    QTest::newRow("nothing selected opens nothing")
        << QList<int> {} << false << QString() << QString();
}

void tst_SavedLists::openSite()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, ftpProgram);
    QFETCH(QString, program);
    QFETCH(QString, argument);
    // The sandbox gets an FTP scheme handler so the desktop route has somewhere to go; nothing
    // actually runs because the launcher only records.
    m_desktop->addRecorder(u"ftpviewer"_s);
    m_desktop->setDefault(u"x-scheme-handler/ftp"_s, u"ftpviewer"_s);
    if (ftpProgram)
        m_live.ftpClient = u"/usr/local/bin/ftp-program"_s;
    m_sites.appendItem(kMark + u"1ftp://a.test"_s);
    m_sites.appendItem(kMark + u"3ftp://user@b.test:2121"_s);
    for (const int index : selected) {
        m_sites.setSelected(index, true);
        m_sites.setCurrentIndex(index);
    }

    m_lists->openSite();

    if (program.isEmpty()) {
        QCOMPARE(m_launches.size(), 0);
    } else {
        QCOMPARE(m_launches.size(), 1);
        QCOMPARE(m_launches[0].first, program);
        QCOMPARE(m_launches[0].second, QStringList { argument });
    }
    QCOMPARE(m_shell->scripted.messages(), QStringList());
}

void tst_SavedLists::deleteSites_data()
{
    QTest::addColumn<QList<int>>("selected");
    // Indexes into the three original entries that must still be listed, in order; the caption
    // carries the count left.
    QTest::addColumn<QList<int>>("remaining"); // indexes of the original entries
    QTest::addColumn<QString>("caption");

    QTest::newRow("first and last of three")
        << QList<int> { 0, 2 } << QList<int> { 1 } << u"FTP Sites (1)"_s;
    QTest::newRow("all of them") << QList<int> { 0, 1, 2 } << QList<int> {} << u"FTP Sites (0)"_s;
}

void tst_SavedLists::deleteSites()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, remaining);
    QFETCH(QString, caption);
    const QStringList sites { kMark + u"1ftp://a.test"_s, kMark + u"3ftp://b.test"_s,
        kMark + u"4ftp://c.test"_s };
    for (const QString &site : sites)
        m_sites.appendItem(site);
    for (const int index : selected)
        m_sites.setSelected(index, true);
    // The last selected index becomes current before the command runs.
    m_sites.setCurrentIndex(selected.constLast());
    const QString file = m_root->path() + u"/Haulwave.fav"_s;
    // The list is saved to the favourites path first, so the reload below can only match if the
    // command rewrote that file.
    QVERIFY(m_sites.saveToFile(file));

    m_lists->deleteSites();

    QStringList expected;
    for (const int index : remaining)
        expected.append(sites[index]);
    QCOMPARE(texts(m_sites), expected);
    ItemList reloaded;
    QVERIFY(reloaded.loadFromFile(file));
    QCOMPARE(texts(reloaded), expected);
    // After a deletion the first remaining entry is current, or -1 when nothing is left.
    QCOMPARE(m_sites.currentIndex(), expected.isEmpty() ? -1 : 0);
    QCOMPARE(m_shell->sitesCaption, caption);
    // Sites are deleted without any confirmation prompt.
    QCOMPARE(m_shell->scripted.shown.size(), 0);
}

void tst_SavedLists::exportWritesOneLinePerSite()
{
    m_sites.appendItem(kMark + u"1ftp://a.test"_s);
    m_sites.appendItem(kMark + u"3ftp://user@b.test:2121"_s);
    m_sites.appendItem(kMark + u"4ftp://c.test"_s);
    const QString target = m_root->path() + u"/sites.txt"_s;
    // An older, longer file sits at the target so the check below fails if the export does not
    // truncate it.
    QVERIFY(writeFile(target, "an older and much longer export that must not survive\r\n"));
    // The path the scripted save dialog will return.
    m_shell->scripted.paths.enqueue(target);

    m_lists->saveVerifiedSites();

    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Each site is written as its bare address, with the mark and the following character removed,
    // and followed by CR LF, the last line included.
    QCOMPARE(written.readAll(),
        QByteArray("ftp://a.test\r\nftp://user@b.test:2121\r\nftp://c.test\r\n"));
    const QList<ScriptedPrompts::Shown> &shown = m_shell->scripted.shown;
    // Exactly two prompts: the save dialog and then the "Saved." note.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].kind, ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(shown[0].defaultText, folder());
    // The filter is a description and a pattern separated by a pipe.
    QCOMPARE(shown[0].filter, u"Save File (*.txt)|*.txt"_s);
    QCOMPARE(shown[1].text, u"Saved."_s);
    QCOMPARE(shown[1].icon, Prompts::Icon::Information);
    QCOMPARE(shown[1].title, u"Haulwave!"_s);
}

void tst_SavedLists::exportWithoutSitesSaysSo()
{
    // With no sites the command shows only the note below and never opens the save dialog.
    m_lists->saveVerifiedSites();

    const QList<ScriptedPrompts::Shown> &shown = m_shell->scripted.shown;
    QCOMPARE(shown.size(), 1); // no dialog
    QCOMPARE(shown[0].text, u"Nothing to Save."_s);
    QCOMPARE(shown[0].icon, Prompts::Icon::Information);
    QCOMPARE(shown[0].title, u"Haulwave!"_s);
}

void tst_SavedLists::exportCancelledOrUnwritableSaysNothing_data()
{
    // An empty path stands for a cancelled dialog; the other two are paths that cannot be written
    // as a file.
    QTest::addColumn<QString>("chosen"); // "%1" is the temporary root

    QTest::newRow("dialog cancelled") << QString();
    QTest::newRow("folder that does not exist") << u"%1/missing/sites.txt"_s;
    QTest::newRow("a folder in place of the file") << u"%1/Download"_s;
}

void tst_SavedLists::exportCancelledOrUnwritableSaysNothing()
{
    QFETCH(QString, chosen);
    m_sites.appendItem(kMark + u"1ftp://a.test"_s);
    // %1 is replaced by the temporary root before the path is queued for the dialog.
    m_shell->scripted.paths.enqueue(chosen.replace(u"%1"_s, m_root->path()));

    m_lists->saveVerifiedSites();

    // Only the dialog was shown: no "Saved." note and no error note, whether the dialog was
    // cancelled or the write failed.
    QCOMPARE(m_shell->scripted.shown.size(), 1);
    QCOMPARE(m_shell->scripted.shown[0].kind, ScriptedPrompts::Kind::SaveFile);
    // The export must not create the missing folder on its way to the file.
    QVERIFY(!QFileInfo::exists(m_root->path() + u"/missing"_s));
}

// Runs the tests under a QCoreApplication; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_SavedLists)
#include "tst_savedlists.moc"
