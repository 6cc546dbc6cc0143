/*
 * Qt Test suite for the main window class frmMain. Each test builds a fresh MainWindowFixture,
 * which holds the window, the live settings it reads and writes, a typed lookup of children by
 * object name, and a way to show the window and wait for it. Slots ending in _data supply the rows
 * that QFETCH and QTEST read in the test of the same name. The tests cover captions and layout,
 * busy and idle switching, what Stop resets, proxy and settings transfer, the Exit signal and the
 * modal About window.
 */
#include "MainWindowFixture.h"

#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "ui/Artwork.h"
#include "ui/ItemListView.h"
#include "ui/frmAbout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using Mode = Shell::Mode;
using Answer = Prompts::Answer;

namespace {

// Draws the icon at 24 by 24 pixels so two icons can be compared pixel by pixel; QIcon itself has
// no equality operator.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(24, 24).toImage();
}

} // namespace

// QTEST_MAIN runs each private slot as a test function, and a slot named X_data supplies the rows
// for X.
class tst_frmMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controls_data();
    void controls();
    void hiddenMembers();
    void menus_data();
    void menus();
    void toolbar_data();
    void toolbar();
    void busyAndIdle_data();
    void busyAndIdle();
    void stopWhileIdle();
    void stopCancelsConnectedSlots();
    void searchButtonDispatchesOnCaption_data();
    void searchButtonDispatchesOnCaption();
    void secondsCounterWraps();
    void applyProxy_data();
    void applyProxy();
    void storedFileTypeAndNvtBoxRoundTrip();
    void exitOnlyAsks();
    void aboutShowsSplashPicture();
};

// Each row names a child widget, the Qt property to read from it and the expected string. The
// leading blanks in the heading and results band are part of the expected text.
void tst_frmMain::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("value");
    QTest::newRow("mode 0") << "optS_0" << QByteArray("text") << "Search for Files";
    QTest::newRow("mode 1") << "optS_1" << QByteArray("text") << "Search for Websites";
    QTest::newRow("mode 2") << "optS_2" << QByteArray("text") << "Browse Usenet Groups";
    QTest::newRow("mode 3") << "optS_3" << QByteArray("text") << "View Top 100 Websites";
    QTest::newRow("NVT box") << "chkE" << QByteArray("text") << "Use NVT Engines Only";
    QTest::newRow("file type label") << "lblFT" << QByteArray("text") << "Select file type";
    QTest::newRow("verify label") << "lblV" << QByteArray("text") << "Verifying Files";
    QTest::newRow("results band") << "lblSearch2" << QByteArray("text")
                                  << "  Search Results (0)";
    QTest::newRow("sites frame") << "frameSites" << QByteArray("title") << "FTP Sites";
    QTest::newRow("files frame") << "frameFiles" << QByteArray("title")
                                 << "Files Downloaded (0)";
    QTest::newRow("starts in file mode: heading") << "lblSearch" << QByteArray("text")
                                                  << "  Search";
    QTest::newRow("stored file type is applied") << "comboFT" << QByteArray("currentText")
                                                 << "*Audio Files";
}

void tst_frmMain::controls()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    MainWindowFixture f;
    // Reads the property through the meta-object system and converts it to a string, so one check
    // covers a label's text, a group box's title and a combo box's current text.
    QTEST(f.child<QWidget>(name)->property(property.constData()).toString(), "value");
}

// Checks members that the caption tables do not cover: the window title, the starting mode and
// busy state, the list objects and their views, the HTTP clients and the timers.
void tst_frmMain::hiddenMembers()
{
    MainWindowFixture f;
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Haulwave! v3.1"));
    QVERIFY(f.child<QLabel>(QStringLiteral("lblV"))->isHidden());
    QVERIFY(f.child<QRadioButton>(QStringLiteral("optS_0"))->isChecked());
    QCOMPARE(f.window->mode(), Mode::Files);
    QVERIFY(!f.window->isBusy());

    // Every list is looked up by object name, and QVERIFY2 puts the failing name in the report.
    for (const char *name : {"lstTree", "lstTemp", "lstGroups", "lstVisited", "lstHTML",
                             "lstMessages", "lstMSGID", "lstSites", "lstFiles"})
        QVERIFY2(f.window->findChild<ItemList *>(QLatin1String(name)), name);
    // These three views must show the same list objects that the window's accessors return, not
    // copies.
    QCOMPARE(f.child<ItemListView>(QStringLiteral("lstTree"))->list(), &f.window->lstTree());
    QCOMPARE(f.child<ItemListView>(QStringLiteral("lstSites"))->list(), &f.window->lstSites());
    QCOMPARE(f.child<ItemListView>(QStringLiteral("lstFiles"))->list(), &f.window->lstFiles());

    // There is one client per page slot, named HTTP1_0 up to HTTP1_ followed by kPageSlots minus
    // one, and each must be the object that pageSlot returns.
    for (int slot = 0; slot < frmMain::kPageSlots; ++slot)
        QCOMPARE(f.child<HttpClient>(QStringLiteral("HTTP1_%1").arg(slot)),
                 &f.window->pageSlot(slot));
    QCOMPARE(f.child<HttpClient>(QStringLiteral("HTTPM")), &f.window->HTTPM());

    // Timer1 runs once a second from construction, while TimerH starts stopped.
    const auto *timer1 = f.child<QTimer>(QStringLiteral("Timer1"));
    QCOMPARE(timer1->interval(), 1000);
    QVERIFY(timer1->isActive());
    QVERIFY(!f.child<QTimer>(QStringLiteral("TimerH"))->isActive());
    QVERIFY(f.child<QLabel>(QStringLiteral("statBar_1")));
    QVERIFY(f.child<QLabel>(QStringLiteral("statBar_2")));
}

void tst_frmMain::menus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    // A default-constructed QKeySequence is empty and stands for "no shortcut".
    const QKeySequence none;
    QTest::newRow("File") << "mnuFile" << "&File" << none;
    QTest::newRow("Setup") << "mnuSetup" << "S&etup" << none;
    QTest::newRow("Search") << "mnuSearch" << "&Search" << none;
    QTest::newRow("Stop") << "mnuStop" << "S&top" << none;
    QTest::newRow("Exit") << "mnuExit" << "E&xit" << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("Edit") << "mnuEdit" << "&Edit" << none;
    QTest::newRow("Copy") << "mnuCopy" << "&Copy" << QKeySequence(Qt::CTRL | Qt::Key_C);
    QTest::newRow("Find") << "mnuFind" << "&Find" << QKeySequence(Qt::CTRL | Qt::Key_F);
    QTest::newRow("Find next") << "mnuFindNext" << "Find &Next" << QKeySequence(Qt::Key_F3);
    QTest::newRow("Download") << "mnuDownload" << "&Download" << none;
    QTest::newRow("Download selected")
        << "mnuDownloadSelected" << "&Download &Selected Items" << QKeySequence(Qt::Key_F2);
    // The two blanks in this caption are compared exactly.
    QTest::newRow("Download all, two blanks")
        << "mnuDownloadAll" << "D&ownload  ALL" << QKeySequence(Qt::Key_F4);
    QTest::newRow("Download as") << "mnuDownloadAs" << "Do&wnload (Save As)" << none;
    QTest::newRow("Advanced") << "mnuAdvanced" << "&Advanced" << none;
    QTest::newRow("Visit") << "mnuVisit" << "&Visit Item Website" << none;
    QTest::newRow("Email") << "mnuEmail" << "&Email link to a friend" << none;
    QTest::newRow("Save sites") << "mnuSaveSites" << "S&ave Verified Sites" << none;
    QTest::newRow("Debug") << "mnuDebug" << "Debug &Window" << none;
    QTest::newRow("Help") << "mnuHelp" << "&Help" << none;
    QTest::newRow("Quick help") << "mnuQuickHelp" << "&Quick Help" << QKeySequence(Qt::Key_F1);
    QTest::newRow("Support") << "mnuSupport" << "&Support" << none;
    QTest::newRow("About") << "mnuAbout" << "&About" << none;
}

void tst_frmMain::menus()
{
    QFETCH(QString, name);
    MainWindowFixture f;
    const QAction *action = f.child<QAction>(name);
    QTEST(action->text(), "caption");
    QTEST(action->shortcut(), "shortcut");
    // Only the Debug window action is also checked for being checkable.
    if (name == QStringLiteral("mnuDebug"))
        QVERIFY(action->isCheckable());
}

// The row names count buttons from 1, while position is the 0-based index in the actions list. For
// example, "3 Search" is at index 2. image is the index passed to Artwork::toolbarImage.
void tst_frmMain::toolbar_data()
{
    QTest::addColumn<int>("position"); // among the tool bar's actions, separators included
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<int>("image");
    QTest::newRow("1 Setup") << 0 << "Toolbar1_1" << "Setup" << "Configure Haulwave!" << 1;
    QTest::newRow("3 Search") << 2 << "Toolbar1_3" << "Search" << "Start Search" << 3;
    QTest::newRow("5 Download") << 4 << "Toolbar1_5" << "Download" << "Download Selected Items"
                                << 2;
    QTest::newRow("7 Website") << 6 << "Toolbar1_7" << "Website" << "Visit Item Website" << 4;
    QTest::newRow("9 Email Link") << 8 << "Toolbar1_9" << "Email Link"
                                  << "Email link to a friend" << 6;
}

void tst_frmMain::toolbar()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(int, image);
    MainWindowFixture f;
    const auto *bar = f.child<QToolBar>(QStringLiteral("Toolbar1"));
    const QList<QAction *> actions = bar->actions();
    QCOMPARE(actions.size(), 9);
    // Visits indexes 1, 3, 5 and 7, so the five buttons at even indexes are each divided by a
    // separator.
    for (int even = 1; even < 9; even += 2)
        QVERIFY(actions[even]->isSeparator());
    const QAction *button = actions[position];
    QCOMPARE(button->objectName(), name);
    // The tool button widget carries the same object name as its action and must wrap that action.
    QCOMPARE(f.child<QToolButton>(name)->defaultAction(), button);
    QTEST(button->text(), "caption");
    QTEST(button->toolTip(), "toolTip");
    QCOMPARE(imageOf(button->icon()), imageOf(Artwork::toolbarImage(image)));
}

// The Search toolbar button doubles as Stop: while busy it shows image 5, and when idle again it
// shows Search with image 3.
void tst_frmMain::busyAndIdle_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<int>("image");
    QTest::newRow("busy") << true << "Stop" << "Stop" << 5;
    QTest::newRow("idle again") << false << "Search" << "Start Search" << 3;
}

void tst_frmMain::busyAndIdle()
{
    QFETCH(bool, busy);
    QFETCH(int, image);
    MainWindowFixture f;
    // Going busy first means the idle row tests the switch back from busy, not just the initial
    // state.
    f.window->setBusy(true);
    f.window->setBusy(busy);

    QCOMPARE(f.window->isBusy(), busy);
    QCOMPARE(f.child<QAction>(QStringLiteral("mnuSearch"))->isEnabled(), !busy);
    QCOMPARE(f.child<QAction>(QStringLiteral("mnuStop"))->isEnabled(), busy);
    const auto *button = f.child<QAction>(QStringLiteral("Toolbar1_3"));
    QTEST(button->text(), "caption");
    QTEST(button->toolTip(), "toolTip");
    QCOMPARE(imageOf(button->icon()), imageOf(Artwork::toolbarImage(image)));
    // While busy, the options frame and both combo boxes are disabled so the search settings
    // cannot change mid-run.
    QCOMPARE(f.child<QGroupBox>(QStringLiteral("frameO"))->isEnabled(), !busy);
    QCOMPARE(f.child<QComboBox>(QStringLiteral("comboFT"))->isEnabled(), !busy);
    QCOMPARE(f.child<QComboBox>(QStringLiteral("comboSearch"))->isEnabled(), !busy);
}

// Stop does its full reset even when nothing is running. It sets cancelFlag, shows "Cancelled.",
// clears the detail label, returns the progress bar to its minimum and stops TimerH.
void tst_frmMain::stopWhileIdle()
{
    MainWindowFixture f;
    f.window->setStatusDetail(QStringLiteral("1024 bytes"));
    f.window->setProgress(10, 100, 55);
    f.window->TimerH().start();

    f.window->cmdStop_Click();

    QVERIFY(f.window->cancelFlag);
    QCOMPARE(f.child<QLabel>(QStringLiteral("statBar_1"))->text(), QStringLiteral("Cancelled."));
    QCOMPARE(f.child<QLabel>(QStringLiteral("statBar_2"))->text(), QString());
    const auto *bar = f.child<QProgressBar>(QStringLiteral("progBar"));
    QCOMPARE(bar->value(), bar->minimum());
    QVERIFY(!f.window->TimerH().isActive());
    QVERIFY(!f.window->isBusy());
}

// Starts real fetches on two page slots and on HTTPM, then checks that one Stop disconnects all
// three.
void tst_frmMain::stopCancelsConnectedSlots()
{
    // A server that takes connections and never answers keeps a fetch in progress.
    QTcpServer silent;
    // Listening without a port lets the system choose a free one, which serverPort then reports.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/page").arg(silent.serverPort());
    MainWindowFixture f;
    f.window->setBusy(true);
    f.window->pageSlot(3).fetch(address);
    f.window->pageSlot(21).fetch(address);
    f.window->HTTPM().fetch(address);
    // QTRY_VERIFY keeps the event loop running until a connection is queued, so the clients have
    // actually connected before Stop is pressed.
    QTRY_VERIFY(silent.hasPendingConnections());
    QVERIFY(f.window->pageSlot(3).busy());

    f.window->cmdStop_Click();

    // Each of the three clients must report "Disconnected" and no longer be busy after Stop.
    for (HttpClient *client : {&f.window->pageSlot(3), &f.window->pageSlot(21), &f.window->HTTPM()}) {
        QCOMPARE(client->connectionState(), QStringLiteral("Disconnected"));
        QVERIFY(!client->busy());
    }
    QVERIFY(f.window->cancelFlag);
    QVERIFY(!f.window->isBusy());
}

// command is the object name of either the Search tool button or a menu action. searches is how
// many searchRequested signals are expected, and stopped is the expected cancelFlag.
void tst_frmMain::searchButtonDispatchesOnCaption_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("command"); // object name of what is pressed
    QTest::addColumn<int>("searches");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("button while idle searches") << false << "Toolbar1_3" << 1 << false;
    QTest::newRow("button while busy stops") << true << "Toolbar1_3" << 0 << true;
    QTest::newRow("menu Search") << false << "mnuSearch" << 1 << false;
    QTest::newRow("menu Stop") << true << "mnuStop" << 0 << true;
}

void tst_frmMain::searchButtonDispatchesOnCaption()
{
    QFETCH(bool, busy);
    QFETCH(QString, command);
    MainWindowFixture f;
    f.window->setBusy(busy);
    QSignalSpy search(f.window.get(), &frmMain::searchRequested);

    // When no tool button carries the name, the name is taken to be a menu action and triggered.
    if (auto *button = f.window->findChild<QToolButton *>(command))
        button->click();
    else
        f.child<QAction>(command)->trigger();

    // The same button searches when idle and stops when busy. For example, the busy row expects 0
    // searches and cancelFlag true.
    QTEST(int(search.size()), "searches");
    QTEST(f.window->cancelFlag, "stopped");
    QVERIFY(!f.window->isBusy());
}

void tst_frmMain::secondsCounterWraps()
{
    MainWindowFixture f;
    auto *timer1 = f.child<QTimer>(QStringLiteral("Timer1"));
    // Emitting timeout by name drives the counter without waiting a real second per tick.
    const auto tick = [timer1] { QVERIFY(QMetaObject::invokeMethod(timer1, "timeout")); };
    tick();
    QCOMPARE(f.window->seconds(), 1);
    f.window->resetSeconds();
    // After a reset, kSecondsWrap ticks leave the counter at 32765, and the next tick wraps it to
    // 0.
    for (int i = 0; i < Shell::kSecondsWrap; ++i)
        tick();
    QCOMPARE(f.window->seconds(), 32765);
    tick();
    QCOMPARE(f.window->seconds(), 0);
}

void tst_frmMain::applyProxy_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("on");
    QTest::newRow("proxy host given") << "127.0.0.1" << true;
    QTest::newRow("empty host leaves the proxy off") << "" << false;
}

void tst_frmMain::applyProxy()
{
    QFETCH(QString, host);
    QFETCH(bool, on);
    MainWindowFixture f;
    // The port is fixed at 3128, so only the host decides whether the proxy is switched on.
    f.live.proxyHost = host;
    f.live.proxyPort = 3128;
    // Every client is preset to the opposite proxy mode, delivery option 0 and startup flag true,
    // so the checks below pass only if applyProxy changes each of them.
    for (int slot = 0; slot < frmMain::kPageSlots; ++slot) {
        f.window->pageSlot(slot).setProxyMode(!on);
        f.window->pageSlot(slot).setDeliveryOption(0);
        f.window->pageSlot(slot).setStartupFlag(true);
    }
    f.window->HTTPM().setProxyMode(!on);

    f.window->applyProxy();

    // HTTPM is checked for proxy settings only, while the page slots are also checked for delivery
    // option 1 and a cleared startup flag.
    QList<HttpClient *> clients {&f.window->HTTPM()};
    for (int slot = 0; slot < frmMain::kPageSlots; ++slot) {
        HttpClient &client = f.window->pageSlot(slot);
        clients << &client;
        QCOMPARE(client.deliveryOption(), 1);
        QCOMPARE(client.startupFlag(), false);
    }
    for (const HttpClient *client : clients) {
        QCOMPARE(client->proxyMode(), on);
        // Host and port are checked only when the proxy is on; with an empty host only the mode is
        // checked.
        if (on) {
            QCOMPARE(client->proxyHost(), host);
            QCOMPARE(client->proxyPort(), 3128);
        }
    }
}

void tst_frmMain::storedFileTypeAndNvtBoxRoundTrip()
{
    MainWindowFixture f;
    // Stored values reach the controls only after both applySettings and applyDisplay. The
    // Quicktime choice also sets chkQT in the fileTypes map.
    f.live.tft = QStringLiteral("Quicktime Files");
    f.live.nvtOnly = 1;
    f.window->applySettings();
    f.window->applyDisplay();
    QCOMPARE(f.child<QComboBox>(QStringLiteral("comboFT"))->currentText(), f.live.tft);
    QVERIFY(f.child<QCheckBox>(QStringLiteral("chkE"))->isChecked());
    QVERIFY(f.live.fileTypes.value(QStringLiteral("chkQT")));

    // Index 0 of the file type list is "*ALL File Types". storeMetrics copies the combo box and
    // check box back into the live settings.
    f.child<QComboBox>(QStringLiteral("comboFT"))->setCurrentIndex(0);
    f.child<QCheckBox>(QStringLiteral("chkE"))->setChecked(false);
    f.window->storeMetrics();
    QCOMPARE(f.live.tft, QStringLiteral("*ALL File Types"));
    QCOMPARE(f.live.nvtOnly, 0);
}

void tst_frmMain::exitOnlyAsks()
{
    MainWindowFixture f;
    // The window is shown first so the check that it is still visible after Exit means something.
    QVERIFY(f.showAndWait());
    QSignalSpy exit(f.window.get(), &frmMain::exitRequested);
    QSignalSpy close(f.window.get(), &frmMain::closeRequested);
    // Exit only emits exitRequested once. It emits no closeRequested, leaves the window open and
    // does not set cancelFlag.
    f.child<QAction>(QStringLiteral("mnuExit"))->trigger();
    QCOMPARE(exit.size(), 1);
    QCOMPARE(close.size(), 0);
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.window->cancelFlag);
}

// Triggering About runs the modal window's own event loop, so trigger does not return until that
// window is closed.
void tst_frmMain::aboutShowsSplashPicture()
{
    MainWindowFixture f;
    QPixmap picture(40, 30);
    picture.fill(Qt::red);
    f.window->setSplashPicture(picture);
    bool modal = false;
    QImage shown;
    // Answers the About window from inside its own event loop.
    QTimer closer;
    closer.setInterval(10);
    // Every 10 ms the timer looks for an active modal frmAbout. Once found, it records whether the
    // window is modal and which picture it shows, then accepts it, which ends the modal loop.
    connect(&closer, &QTimer::timeout, &closer, [&] {
        if (auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget())) {
            modal = about->isModal();
            shown = about->shownPicture().toImage();
            about->accept();
        }
    });
    closer.start();

    f.child<QAction>(QStringLiteral("mnuAbout"))->trigger();

    QVERIFY(modal);
    QVERIFY(!shown.isNull());
    // The 40 by 30 picture is all red, so its centre pixel (20, 15) must be red if the About
    // window shows it.
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
}

// QTEST_MAIN supplies main, creates the application object and runs every test slot. The moc
// include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_frmMain)
#include "tst_frmmain.moc"
