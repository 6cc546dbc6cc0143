/*
 * Drives the main window through its two file lists, saved FTP sites and downloaded files, using
 * keys, mouse clicks and a menu action. It then checks list contents, selection, group-box
 * captions and the messages the harness recorded. Each case builds a FilesFixture, which writes an
 * e-mail setting and a saved-sites file before start() launches the program, so the window finds
 * kSites when it loads. start() then adds two file names that are not on disk. The sandboxed
 * desktop offers no program for anything, so every attempt to open ends in the kCannotOpen pair of
 * messages.
 */
#include "AppHarness.h"
#include "DesktopSandbox.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"
#include "ui/ItemListView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each saved site begins with this mark, then a digit, then the address; the list written from the
// menu drops both, as saveVerifiedSitesFromTheMenu expects.
const QString kMark = QString(QChar(ItemList::kMarkCharacter));
const QStringList kSites { kMark + u"1ftp://a.test"_s, kMark + u"3ftp://b.test"_s,
    kMark + u"4ftp://c.test"_s };
// The two lines recorded when opening a file or site fails; they are compared as one list, so both
// must appear and in this order.
const QStringList kCannotOpen { u"Error Executing Application or File Not Found."_s,
    u"You may not have the appropriate media player/application to play this type of file."_s };

// Copies every row's text in index order so that whole lists compare with one QCOMPARE; an empty
// list gives an empty QStringList.
QStringList texts(const ItemList &list)
{
    QStringList all;
    for (int index = 0; index < list.count(); ++index)
        all.append(list.text(index));
    return all;
}

// The program started on a root whose saved-sites file holds kSites, with two downloaded
// files listed (neither is on disk) and a desktop that has no program for anything.
struct FilesFixture
{
    // Runs before the program starts, because the window reads the saved-sites file from the
    // install folder when it loads; mkpath makes sure that folder exists before saveToFile writes
    // into it.
    FilesFixture()
    {
        h.store().write(Settings::Key::Email, u"me@example.org"_s);
        ItemList sites;
        for (const QString &site : kSites)
            sites.appendItem(site);
        QDir().mkpath(h.config().paths.installFolder());
        sites.saveToFile(h.config().paths.installFolder() + u"/Haulwave.fav"_s);
    }

    // Returns false without setting main if the sandbox is invalid or the program fails to start,
    // so callers wrap it in QVERIFY; the two file names go straight into the list after start, and
    // success finally depends on the window being exposed in time.
    bool start()
    {
        if (!desktop.isValid() || !h.start())
            return false;
        main = h.app().mainWindow();
        main->lstFiles().appendItem(u"a.mp3"_s);
        main->lstFiles().appendItem(u"b.mp3"_s);
        return QTest::qWaitForWindowExposed(main);
    }

    ItemListView *view(const QString &name) const { return main->findChild<ItemListView *>(name); }
    // Any name other than lstSites picks the files list, so passing another list's name here still
    // yields lstFiles.
    ItemList &list(const QString &name) const
    {
        return name == u"lstSites" ? main->lstSites() : main->lstFiles();
    }
    // The frame name must belong to a QGroupBox child of the main window, since the lookup result
    // is used without a check.
    QString caption(const QString &frame) const
    {
        return main->findChild<QGroupBox *>(frame)->title();
    }

    DesktopSandbox desktop;
    AppHarness h;
    // Set only by a successful start(); view, list and caption all go through it, so they need
    // start() first.
    frmMain *main = nullptr;
};

} // namespace

class tst_frmMainFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every case so that exit state left by one window does not reach the next case.
    void cleanup() { AppHarness::clearPendingExit(); }

    void deleteInSitesRewritesTheFile();
    void listKeys_data();
    void listKeys();
    void doubleClickOpens_data();
    void doubleClickOpens();
    void saveVerifiedSitesFromTheMenu();
    void typePicturesAreLoadedAtStart();
};

void tst_frmMainFiles::deleteInSitesRewritesTheFile()
{
    FilesFixture f;
    QVERIFY(f.start());
    ItemList &sites = f.main->lstSites();
    QCOMPARE(texts(sites), kSites);
    // Before any change the caption carries no count; after the delete it reads "FTP Sites (1)".
    QCOMPARE(f.caption(u"frameSites"_s), u"FTP Sites"_s);
    sites.setSelected(0, true);
    sites.setSelected(2, true);

    // Unlike Delete in the files list, no confirmation is expected here; the last check requires
    // an empty message list.
    QTest::keyClick(f.view(u"lstSites"_s), Qt::Key_Delete);

    QCOMPARE(texts(sites), QStringList { kSites[1] });
    // Reloading into a fresh ItemList checks what was written to disk, not just the list in
    // memory.
    ItemList saved;
    QVERIFY(saved.loadFromFile(f.h.app().savedSitesFile()));
    QCOMPARE(texts(saved), QStringList { kSites[1] });
    QCOMPARE(f.caption(u"frameSites"_s), u"FTP Sites (1)"_s);
    QCOMPARE(f.h.prompts().messages(), QStringList());
}

// Each row names the list that gets the key, the key and modifiers, the rows selected beforehand,
// the messages expected and the selected count afterwards. Ctrl+A from one selected row must reach
// the full row count: 2 files or 3 sites.
void tst_frmMainFiles::listKeys_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QList<int>>("selected"); // the first one is current
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("selectedAfter");

    // A default-constructed KeyboardModifiers holds no modifier.
    const Qt::KeyboardModifiers none;
    QTest::newRow("Delete in the files asks once for two")
        << u"lstFiles"_s << int(Qt::Key_Delete) << none << QList<int> { 0, 1 }
        << QStringList { u"Delete all selected files?"_s } << 2;
    QTest::newRow("Enter opens the current file")
        << u"lstFiles"_s << int(Qt::Key_Return) << none << QList<int> { 1 } << kCannotOpen << 1;
    QTest::newRow("Enter opens the current site")
        << u"lstSites"_s << int(Qt::Key_Return) << none << QList<int> { 1 } << kCannotOpen << 1;
    QTest::newRow("Ctrl+A selects all files")
        << u"lstFiles"_s << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier)
        << QList<int> { 1 } << QStringList() << 2;
    QTest::newRow("Ctrl+A selects all sites")
        << u"lstSites"_s << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier)
        << QList<int> { 1 } << QStringList() << 3;
}

void tst_frmMainFiles::listKeys()
{
    QFETCH(QString, list);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QList<int>, selected);
    FilesFixture f;
    QVERIFY(f.start());
    ItemList &items = f.list(list);
    for (const int index : selected)
        items.setSelected(index, true);
    // The current row is set after the selection; for the Enter rows it is row 1, the row that
    // gets opened.
    items.setCurrentIndex(selected.constFirst());

    // The key goes to the view found by the list's name, while items reaches the list behind it
    // through f.list.
    QTest::keyClick(f.view(list), Qt::Key(key), modifiers);

    // QTEST reads the named data column directly, so messages and selectedAfter need no QFETCH.
    QTEST(f.h.prompts().messages(), "messages");
    QTEST(items.selectedCount(), "selectedAfter");
}

void tst_frmMainFiles::doubleClickOpens_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("downloaded file") << u"lstFiles"_s;
    QTest::newRow("saved site") << u"lstSites"_s;
}

void tst_frmMainFiles::doubleClickOpens()
{
    QFETCH(QString, list);
    FilesFixture f;
    QVERIFY(f.start());
    ItemListView *view = f.view(list);
    // Centre of row 1's rectangle in viewport coordinates, where both mouse events are sent.
    const QPoint row = view->visualRect(view->model()->index(1, 0)).center();

    // A real double-click starts with a click; the view opens only the row it pressed.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);

    // The click made row 1 current, and the double-click then tried to open it; with no program
    // available this yields kCannotOpen.
    QCOMPARE(f.list(list).currentIndex(), 1);
    QCOMPARE(f.h.prompts().messages(), kCannotOpen);
}

void tst_frmMainFiles::saveVerifiedSitesFromTheMenu()
{
    FilesFixture f;
    QVERIFY(f.start());
    const QString target = f.h.root() + u"/sites.txt"_s;
    // The queued path is handed out when the window asks for a file name, so nothing waits for
    // input.
    f.h.prompts().paths.enqueue(target);
    auto *item = f.main->findChild<QAction *>(u"mnuSaveSites"_s);
    QVERIFY(item->isEnabled());

    item->trigger();

    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Addresses only, in list order, each ending in CR LF; the mark and digit that open each
    // kSites entry are left out.
    QCOMPARE(written.readAll(), QByteArray("ftp://a.test\r\nftp://b.test\r\nftp://c.test\r\n"));
    QCOMPARE(f.h.prompts().messages(), QStringList { u"Saved."_s });
}

void tst_frmMainFiles::typePicturesAreLoadedAtStart()
{
    FilesFixture f;
    QVERIFY(f.start());
    // One row for each picture index from 0 to 21, each passing its index as the last argument of
    // insertItem.
    for (int picture = 0; picture < 22; ++picture)
        f.main->lstTree().insertItem(-1, u"result"_s, QString(), 0, picture);
    const QAbstractItemModel *results = f.view(u"lstTree"_s)->model();

    // A slot counts as having a picture only when its decoration is a valid, non-null icon.
    for (int slot = 0; slot < 22; ++slot) {
        const QVariant picture = results->data(results->index(slot, 0), Qt::DecorationRole);
        // Slot 12 belongs to no type and has no picture of its own.
        QCOMPARE(picture.isValid() && !picture.value<QIcon>().isNull(), slot != 12);
    }
}

QTEST_MAIN(tst_frmMainFiles)
#include "tst_frmmain_files.moc"
