// Downloads through the real program: its window, its dispatcher and its FTP and HTTP
// components, against the local servers.
#include "AppHarness.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/FtpClient.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"
#include "ui/ItemListView.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Helpers and tests that drive real downloads through the main window against local HTTP and FTP
// servers. Each test builds its own Fixture: start() reads the server settings from the
// environment, writes an email address into the store before the harness starts, and waits for the
// window. Tests then append rows to the result list and start downloads by mouse or menu action.
// Finally they check row marks, files on disk, list contents and status text. fileBytes returns an
// empty array when the file cannot be opened, so comparing a missing file with a missing original
// would pass.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Fixture
{
    bool start()
    {
        // Both ports and both roots must be present, or servers.isValid() fails and start()
        // returns false before the harness runs.
        servers = TestServers::fromEnvironment({"HTTP_PORT", "HTTP_ROOT", "FTP_PORT", "FTP_ROOT"});
        // Written before h.start() so the program finds the address when it starts up.
        h.store().write(Settings::Key::Email, u"me@example.org"_s);
        if (!servers.isValid() || !h.start())
            return false;
        main = h.app().mainWindow();
        folder = h.app().live().destDir;
        // Tests need a shown window for mouse clicks on the view's viewport to land.
        return QTest::qWaitForWindowExposed(main);
    }

    int addResult(const QString &text, const QString &link)
    {
        // Returns whatever index insertItem reports for the new row.
        return main->lstTree().insertItem(-1, text, link);
    }
    QString statusText() const { return main->findChild<QLabel *>(u"statBar_1"_s)->text(); }
    QAction *action(const QString &name) const { return main->findChild<QAction *>(name); }
    QString ftpLink(const QString &path) const
    {
        return u"ftp://127.0.0.1:%1%2"_s.arg(servers.port("FTP_PORT")).arg(path);
    }

    AppHarness h;
    TestServers servers;
    frmMain *main = nullptr;
    QString folder;
};

} // namespace

class tst_frmMainDownloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void doubleClickDownloadsTheRow();
    void downloadAllRunsEveryRow();
    void stopEndsTheRun();
    void saveAsAsksForTheName();
};

void tst_frmMainDownloads::doubleClickDownloadsTheRow()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.servers.errorString()));
    f.addResult(u"small.txt"_s, f.servers.httpUrl(u"/small.txt"_s));
    ItemListView *view = f.main->findChild<ItemListView *>(u"lstTree"_s);
    // The centre of the first row's rectangle is the point both clicks aim at.
    const QPoint row = view->visualRect(view->model()->index(0, 0)).center();

    // The single click selects the row first, then the double click on the same row starts its
    // download.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);

    // The download runs after the double click returns, so this polls until the row's mark reaches
    // 3 before the file is compared.
    QTRY_COMPARE(ItemList::colourMark(f.main->lstTree().text(0)), 3);
    QCOMPARE(fileBytes(f.folder + u"small.txt"_s), fileBytes(f.servers.httpRoot() + u"/small.txt"_s));
    QCOMPARE(f.main->lstFiles().text(0), u"small.txt"_s);
    QCOMPARE(f.main->findChild<QGroupBox *>(u"frameFiles"_s)->title(), u"Files (1)"_s);
    QCOMPARE(f.statusText(), u"Done"_s);
    // The run is over: the window is idle and the download controls are back.
    QVERIFY(!f.main->isBusy());
    QVERIFY(!f.main->downloading());
    QVERIFY(f.main->findChild<QMenu *>(u"mnuDownload"_s)->menuAction()->isEnabled());
}

void tst_frmMainDownloads::downloadAllRunsEveryRow()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.servers.errorString()));
    f.addResult(u"a.mp3"_s, f.ftpLink(u"/pub/music/a.mp3"_s));
    f.addResult(u"allbytes.bin"_s, f.servers.httpUrl(u"/allbytes.bin"_s));
    f.addResult(u"gone.mp3"_s, f.ftpLink(u"/pub/music/gone.mp3"_s));

    // While the run goes on the window is busy and the Download menu is locked.
    bool lockedDuringRun = false;
    // The lambda runs on each protocol state change during the run and keeps lockedDuringRun true
    // once any change sees the window busy with the menu disabled. Passing f.main as context ties
    // the connection's lifetime to the window.
    QObject::connect(&f.main->FTP1(), &FtpClient::protocolStateChanged, f.main, [&] {
        lockedDuringRun = lockedDuringRun
            || (f.main->isBusy() && f.main->downloading()
                && !f.main->findChild<QMenu *>(u"mnuDownload"_s)->menuAction()->isEnabled());
    });
    f.action(u"mnuDownloadAll"_s)->trigger();

    // Plain compares right after trigger() only hold because the trigger returns once the whole
    // run has finished. gone.mp3 is the row whose file is never written, and it gets mark 4
    // instead of 3.
    QCOMPARE(ItemList::colourMark(f.main->lstTree().text(0)), 3);
    QCOMPARE(ItemList::colourMark(f.main->lstTree().text(1)), 3);
    QCOMPARE(ItemList::colourMark(f.main->lstTree().text(2)), 4);
    QVERIFY(lockedDuringRun);
    QCOMPARE(f.statusText(), u"Done"_s);
    // After the run no row is left selected.
    QCOMPARE(f.main->lstTree().selectedCount(), 0);
    QCOMPARE(fileBytes(f.folder + u"a.mp3"_s), fileBytes(f.servers.value("FTP_ROOT") + u"/pub/music/a.mp3"_s));
    QVERIFY(!QFile::exists(f.folder + u"gone.mp3"_s));
    // The FTP site is listed once, green, though the third row was purple: entries differ
    // by their mark.
    const QString site = u"ftp://127.0.0.1:%1"_s.arg(f.servers.port("FTP_PORT"));
    QCOMPARE(f.main->lstSites().count(), 2);
    QCOMPARE(ItemList::withoutColourMark(f.main->lstSites().text(0)).toString(), site);
    QCOMPARE(f.main->findChild<QGroupBox *>(u"frameSites"_s)->title(), u"FTP Sites (2)"_s);
}

void tst_frmMainDownloads::stopEndsTheRun()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.servers.errorString()));
    f.addResult(u"large.bin"_s, f.ftpLink(u"/large.bin"_s));
    f.addResult(u"small.txt"_s, f.servers.httpUrl(u"/small.txt"_s));
    f.main->lstTree().selectAll();

    // Stop from the menu as soon as the file's data flows.
    QObject::connect(&f.main->FTP1(), &FtpClient::documentOutput, f.main,
        [&](const FtpTransfer &transfer) {
            // The isEnabled check keeps further pieces from triggering Stop again once the first
            // trigger has already disabled it.
            if (transfer.state == FtpTransfer::Piece && f.action(u"mnuStop"_s)->isEnabled())
                f.action(u"mnuStop"_s)->trigger();
        });
    f.action(u"mnuDownloadSelected"_s)->trigger();

    QCOMPARE(f.statusText(), u"Cancelled."_s);
    // Neither file exists: the interrupted FTP file is not left behind and the HTTP row never
    // began.
    QVERIFY(!QFile::exists(f.folder + u"large.bin"_s));
    QVERIFY(!QFile::exists(f.folder + u"small.txt"_s));
    // The row that was never downloaded keeps its selection and its plain text.
    QVERIFY(f.main->lstTree().isSelected(1));
    QCOMPARE(f.main->lstTree().text(1), u"small.txt"_s);
    QCOMPARE(f.main->FTP1().connectionStateText(), u"Disconnected"_s);
    QVERIFY(!f.main->downloading());
}

void tst_frmMainDownloads::saveAsAsksForTheName()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.servers.errorString()));
    // The row text carries a size suffix after the name, while the link still points at small.txt.
    f.addResult(u"small.txt   *(0.10k)"_s, f.servers.httpUrl(u"/small.txt"_s));
    f.main->lstTree().setCurrentIndex(0);
    // The scripted answer is queued before the trigger so the save dialog gets this path without
    // user input.
    f.h.prompts().paths.enqueue(f.folder + u"chosen.txt"_s);

    f.action(u"mnuDownloadAs"_s)->trigger();

    QVERIFY(!f.h.prompts().shown.isEmpty());
    QCOMPARE(f.h.prompts().shown.last().kind, ScriptedPrompts::Kind::SaveFile);
    // The filter is built from the .txt extension, and the dialog opens at the destination folder.
    QCOMPARE(f.h.prompts().shown.last().filter, u"Save File (*.txt)|*.txt"_s);
    QCOMPARE(f.h.prompts().shown.last().defaultText, f.folder);
    QCOMPARE(fileBytes(f.folder + u"chosen.txt"_s), fileBytes(f.servers.httpRoot() + u"/small.txt"_s));
    QCOMPARE(ItemList::colourMark(f.main->lstTree().text(0)), 3);
}

QTEST_MAIN(tst_frmMainDownloads)
#include "tst_frmmain_downloads.moc"
