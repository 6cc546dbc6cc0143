/*
 * Tests of the program's start, run and exit through AppHarness. Each case primes the harness's
 * settings store, files, scripted prompts or scripted HTTP peer and calls start(). It then checks
 * the main window, the stored settings, the prompts shown and how the application ended. cleanup()
 * runs after each case and clears the harness's pending exit, so one case's end does not carry
 * into the next.
 */
#include "AppHarness.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
namespace Key = Settings::Key;

namespace {

// The "<absent>" default lets a test tell a key that was never written from one stored empty, as
// the Version checks before and after exit do.
QString stored(AppHarness &h, QLatin1StringView key)
{
    return h.store().read(key, u"<absent>"_s);
}

} // namespace

class tst_Application : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppHarness::clearPendingExit(); }

    void firstStart();
    void programIconOnEveryWindow();
    void emailPromptRepeats_data();
    void emailPromptRepeats();
    void secondStartRestoresSettings();
    void exitByMenuStoresMaximisedMetrics();
    void closeBoxStoresNormalMetrics();
    void discovery_data();
    void discovery();
    void discoveryReplyStartingWithLtEnds();
    void discoveryWithoutServerUsesMakerHost();
    void secondInstanceEndsAtOnce();
    void staleLockDoesNotBlock();
    void damagedSavedSitesKeepReadableEntries();
    void garbageSettingsStillStart();
    void damagedMetricsStartAndPaint_data();
    void damagedMetricsStartAndPaint();
    void downloadFolderThatIsAFile();
    void readOnlyInstallFolder();
    void productUpdatesOffer_data();
    void productUpdatesOffer();
};

void tst_Application::firstStart()
{
    AppHarness h;
    // A fresh root has no e-mail stored, so start() asks for one. This queued answer is what
    // live().email and, after exit, the stored Email are compared with.
    h.prompts().inputs << u"me@example.org"_s;
    QVERIFY(h.start());
    const AppPaths &paths = h.config().paths;
    frmMain *main = h.app().mainWindow();
    QVERIFY(main && main->isVisible());
    QCOMPARE(main->windowTitle(), u"Haulwave! v3.1"_s);

    QVERIFY(QDir(paths.tempFolder()).exists());
    QVERIFY(QDir(paths.installFolder() + u"/Download"_s).exists());
    QCOMPARE(stored(h, Key::DestDir), paths.defaultDownloadFolder());
    QCOMPARE(stored(h, Key::TFT), u"*Audio Files"_s);
    QCOMPARE(stored(h, Key::ChkFTP), u"0"_s);
    QCOMPARE(stored(h, Key::AutoVerify), u"1"_s);
    QCOMPARE(stored(h, Key::Conn), u"10"_s); // no old network stack in the system folder
    QCOMPARE(stored(h, Key::Version), u"<absent>"_s); // stamped by the save at exit
    QVERIFY(QFile::exists(h.app().savedSitesFile()));
    QCOMPARE(h.app().live().email, u"me@example.org"_s);
    QCOMPARE(h.app().searchServerHost(), u"search.test"_s);

    // Exit is asked for by the window's signal, as the menu does. The spy proves ending fires
    // exactly once, and only then is Version stamped.
    QSignalSpy ending(&h.app(), &Application::ending);
    Q_EMIT main->exitRequested();
    QCOMPARE(ending.count(), 1);
    QVERIFY(h.app().ended());
    QCOMPARE(stored(h, Key::Version), u"3.1"_s);
    QCOMPARE(stored(h, Key::Email), u"me@example.org"_s);
    QVERIFY(!main->isVisible());
}

void tst_Application::emailPromptRepeats_data()
{
    QTest::addColumn<QStringList>("answers"); // "<cancel>" cancels
    QTest::addColumn<int>("asked");
    QTest::newRow("valid at once") << QStringList{u"a@b.c"_s} << 1;
    QTest::newRow("cancel, no dot, no at, then valid")
        << QStringList{u"<cancel>"_s, u"a@bc"_s, u"ab.c"_s, u""_s, u"a@b.c"_s} << 5;
}

void tst_Application::emailPromptRepeats()
{
    QFETCH(QStringList, answers);
    AppHarness h;
    for (const QString &a : answers)
        h.prompts().inputs << (a == u"<cancel>"_s ? std::nullopt : std::optional<QString>(a));
    QVERIFY(h.start());
    int asked = 0;
    // Only input prompts are counted, so a message shown between two asks does not change asked.
    for (const auto &shown : h.prompts().shown) {
        if (shown.kind != ScriptedPrompts::Kind::Input)
            continue;
        ++asked;
        QCOMPARE(shown.title, u"Email"_s);
        QCOMPARE(shown.text, u"Please enter your email address for ftp downloads."_s);
        QCOMPARE(shown.defaultText, QString());
    }
    QTEST(asked, "asked");
    QCOMPARE(h.app().live().email, u"a@b.c"_s);
}

void tst_Application::programIconOnEveryWindow()
{
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    const QIcon icon = QApplication::windowIcon();
    // Drawn at each size a desktop asks for, not scaled from one picture.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48},
                                                 {64, 64}, {128, 128}, {256, 256}}));
    const QImage small = icon.pixmap(QSize(32, 32)).toImage();
    QCOMPARE(small.size(), QSize(32, 32));
    QCOMPARE(qAlpha(small.pixel(0, 0)), 0);                  // rounded corner
    QCOMPARE(small.pixelColor(16, 10), QColor(Qt::white));   // the arrow
    QVERIFY(small.pixelColor(4, 16).blue() > small.pixelColor(4, 16).red()); // the sky
    // The windows carry no icon of their own, so they show the program's.
    QCOMPARE(h.app().mainWindow()->windowIcon().cacheKey(), icon.cacheKey());
}

void tst_Application::secondStartRestoresSettings()
{
    AppHarness h;
    SettingsStore &s = h.store();
    // Version 3.1 with an e-mail stored: no e-mail prompt, no offer and no upgrade of the stored
    // values.
    s.write(Key::Version, u"3.1"_s);
    s.write(Key::Email, u"me@example.org"_s);
    // Metrics are stored in twips, 15 to a pixel here. So 1500 and 1200 put the window at (100,
    // 80), and 9000 by 7500 make it 600 by 500 pixels.
    s.write(Key::Left, u"1500"_s);
    s.write(Key::Top, u"1200"_s);
    s.write(Key::Width, u"9000"_s);
    s.write(Key::Height, u"7500"_s);
    s.write(Key::TFT, u"Quicktime Files"_s);
    s.write(Key::FindAll, u"True"_s);
    s.write(Key::NvtOnly, u"1"_s);
    QVERIFY(h.start());
    QVERIFY(h.prompts().shown.isEmpty()); // no e-mail prompt, no updates offer

    frmMain *main = h.app().mainWindow();
    QCOMPARE(main->pos(), QPoint(1500 / 15, 1200 / 15));
    QCOMPARE(main->size(), QSize(9000 / 15, 7500 / 15));
    QCOMPARE(main->findChild<QComboBox *>(u"comboFT"_s)->currentText(), u"Quicktime Files"_s);
    QVERIFY(main->findChild<QCheckBox *>(u"chkE"_s)->isChecked());
    QVERIFY(h.app().live().findAll);
    QCOMPARE(stored(h, Key::TFT), u"Quicktime Files"_s); // no upgrade ran
}

void tst_Application::exitByMenuStoresMaximisedMetrics()
{
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    frmMain *main = h.app().mainWindow();
    // The normal size is kept so the wait below can tell when the maximised size has really
    // arrived.
    const QSize normal = main->size();
    main->showMaximized();
    QTRY_VERIFY(main->isMaximized() && main->size() != normal);
    const QSize maximised = main->size();
    const QPoint maximisedAt = main->pos();
    // Exit by the menu stores what the window has now: the maximised size and position, each times
    // 15.
    main->findChild<QAction *>(u"mnuExit"_s)->trigger();
    QVERIFY(h.app().ended());
    QCOMPARE(stored(h, Key::Width), QString::number(maximised.width() * 15));
    QCOMPARE(stored(h, Key::Height), QString::number(maximised.height() * 15));
    QCOMPARE(stored(h, Key::Left), QString::number(maximisedAt.x() * 15));
    QCOMPARE(stored(h, Key::Top), QString::number(maximisedAt.y() * 15));
}

void tst_Application::closeBoxStoresNormalMetrics()
{
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    h.store().write(Key::Width, u"9000"_s);
    h.store().write(Key::Height, u"7500"_s);
    h.store().write(Key::Left, u"1500"_s);
    h.store().write(Key::Top, u"1200"_s);
    QVERIFY(h.start());
    frmMain *main = h.app().mainWindow();
    const QSize normal = main->size();
    // 1500 and 1200 twips divided by 15.
    QCOMPARE(main->pos(), QPoint(100, 80));
    main->showMaximized();
    // Closed only once the maximised size is in: before, the window still has its normal
    // geometry and any way of reading it passes.
    QTRY_VERIFY(main->isMaximized() && main->size() != normal);
    QSignalSpy ending(&h.app(), &Application::ending);
    // The close box, unlike the menu exit above, stores the normal size. The stored position is
    // left as it was.
    main->close();
    QCOMPARE(ending.count(), 1);
    QCOMPARE(stored(h, Key::Width), QString::number(normal.width() * 15));
    QCOMPARE(stored(h, Key::Height), QString::number(normal.height() * 15));
    QCOMPARE(stored(h, Key::Left), u"1500"_s);
    QCOMPARE(stored(h, Key::Top), u"1200"_s);
}

void tst_Application::discovery_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("host"); // "MAKER" = the maker host itself
    QTest::newRow("empty reply selects the maker host") << QByteArray() << u"MAKER"_s;
    QTest::newRow("host<br> selects host") << QByteArray("s2.example.net<br>")
                                           << u"s2.example.net"_s;
}

void tst_Application::discovery()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, host);
    // The scripted peer answers as the maker host, sending body as the reply to the one discovery
    // request.
    AppHarness h(ScriptedHttpPeer::reply(body));
    h.store().write(Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    QCOMPARE(h.maker().connections(), 1);
    // An empty body selects the maker host itself. "s2.example.net<br>" selects the text before
    // "<".
    QCOMPARE(h.app().searchServerHost(), host == u"MAKER"_s ? h.config().makerHost : host);
}

void tst_Application::discoveryReplyStartingWithLtEnds()
{
    // A reply that begins with "<" counts as an error page, not an answer. Start fails with exit
    // code 1 after one critical message, and the main window is never shown.
    AppHarness h(ScriptedHttpPeer::reply("<html>Server busy</html>"));
    QVERIFY(!h.start());
    QVERIFY(h.app().ended());
    QCOMPARE(h.app().exitCode(), 1);
    QCOMPARE(h.prompts().messages(), QStringList{u"Unable to contact server, please try back later."_s});
    QCOMPARE(h.prompts().shown.first().icon, Prompts::Icon::Critical);
    QVERIFY(!h.app().mainWindow()->isVisible());
}

void tst_Application::discoveryWithoutServerUsesMakerHost()
{
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    // A port that refuses the connection gives an empty reply. That selects the maker host, with
    // no message to the user.
    h.config().makerHost = u"127.0.0.1:"_s + QString::number(ScriptedHttpPeer::refusedPort());
    QVERIFY(h.start());
    QCOMPARE(h.app().searchServerHost(), h.config().makerHost);
    QVERIFY(h.prompts().messages().isEmpty());
    QVERIFY(h.app().mainWindow()->isVisible());
}

void tst_Application::secondInstanceEndsAtOnce()
{
    AppHarness first;
    first.store().write(Key::Email, u"me@example.org"_s);
    QVERIFY(first.start());

    // Same lock, another root: the second start must not touch anything.
    AppHarness second;
    // Only the lock file is shared. The second harness has a root of its own, so anything written
    // there would come from its own start.
    second.config().lockFile = first.config().lockFile;
    QVERIFY(!second.start());
    QVERIFY(second.app().ended());
    QCOMPARE(second.app().exitCode(), 0);
    QVERIFY(!second.app().mainWindow());
    QVERIFY(second.prompts().shown.isEmpty());
    // No discovery request either: the second instance ends before any network step.
    QCOMPARE(second.maker().connections(), 0);
    QCOMPARE(stored(second, Key::DestDir), u"<absent>"_s); // no start-up step ran
    QVERIFY(first.app().mainWindow()->isVisible());
}

void tst_Application::staleLockDoesNotBlock()
{
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    {
        // A lock left by a run that crashed: its process no longer exists.
        QFile lock(h.config().lockFile);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The lock is written in QLockFile's three-line form (process id, application name, host
        // name), with an id that belongs to no running process.
        lock.write("2147483600\nhaulwave\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    QVERIFY(h.start());
    QVERIFY(h.app().mainWindow()->isVisible());
}

void tst_Application::damagedSavedSitesKeepReadableEntries()
{
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    const QString fav = h.config().paths.installFolder() + u"/Haulwave.fav"_s;
    QDir().mkpath(h.config().paths.installFolder());
    {
        ItemList sites;
        // Two entries are saved through ItemList, then the last three bytes of the file are cut
        // off, so the second entry can no longer be read.
        sites.appendItem(u"\x03" "3ftp://one.example"_s);
        sites.appendItem(u"\x03" "1ftp://two.example"_s);
        QVERIFY(sites.saveToFile(fav));
    }
    QFile file(fav);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    file.resize(whole.size() - 3); // cut into the second entry
    file.close();

    QVERIFY(h.start());
    ItemList &sites = h.app().mainWindow()->lstSites();
    // Only the first entry loads. The damaged bytes are kept beside the file under the suffix
    // ".damaged", identical to what was on disk.
    QCOMPARE(sites.count(), 1);
    QCOMPARE(sites.text(0), u"\x03" "3ftp://one.example"_s);
    QFile aside(fav + u".damaged"_s);
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), whole.left(whole.size() - 3));
}

void tst_Application::garbageSettingsStillStart()
{
    AppHarness h;
    QDir().mkpath(QFileInfo(h.config().paths.settingsFile()).absolutePath());
    {
        QFile f(h.config().paths.settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Non-numbers, bytes that are not UTF-8, an out-of-range Top, control characters and NUL
        // bytes. The write length drops only the array's own terminator, so the NULs and the
        // trailing text reach the file.
        static const char garbage[] =
            "[Settings]\nWidth=wide\nHeight=\xff\xfe\nTop=-99999999999\nConn=abc\n"
            "TFT=\x01\x02\nEmail=me@example.org\nFindAll=maybe\nNVT%20Only=7\nEMR=2\n\0\0garbage";
        f.write(garbage, sizeof(garbage) - 1);
    }
    QFile grp(h.config().paths.installFolder() + u"/Haulwave.GRP"_s);
    QDir().mkpath(h.config().paths.installFolder());
    QVERIFY(grp.open(QIODevice::WriteOnly));
    // A groups file of 4096 bytes of 0xFF, which must load as no groups at all.
    grp.write(QByteArray(4096, '\xff'));
    grp.close();

    QVERIFY(h.start());
    frmMain *main = h.app().mainWindow();
    QVERIFY(main->isVisible());
    // Unreadable sizes fall back to at least 8115 by 6900 twips, and the unreadable connection
    // count to 10.
    QVERIFY(main->width() * 15 >= 8115 && main->height() * 15 >= 6900);
    QCOMPARE(h.app().live().connections, 10);
    QCOMPARE(main->lstGroups().count(), 0);
}

void tst_Application::damagedMetricsStartAndPaint_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("width");
    // Far-off positions and huge sizes; each row's left value is also written as Top, and its
    // width as Height.
    QTest::newRow("Left=2e9 Width=2e9") << u"2e9"_s << u"2e9"_s;
    QTest::newRow("Left=-2147483600") << u"-2147483600"_s << u"9000"_s;
    QTest::newRow("Left=2147483647 Width=2147483647") << u"2147483647"_s << u"2147483647"_s;
}

void tst_Application::damagedMetricsStartAndPaint()
{
    QFETCH(QString, left);
    QFETCH(QString, width);
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    h.store().write(Key::Left, left);
    h.store().write(Key::Top, left);
    h.store().write(Key::Width, width);
    h.store().write(Key::Height, width);
    QVERIFY(h.start());
    frmMain *main = h.app().mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    // The first paint is where a window of 2e9 twips used to crash.
    const QImage painted = main->grab().toImage();
    QVERIFY(!painted.isNull());
    const QRect area = main->screen()->availableGeometry();
    // Pulled back to 100 twips (7 pixels) inside the screen's free area, and no larger
    // than that area: the whole window is on the screen.
    QCOMPARE(main->y(), area.top() + 7);
    QVERIFY2(area.contains(main->frameGeometry()),
             qPrintable(u"%1,%2 %3x%4"_s.arg(main->x()).arg(main->y()).arg(main->width())
                            .arg(main->height())));
    QVERIFY(main->width() * 15 >= 8115);
}

void tst_Application::downloadFolderThatIsAFile()
{
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    QDir().mkpath(h.config().paths.installFolder());
    // A plain file takes the place where the download folder would be made. Start must still
    // succeed and leave that file as it is.
    QFile blocker(h.config().paths.installFolder() + u"/Download"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    QVERIFY(h.start());
    QVERIFY(h.app().mainWindow()->isVisible());
    QVERIFY(QFileInfo(blocker.fileName()).isFile()); // the user's file is left alone
}

void tst_Application::readOnlyInstallFolder()
{
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    const QString install = h.config().paths.installFolder();
    QVERIFY(QDir().mkpath(install));
    {
        ItemList sites;
        sites.appendItem(u"\x03" "3ftp://kept.example"_s);
        QVERIFY(sites.saveToFile(install + u"/Haulwave.fav"_s));
    }
    // Root ignores permission bits, so make the folder immutable instead.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (QProcess::execute(u"chattr"_s, {u"+i"_s, install}) != 0)
            QSKIP("chattr +i is not available on this file system");
    } else {
        // Read and enter only, so the program cannot rewrite the saved-sites file or make new
        // files in the folder.
        QVERIFY(QFile::setPermissions(install, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // Runs however the test leaves, failed checks included, so the temporary root can be removed
    // afterwards.
    const auto restore = qScopeGuard([&] {
        if (root)
            QProcess::execute(u"chattr"_s, {u"-i"_s, install});
        else
            QFile::setPermissions(install, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner);
    });
    QFile fav(install + u"/Haulwave.fav"_s);
    QVERIFY(fav.open(QIODevice::ReadOnly));
    const QByteArray before = fav.readAll();
    fav.close();
    QVERIFY(h.start());
    QVERIFY(h.app().mainWindow()->isVisible());
    QCOMPARE(h.app().mainWindow()->lstSites().count(), 1); // readable sites still shown
    QVERIFY(fav.open(QIODevice::ReadOnly));
    // The saved-sites file is byte for byte as before the start.
    QCOMPARE(fav.readAll(), before);
}

void tst_Application::productUpdatesOffer_data()
{
    QTest::addColumn<QString>("emr");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("emrAfter");
    // Per the row names, an absent key or 1 shows the offer and declining raises the count by one.
    // 2 (declined twice) and 3 (signed up) show nothing and are kept.
    QTest::newRow("never closed") << QString() << true << u"1"_s;
    QTest::newRow("closed once") << u"1"_s << true << u"2"_s;
    QTest::newRow("closed twice") << u"2"_s << false << u"2"_s;
    QTest::newRow("signed up") << u"3"_s << false << u"3"_s;
}

void tst_Application::productUpdatesOffer()
{
    QFETCH(QString, emr);
    QFETCH(bool, offered);
    AppHarness h;
    if (emr.isEmpty())
        QFile::remove(h.config().paths.settingsFile()); // drop the harness's used-up offer
    else
        h.store().write(Key::Emr, emr);
    h.store().write(Key::Email, u"me@example.org"_s);

    // Whoever shows up modally after the splash is the offer: note its caption, decline.
    QString seen;
    // The offer appears modally inside start(), so only a timer firing in that dialog's event loop
    // can find and decline it; 5 ms keeps the wait short.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->windowTitle() == u"Product Updates"_s) {
            seen = dialog->windowTitle();
            dialog->reject();
        }
    });
    poll.start();
    QVERIFY(h.start());
    // seen is set only when a dialog with the offer's caption was found, so an empty string means
    // no offer.
    QCOMPARE(!seen.isEmpty(), offered);
    QTEST(stored(h, Key::Emr), "emrAfter");
}

// Creates the application object the windows need and runs each private slot as a test.
QTEST_MAIN(tst_Application)
#include "tst_application.moc"
