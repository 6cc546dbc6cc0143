/*
 * Tests of the setup dialog on the real program. CfgFixture writes an engine file of three entries
 * and an e-mail address, starts through AppHarness, and keeps a pointer to the setup dialog, which
 * stays built and hidden between openings. Each case opens it as the menu does and drives controls
 * by object name with QTest mouse and key events. It then checks the settings store, the engine
 * file's bytes, the live settings and the scripted prompts. Some cases check again after a
 * restart, which rebuilds the dialog from what was saved.
 */
#include "AppHarness.h"
#include "DesktopSandbox.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "catalogue/MediaCatalogue.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"
#include "ui/ItemListView.h"
#include "ui/frmCfg.h"
#include "websearch/EngineList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using Key = ScriptedPrompts::Kind;

namespace {

// The whole text of the message shown after leaving the connections field, compared with what the
// prompts recorded.
const QString kWinsockNote = u"Please note that some versions of winsock (dll) do not support "
                             "this option.  If changing the number of engines causes this "
                             "application to crash, please set this back to 1."_s;

// Three engines: the maker's (never deleted), an ordinary one using the transfer
// component, and the maker's Usenet search.
const QByteArray kMaker = "Norvale Technologies\xffhttp://search.test/|\xff" "0\xff" "1\xff\r\n";
// Row 1 of the list; the engine edits below change this line.
const QByteArray kLycos = "Lycos\xffhttp://lycos.test/?q=|\xff" "1\xff" "0\xff\r\n";
const QByteArray kUsenet =
    "Norvale Technologies USENET SEARCH\xffhttp://usenet.test/|\xff" "0\xff" "1\xff\r\n";

// The real program with the engine file above, an e-mail address (no prompt at start) and
// its setup dialog open.
struct CfgFixture
{
    // The engine file is written before start(), so the program reads these three entries when it
    // starts.
    CfgFixture()
    {
        h.store().write(Settings::Key::Email, u"me@example.org"_s);
        QDir().mkpath(h.config().paths.installFolder());
        QFile file(engineFile());
        if (file.open(QIODevice::WriteOnly))
            file.write(kMaker + kLycos + kUsenet);
    }

    QString engineFile() { return h.config().paths.installFolder() + u"/HWEngines.lst"_s; }

    QByteArray engineBytes()
    {
        QFile file(engineFile());
        // An unreadable file gives a marker that no expected content matches.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    bool start()
    {
        if (!h.start())
            return false;
        // The dialog is built by start() and owned by the application. After a restart its address
        // is fetched again, because the restart builds a new one.
        cfg = &h.app().setupDialog();
        return true;
    }

    bool restart()
    {
        if (!h.restart())
            return false;
        cfg = &h.app().setupDialog();
        return true;
    }

    // As the menu item does; waits until the dialog can take the focus.
    bool open()
    {
        h.app().mainWindow()->findChild<QAction *>(u"mnuSetup"_s)->trigger();
        // Waiting until the modal dialog is active keeps later key and mouse events from landing
        // on the main window.
        return QTest::qWaitForWindowActive(cfg);
    }

    template <typename T>
    T *child(const QString &name) const
    {
        // qFatal stops the whole run naming the type and object, so a renamed control shows at
        // once.
        T *found = cfg->findChild<T *>(name);
        if (!found)
            qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return found;
    }

    void showTab(int index) { child<QTabWidget>(u"SSTab1"_s)->setCurrentIndex(index); }

    QString stored(QAnyStringView key) { return h.store().read(key, u"<absent>"_s); }

    // Engine list operations as the user does them.
    ItemListView *engines() const { return child<ItemListView>(u"lstEngines"_s); }
    QPoint engineAt(int row) const
    {
        // The centre of the row's rectangle in viewport coordinates, the point where the clicks
        // below land.
        return engines()->visualRect(engines()->model()->index(row, 0)).center();
    }
    void clickEngine(int row) { QTest::mouseClick(engines()->viewport(), Qt::LeftButton, {}, engineAt(row)); }
    void toolbar(const QString &caption)
    {
        // Tool bar actions are named "tbEngines_" plus their caption: New, Save, Delete or None.
        child<QAction>(u"tbEngines_"_s + caption)->trigger();
    }

    AppHarness h;
    frmCfg *cfg = nullptr;
};

} // namespace

class tst_frmCfg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtHiddenAndShownFromMenuAndToolbar();
    void everyControlSurvivesOkAndRestart_data();
    void everyControlSurvivesOkAndRestart();
    void typeOptionChoosesTheMainWindowsFileType();
    void closeBoxSavesAndRebuilds();
    void connectionsFieldOnLeaving_data();
    void connectionsFieldOnLeaving();
    void portTakesDigitsOnly();
    void emailCheckedOnLeaving_data();
    void emailCheckedOnLeaving();
    void selectFtpProgram_data();
    void selectFtpProgram();
    void helpFollowsThePointer();
    void linksOpenThroughOpenTarget();
    void engineEditsWriteTheFile_data();
    void engineEditsWriteTheFile();
    void engineClickFillsTheFields();
    void usenetNotesOncePerRun();
    void noneOnEmptyListWritesNothing();
    void downloadFolder();
    void unavailableDrive();
    void grabTabs();
};

void tst_frmCfg::builtHiddenAndShownFromMenuAndToolbar()
{
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(!f.cfg->isVisible());
    QCOMPARE(f.cfg->windowTitle(), u"Setup"_s);
    QVERIFY(f.cfg->isModal());
    QVERIFY(f.cfg->windowFlags() & Qt::Tool);
    QVERIFY(!(f.cfg->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The view shows the application's own engine list, not a copy, so edits in the dialog reach
    // the list the program uses.
    QCOMPARE(f.engines()->list(), &f.h.app().engines().lstEngines());
    QCOMPARE(f.engines()->list()->currentIndex(), 0); // first engine highlighted
    // The name field stays disabled until an engine is clicked.
    QVERIFY(!f.child<QLineEdit>(u"txtName"_s)->isEnabled());

    QVERIFY(f.open());
    auto *tabs = f.child<QTabWidget>(u"SSTab1"_s);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), u"File Types"_s);
    QCOMPARE(tabs->tabText(1), u"Save Directory / Engines"_s);
    QCOMPARE(tabs->tabText(2), u"FTP / Usenet / Proxy Settings"_s);
    // It opens on the engines tab, index 1.
    QCOMPARE(tabs->currentIndex(), 1);
    tabs->setCurrentIndex(2);
    QTest::mouseClick(f.child<QPushButton>(u"cmdOK"_s), Qt::LeftButton);
    QVERIFY(!f.cfg->isVisible());

    // The tool bar's button opens it again, on the tab last shown.
    auto *setupButton = f.h.app().mainWindow()->findChild<QAction *>(u"Toolbar1_1"_s);
    QVERIFY(setupButton->isEnabled());
    setupButton->trigger();
    QTRY_VERIFY(f.cfg->isVisible());
    QCOMPARE(tabs->currentIndex(), 2);
}

void tst_frmCfg::everyControlSurvivesOkAndRestart_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value"); // a check box's new state, a field's new text
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    using namespace Settings::Key;
    // Each row gives the object name, the value to set, the key it is saved under and the text
    // expected in the store.
    const auto row = [](const char *control, const QString &value, QLatin1StringView key,
                        const QString &stored) {
        QTest::newRow(control) << QString::fromLatin1(control) << value << QString(key) << stored;
    };
    // Each check box is turned away from its default.
    row("chkFTP", u"1"_s, ChkFTP, u"1"_s);
    row("chkHTTP", u"0"_s, ChkHTTP, u"0"_s);
    row("chkNNTP", u"0"_s, ChkNNTP, u"0"_s);
    row("chkSSL", u"1"_s, UseSSL, u"1"_s);
    row("chkFindSitesG", u"0"_s, FtpFindSitesG, u"0"_s);
    row("chkFindSitesB", u"1"_s, FtpFindSitesB, u"1"_s);
    row("chkFindSitesP", u"1"_s, FtpFindSitesP, u"1"_s);
    row("chkAutoVerify", u"0"_s, AutoVerify, u"0"_s);
    row("chkB", u"1"_s, ChkB, u"1"_s);
    row("txtServer", u"news.example.org"_s, NntpServer, u"news.example.org"_s);
    row("txtUID", u"reader"_s, NntpUid, u"reader"_s);
    // The news password is stored protected, so its row is read back with readProtected.
    row("txtPW", u"s3cret"_s, NntpPassword, u"<protected>"_s);
    row("txtHost", u"http://proxy.test"_s, ProxyHost, u"http://proxy.test"_s);
    row("txtPort", u"3128"_s, ProxyPort, u"3128"_s);
    row("txtEmail", u"other@example.org"_s, Email, u"other@example.org"_s);
    row("txtMul", u"4"_s, Conn, u"4"_s);
}

void tst_frmCfg::everyControlSurvivesOkAndRestart()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    if (auto *box = f.cfg->findChild<QCheckBox *>(control)) {
        // A value of "0" means the box starts checked and the click clears it; "1" is the reverse.
        QCOMPARE(box->isChecked(), value == u"0"); // the default is the other state
        box->click();
    } else {
        f.child<QLineEdit>(control)->setText(value);
    }
    QTest::mouseClick(f.child<QPushButton>(u"cmdOK"_s), Qt::LeftButton);
    QVERIFY(!f.cfg->isVisible());
    if (stored == u"<protected>")
        QCOMPARE(f.h.store().readProtected(key), value);
    else
        QCOMPARE(f.stored(key), stored);

    // restart() builds a new dialog from the stored settings, which must show the value set before
    // OK.
    QVERIFY(f.restart());
    if (auto *box = f.cfg->findChild<QCheckBox *>(control))
        QCOMPARE(box->isChecked(), value == u"1");
    else
        QCOMPARE(f.child<QLineEdit>(control)->text(), value);
}

void tst_frmCfg::typeOptionChoosesTheMainWindowsFileType()
{
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    f.showTab(0);
    auto *aiff = f.child<QRadioButton>(u"chkAIFF"_s);
    QCOMPARE(aiff->text(), u"AIFF"_s);
    QVERIFY(!aiff->isChecked()); // "*Audio Files" at a first start: no option on
    aiff->click();
    auto *comboFT = f.h.app().mainWindow()->findChild<QComboBox *>(u"comboFT"_s);
    // Clicking an option changes the main window's file-type combo and the live tft at once,
    // before OK.
    QCOMPARE(comboFT->currentText(), u"AIFF Files"_s);
    QCOMPARE(f.h.app().live().tft, u"AIFF Files"_s);

    // And back: a group picked in the main window turns every option off.
    const auto pick = [comboFT](const QString &text) {
        comboFT->setCurrentIndex(comboFT->findText(text));
        // Setting the index does not emit activated, which only a user's pick sends, so it is
        // emitted by hand.
        Q_EMIT comboFT->activated(comboFT->currentIndex()); // as the user's pick
    };
    // The video group has no option of its own, so AIFF turns off. A single type such as MIDI
    // turns its own option on.
    pick(MediaCatalogue::kVideoTypes);
    QVERIFY(!aiff->isChecked());
    pick(u"MIDI Files"_s);
    QVERIFY(f.child<QRadioButton>(u"chkMIDI"_s)->isChecked());

    QTest::mouseClick(f.child<QPushButton>(u"cmdOK"_s), Qt::LeftButton);
    QVERIFY(f.restart());
    QVERIFY(f.child<QRadioButton>(u"chkMIDI"_s)->isChecked());
    QVERIFY(!f.child<QRadioButton>(u"chkAIFF"_s)->isChecked());
}

void tst_frmCfg::closeBoxSavesAndRebuilds()
{
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    f.child<QCheckBox>(u"chkAdv"_s)->click();
    // The check box changes live().chkAdv at once, without OK.
    QCOMPARE(f.h.app().live().chkAdv, 1);
    f.child<QLineEdit>(u"txtServer"_s)->setText(u"news.closed.test"_s);
    f.showTab(0);
    // The close box is tried on the file-types tab, so the next opening shows the tab is chosen
    // afresh.
    QVERIFY(f.cfg->close());
    QVERIFY(!f.cfg->isVisible());

    // The close box ran OK ...
    QCOMPARE(f.stored(Settings::Key::NntpServer), u"news.closed.test"_s);
    // ... and the dialog is as built anew: the unsaved option clear, the first tab again.
    QVERIFY(!f.child<QCheckBox>(u"chkAdv"_s)->isChecked());
    QCOMPARE(f.h.app().live().chkAdv, 0);
    QCOMPARE(f.child<QLineEdit>(u"txtServer"_s)->text(), u"news.closed.test"_s);
    QVERIFY(f.open());
    QCOMPARE(f.child<QTabWidget>(u"SSTab1"_s)->currentIndex(), frmCfg::kEnginesTab);
}

void tst_frmCfg::connectionsFieldOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("count");
    // 25, 0, non-numbers, fractions and negatives all become 10; 3 is kept.
    QTest::newRow("25") << u"25"_s << u"10"_s << 10;
    QTest::newRow("0") << u"0"_s << u"10"_s << 10;
    QTest::newRow("abc") << u"abc"_s << u"10"_s << 10;
    QTest::newRow("0.4") << u"0.4"_s << u"10"_s << 10;
    QTest::newRow("-3") << u"-3"_s << u"10"_s << 10;
    QTest::newRow("3") << u"3"_s << u"3"_s << 3;
}

void tst_frmCfg::connectionsFieldOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, count);
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    auto *txtMul = f.child<QLineEdit>(u"txtMul"_s);
    txtMul->setFocus();
    QTRY_VERIFY(txtMul->hasFocus());
    txtMul->selectAll();
    QTest::keyClicks(txtMul, typed);
    // Stored as typed, before any check.
    QCOMPARE(f.stored(Settings::Key::Conn), typed);
    QVERIFY(f.h.prompts().shown.isEmpty());

    // Moving the focus away runs the check. The field, live connections and the store then all
    // hold the shown value.
    f.child<QPushButton>(u"cmdCreate"_s)->setFocus();
    QTRY_VERIFY(!txtMul->hasFocus());
    QCOMPARE(txtMul->text(), shown);
    QCOMPARE(f.h.app().live().connections, count);
    QCOMPARE(f.stored(Settings::Key::Conn), shown);
    // The note comes for every row, kept values included.
    QCOMPARE(f.h.prompts().messages(), QStringList {kWinsockNote});
    QCOMPARE(f.h.prompts().shown.first().icon, Prompts::Icon::Critical);
}

void tst_frmCfg::portTakesDigitsOnly()
{
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    f.showTab(2);
    auto *txtPort = f.child<QLineEdit>(u"txtPort"_s);
    // The proxy port at a first run.
    QCOMPARE(txtPort->text(), u"1080"_s);
    txtPort->setFocus();
    QTRY_VERIFY(txtPort->hasFocus());
    txtPort->selectAll();
    // Letters, the minus sign and the space are dropped as typed, leaving "8081".
    QTest::keyClicks(txtPort, u"8a0-8 1"_s);
    QCOMPARE(txtPort->text(), u"8081"_s);
    QTest::keyClick(txtPort, Qt::Key_Backspace);
    QCOMPARE(txtPort->text(), u"808"_s);
    QTest::mouseClick(f.child<QPushButton>(u"cmdOK"_s), Qt::LeftButton);
    QCOMPARE(f.h.app().live().proxyPort, 808);
    QCOMPARE(f.stored(Settings::Key::ProxyPort), u"808"_s);
}

void tst_frmCfg::emailCheckedOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("no at") << u"me.example.org"_s << true;
    QTest::newRow("address") << u"you@example.org"_s << false;
}

void tst_frmCfg::emailCheckedOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    f.showTab(2);
    auto *txtEmail = f.child<QLineEdit>(u"txtEmail"_s);
    QCOMPARE(txtEmail->text(), u"me@example.org"_s);
    txtEmail->setFocus();
    QTRY_VERIFY(txtEmail->hasFocus());
    txtEmail->selectAll();
    // Delete after selecting all empties the field, so the "empty" row types nothing and leaves it
    // blank.
    QTest::keyClick(txtEmail, Qt::Key_Delete);
    QTest::keyClicks(txtEmail, typed);
    f.child<QLineEdit>(u"txtHost"_s)->setFocus();
    QTRY_VERIFY(!txtEmail->hasFocus());
    // A refused address is cleared after a critical message. Either way live().email follows the
    // field.
    if (refused) {
        QCOMPARE(f.h.prompts().messages(), QStringList {u"Invalid Email Address."_s});
        QCOMPARE(f.h.prompts().shown.first().icon, Prompts::Icon::Critical);
        QCOMPARE(txtEmail->text(), QString());
    } else {
        QVERIFY(f.h.prompts().shown.isEmpty());
        QCOMPARE(txtEmail->text(), typed);
    }
    QCOMPARE(f.h.app().live().email, txtEmail->text());
}

void tst_frmCfg::selectFtpProgram_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    // An empty path is a cancelled file dialog. The field then shows "Default Browser", not the
    // program stored before.
    QTest::newRow("cancelled") << QString() << u"Default Browser"_s;
    QTest::newRow("a program") << u"/usr/bin/ftp-client"_s << u"/usr/bin/ftp-client"_s;
}

void tst_frmCfg::selectFtpProgram()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    CfgFixture f;
    f.h.store().write(Settings::Key::FtpClient, u"/opt/old-client"_s);
    QVERIFY(f.start());
    QVERIFY(f.open());
    f.showTab(2);
    auto *txtFTP = f.child<QLineEdit>(u"txtFTP"_s);
    QCOMPARE(txtFTP->text(), u"/opt/old-client"_s);
    // Read-only: the path changes only through cmdSelect.
    QVERIFY(txtFTP->isReadOnly());
    // The scripted prompts answer the open-file dialog with chosen.
    f.h.prompts().paths.enqueue(chosen);
    f.child<QPushButton>(u"cmdSelect"_s)->click();
    QCOMPARE(f.h.prompts().shown.size(), 1);
    QCOMPARE(f.h.prompts().shown.first().kind, Key::OpenFile);
    QVERIFY(f.h.prompts().shown.first().filter.contains(u"executable"));
    QCOMPARE(txtFTP->text(), shown);
    QCOMPARE(f.h.app().live().ftpClient, shown);
    QCOMPARE(f.stored(Settings::Key::FtpClient), shown); // at once, before OK
}

void tst_frmCfg::helpFollowsThePointer()
{
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    f.showTab(0);
    auto *help = f.child<QPlainTextEdit>(u"txtHelp"_s);
    auto *aiff = f.child<QRadioButton>(u"chkAIFF"_s);
    // The pointer comes onto the type and moves along it: every move also reaches the
    // frame and the page behind the option. (Moves go to the dialog's window: offscreen,
    // a move of the cursor goes to the first window under it, here the main window.)
    const QPoint centre = aiff->rect().center();
    for (int step = 0; step < 4; ++step) {
        // Moves a pixel or so apart within the option; each one must leave that option's help text
        // in txtHelp.
        QTest::mouseMove(f.cfg->windowHandle(),
                         aiff->mapTo(f.cfg, centre + QPoint(step, step % 2)));
        QCOMPARE(help->toPlainText(), MediaCatalogue::helpText(u"AIFF"_s));
    }
    QVERIFY(!help->toPlainText().isEmpty());

    // The background clears it.
    QWidget *page = f.child<QWidget>(u"tabFileTypes"_s);
    // A point near the page's bottom-right corner, outside every option.
    QTest::mouseMove(page, QPoint(page->width() - 2, page->height() - 2));
    QTRY_VERIFY(help->toPlainText().isEmpty());

    // Focus shows help only for the five options that always did.
    auto *vivo = f.child<QRadioButton>(u"chkVIVO"_s);
    vivo->setFocus();
    QTRY_COMPARE(help->toPlainText(), MediaCatalogue::helpText(u"VIVO"_s));
    help->clear();
    f.child<QRadioButton>(u"chkMP3"_s)->setFocus();
    QTRY_VERIFY(f.child<QRadioButton>(u"chkMP3"_s)->hasFocus());
    // MP3 is not one of the five, so focusing it leaves the cleared help empty.
    QVERIFY(help->toPlainText().isEmpty());
}

void tst_frmCfg::linksOpenThroughOpenTarget()
{
    DesktopSandbox desktop;
    QVERIFY(desktop.isValid());
    desktop.addRecorder(u"browser"_s);
    // A recording program is made the default http handler, so each opened link is logged instead
    // of starting a browser.
    desktop.setDefault(u"x-scheme-handler/http"_s, u"browser"_s);
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    f.showTab(0);
    QTest::mouseClick(f.child<QWidget>(u"picHelp"_s), Qt::LeftButton);
    QTRY_VERIFY(desktop.hasRun(u"browser"_s));
    // The help picture opens the maker host's program page through the desktop, with no prompt.
    QCOMPARE(desktop.recorded(u"browser"_s),
             QStringList {u"http://"_s + f.h.config().makerHost + u"/haulwave.htm"_s});

    // "Click Here" under the news server: the record is replaced by the next start.
    f.showTab(2);
    QTest::mouseClick(f.child<QWidget>(u"lblClickHere"_s), Qt::LeftButton);
    QTRY_COMPARE(desktop.recorded(u"browser"_s),
                 QStringList {u"http://"_s + f.h.config().makerHost + u"/newsservers.htm"_s});
    QVERIFY(f.h.prompts().shown.isEmpty());
}

void tst_frmCfg::engineEditsWriteTheFile_data()
{
    // Steps, each "verb" or "verb:argument": click:N, double:N, space:N (on row N),
    // name:TEXT, url:TEXT, enter (in the name field), explorer, and the tool bar's
    // New, Save, Delete, None.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("file");
    // The second engine's line with its last digit field off and on. Per the rows, double-click
    // and Space change only that field; the explorer box changes the one before it.
    const QByteArray lycosOff = "Lycos\xffhttp://lycos.test/?q=|\xff" "1\xff" "0\xff\r\n";
    const QByteArray lycosOn = "Lycos\xffhttp://lycos.test/?q=|\xff" "1\xff" "1\xff\r\n";
    QTest::newRow("double-click toggles on")
        << QStringList {u"click:1"_s, u"double:1"_s} << kMaker + lycosOn + kUsenet;
    QTest::newRow("Space toggles on and off")
        << QStringList {u"click:1"_s, u"space:1"_s, u"space:1"_s} << kMaker + lycosOff + kUsenet;
    QTest::newRow("explorer box")
        << QStringList {u"click:1"_s, u"explorer"_s}
        << kMaker + QByteArray("Lycos\xffhttp://lycos.test/?q=|\xff" "0\xff" "0\xff\r\n") + kUsenet;
    // Save writes the edited name and address over the clicked engine's line.
    QTest::newRow("Save renames")
        << QStringList {u"click:1"_s, u"name:Lycos 2"_s, u"url:http://l2.test/|"_s, u"Save"_s}
        << kMaker + QByteArray("Lycos 2\xffhttp://l2.test/|\xff" "1\xff" "0\xff\r\n") + kUsenet;
    // "Ly\r\ncos\n" loses its line breaks and becomes the old name again, so the file is
    // unchanged.
    QTest::newRow("Enter saves, line breaks dropped")
        << QStringList {u"click:1"_s, u"name:Ly\r\ncos\n"_s, u"enter"_s}
        << kMaker + kLycos + kUsenet;
    // New appends a line after the last one, with both digit fields 0.
    QTest::newRow("New starts unselected")
        << QStringList {u"New"_s, u"name:Added"_s, u"url:http://added.test/?s=|"_s, u"enter"_s}
        << kMaker + kLycos + kUsenet
               + QByteArray("Added\xffhttp://added.test/?s=|\xff" "0\xff" "0\xff\r\n");
    QTest::newRow("New without an address is not written")
        << QStringList {u"New"_s, u"name:Nameless"_s, u"Save"_s} << kMaker + kLycos + kUsenet;
    QTest::newRow("Delete")
        << QStringList {u"click:1"_s, u"Delete"_s} << kMaker + kUsenet;
    // Row 2 is the maker's Usenet engine and stays.
    QTest::newRow("Delete refused for the maker's engine")
        << QStringList {u"click:2"_s, u"Delete"_s} << kMaker + kLycos + kUsenet;
    QTest::newRow("Delete with no engine clicked")
        << QStringList {u"Delete"_s} << kMaker + kLycos + kUsenet;
    // None sets the last digit field of every line to 0.
    QTest::newRow("None")
        << QStringList {u"None"_s}
        << QByteArray("Norvale Technologies\xffhttp://search.test/|\xff" "0\xff" "0\xff\r\n")
               + lycosOff
               + "Norvale Technologies USENET SEARCH\xffhttp://usenet.test/|\xff" "0\xff" "0\xff\r\n";
}

void tst_frmCfg::engineEditsWriteTheFile()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, file);
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    f.showTab(1);
    QTRY_VERIFY(f.engines()->isVisible());
    auto *txtName = f.child<QLineEdit>(u"txtName"_s);
    auto *txtAddress = f.child<QLineEdit>(u"txtAddress"_s);
    for (const QString &step : steps) {
        // section splits at the first colon only, so an address keeps its own colons in the
        // argument.
        const QString verb = step.section(u':', 0, 0);
        const QString argument = step.section(u':', 1);
        if (verb == u"click") {
            f.clickEngine(argument.toInt());
        } else if (verb == u"double") {
            QTest::mouseDClick(f.engines()->viewport(), Qt::LeftButton, {},
                               f.engineAt(argument.toInt()));
        } else if (verb == u"space") {
            // Space acts on the current row, set by the click before it.
            f.engines()->setFocus();
            QTest::keyClick(f.engines(), Qt::Key_Space);
        } else if (verb == u"name") {
            txtName->setText(argument);
        } else if (verb == u"url") {
            txtAddress->setText(argument);
        } else if (verb == u"enter") {
            txtName->setFocus();
            QTest::keyClick(txtName, Qt::Key_Return);
        } else if (verb == u"explorer") {
            f.child<QCheckBox>(u"chkExplorer"_s)->click();
        } else {
            // Any other verb is a tool bar caption.
            f.toolbar(verb);
        }
    }
    QCOMPARE(f.engineBytes(), file);
    QVERIFY(f.cfg->isVisible()); // Enter in the fields never pressed OK
    // What the list shows is what was written.
    QVERIFY(f.h.prompts().shown.isEmpty());
    const ItemList &list = f.h.app().engines().lstEngines();
    // Each row's picture must follow its item number: 1 shows the checked picture, anything else
    // the unchecked one.
    for (int i = 0; i < list.count(); ++i)
        QCOMPARE(list.picture(i), list.itemNumber(i) == 1 ? EngineList::kCheckedPicture
                                                          : EngineList::kUncheckedPicture);
}

void tst_frmCfg::engineClickFillsTheFields()
{
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    QTRY_VERIFY(f.engines()->isVisible());
    auto *txtName = f.child<QLineEdit>(u"txtName"_s);
    auto *explorer = f.child<QCheckBox>(u"chkExplorer"_s);
    f.clickEngine(1);
    QVERIFY(txtName->isEnabled());
    QCOMPARE(txtName->text(), u"Lycos"_s);
    QCOMPARE(f.child<QLineEdit>(u"txtAddress"_s)->text(), u"http://lycos.test/?q=|"_s);
    // Row 1's explorer box is checked and row 0's is not, as their lines in the file read.
    QVERIFY(explorer->isChecked());
    f.clickEngine(0);
    QCOMPARE(txtName->text(), u"Norvale Technologies"_s);
    QVERIFY(!explorer->isChecked());
    // Filling the box is no user change: the file is as it was.
    QCOMPARE(f.engineBytes(), kMaker + kLycos + kUsenet);

    // New adds an empty fourth row, makes it current and gives the name field the focus.
    f.toolbar(u"New"_s);
    QCOMPARE(txtName->text(), QString());
    QTRY_VERIFY(txtName->hasFocus());
    QCOMPARE(f.h.app().engines().lstEngines().count(), 4);
    QCOMPARE(f.h.app().engines().lstEngines().currentIndex(), 3);
}

void tst_frmCfg::usenetNotesOncePerRun()
{
    const QStringList notes {
        u"Please note that the Norvale Technologies Usenet search encompasses a good portion "
        "but not all of the usenet newsgroups/messages from all servers."_s,
        u"If you do not find what you are searching for with this engine, please browse the "
        "newsgroups for available files."_s};
    CfgFixture f;
    // News searching off in the store, so turning the maker's Usenet engine on checks chkNNTP.
    f.h.store().write(Settings::Key::ChkNNTP, u"0"_s);
    QVERIFY(f.start());
    QVERIFY(f.open());
    QTRY_VERIFY(f.engines()->isVisible());
    auto *nntp = f.child<QCheckBox>(u"chkNNTP"_s);
    QVERIFY(!nntp->isChecked());
    f.clickEngine(2);
    QTest::mouseDClick(f.engines()->viewport(), Qt::LeftButton, {}, f.engineAt(2)); // 1 -> 0
    QVERIFY(nntp->isChecked());
    // Both notes come, in order, the second as information.
    QCOMPARE(f.h.prompts().messages(), notes);
    QCOMPARE(f.h.prompts().shown.at(1).icon, Prompts::Icon::Information);

    // On again, off again, and off again after the close box: no more notes this run.
    QTest::mouseDClick(f.engines()->viewport(), Qt::LeftButton, {}, f.engineAt(2));
    QVERIFY(f.cfg->close());
    QVERIFY(f.open());
    QTRY_VERIFY(f.engines()->isVisible());
    f.clickEngine(2);
    QTest::mouseDClick(f.engines()->viewport(), Qt::LeftButton, {}, f.engineAt(2));
    QCOMPARE(f.h.prompts().messages(), notes);
    // After the last double-click the engine is off (item number 0), and no note was shown again
    // this run.
    QCOMPARE(f.h.app().engines().lstEngines().itemNumber(2), 0);
}

void tst_frmCfg::noneOnEmptyListWritesNothing()
{
    CfgFixture f;
    QFile::remove(f.engineFile());
    QDir().mkpath(f.engineFile()); // a folder in its place: the default cannot be installed
    QVERIFY(f.start());
    // The missing-file message is the only prompt of the case. None and Delete on an empty list
    // show nothing and leave the folder in place.
    QCOMPARE(f.h.prompts().messages(), QStringList {EngineList::missingFileMessage()});
    QVERIFY(f.open());
    f.toolbar(u"None"_s);
    f.toolbar(u"Delete"_s);
    QCOMPARE(f.h.app().engines().lstEngines().count(), 0);
    QVERIFY(QFileInfo(f.engineFile()).isDir());
    QCOMPARE(f.h.prompts().shown.size(), 1);
}

void tst_frmCfg::downloadFolder()
{
    CfgFixture f;
    QVERIFY(f.start());
    const QString download = f.h.app().live().destDir;
    // The live download folder ends in a slash and the tree's paths do not, hence the added '/'.
    QVERIFY(download.endsWith(u'/'));
    QVERIFY(f.open());
    QTRY_VERIFY(f.child<QTreeView>(u"DirDest"_s)->isVisible());
    auto *tree = f.child<QTreeView>(u"DirDest"_s);
    auto *model = qobject_cast<QFileSystemModel *>(tree->model());
    QVERIFY(model);
    QCOMPARE(model->filePath(tree->currentIndex()) + u'/', download);
    auto &prompts = f.h.prompts();

    // Create Directory: an empty answer does nothing; a name makes the folder.
    prompts.inputs.enqueue(QString());
    f.child<QPushButton>(u"cmdCreate"_s)->click();
    QCOMPARE(prompts.shown.last().kind, Key::Input);
    QCOMPARE(prompts.shown.last().title, u"Create Directory:"_s);
    QCOMPARE(prompts.shown.last().text, u"Enter Directory Name:"_s);
    QCOMPARE(QDir(download).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    prompts.inputs.enqueue(u"music"_s);
    f.child<QPushButton>(u"cmdCreate"_s)->click();
    QVERIFY(QFileInfo(download + u"music"_s).isDir());
    // A created folder becomes the tree's current item.
    QCOMPARE(model->filePath(tree->currentIndex()), download + u"music"_s);
    QCOMPARE(prompts.messages(), QStringList());

    // The same name again fails, as does a name that climbs out.
    for (const QString &name : {u"music"_s, u"../escape"_s}) {
        // The download folder is selected before each try, so the name is created under it.
        tree->setCurrentIndex(model->index(download.chopped(1)));
        prompts.inputs.enqueue(name);
        f.child<QPushButton>(u"cmdCreate"_s)->click();
        // Both the repeated name and the name with ".." fail with a critical message, and nothing
        // appears beside the download folder.
        QCOMPARE(prompts.messages().constLast(), u"Could not create directory."_s);
        QCOMPARE(prompts.shown.last().icon, Prompts::Icon::Critical);
    }
    QVERIFY(!QFileInfo::exists(QFileInfo(download).dir().absolutePath() + u"/escape"_s));
    const int messagesSoFar = prompts.messages().size();

    // Opening a folder makes it the download folder.
    tree->setFocus();
    tree->setCurrentIndex(model->index(download + u"music"_s));
    // Return on a folder makes it the download folder, shown in lblDest with a trailing slash.
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(f.h.app().live().destDir, download + u"music/"_s);
    QCOMPARE(f.cfg->findChild<QLabel *>(u"lblDest"_s)->text(), download + u"music/"_s);

    // Delete: the open folder and the folder holding it stay; a highlighted empty
    // sub-folder goes; a folder with something in it cannot.
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(QFileInfo(download + u"music"_s).isDir());
    tree->setCurrentIndex(model->index(download.chopped(1)));
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(QFileInfo(download).isDir());
    // Refusing to delete the open folder or the folder holding it shows no message.
    QCOMPARE(prompts.messages().size(), messagesSoFar);
    QVERIFY(QDir().mkpath(download + u"full/inner"_s));
    QVERIFY(QDir().mkpath(download + u"empty"_s));
    tree->setCurrentIndex(model->index(download + u"full"_s));
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(QFileInfo(download + u"full"_s).isDir());
    QCOMPARE(prompts.messages().constLast(), u"Could not remove directory."_s);
    QCOMPARE(prompts.shown.last().icon, Prompts::Icon::Critical);
    tree->setCurrentIndex(model->index(download + u"empty"_s));
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(!QFileInfo::exists(download + u"empty"_s));
    // Only the failed delete of "full" added a message.
    QCOMPARE(prompts.messages().size(), messagesSoFar + 1);

    // The drives: "/" and the home folder.
    auto *drives = f.child<QComboBox>(u"DriveDest"_s);
    QCOMPARE(drives->count(), 2);
    QCOMPARE(drives->itemText(0), u"/"_s);
    QCOMPARE(drives->itemText(1), QDir::homePath());

    QTest::mouseClick(f.child<QPushButton>(u"cmdOK"_s), Qt::LeftButton);
    QCOMPARE(f.stored(Settings::Key::DestDir), download + u"music/"_s);
}

void tst_frmCfg::unavailableDrive()
{
    // A home folder that is gone (an unmounted network home) is the drive that fails.
    const QByteArray home = qgetenv("HOME");
    QTemporaryDir gone;
    qputenv("HOME", (gone.path() + u"/missing"_s).toUtf8());
    CfgFixture f;
    // HOME is put back before any check. A failed check returns at once, and would otherwise leave
    // it pointing at the missing folder for the rest of the run.
    const bool started = f.start() && f.open();
    auto *drives = f.cfg ? f.cfg->findChild<QComboBox *>(u"DriveDest"_s) : nullptr;
    if (started && drives) {
        drives->setCurrentIndex(1);
        // Emitted by hand, because setting the index alone does not send activated.
        Q_EMIT drives->activated(1); // as the user's pick
    }
    qputenv("HOME", home);
    QVERIFY(started && drives);
    QCOMPARE(drives->itemText(1), gone.path() + u"/missing"_s);
    QCOMPARE(f.h.prompts().messages(), QStringList {u"Invalid Drive or Drive Unavailable."_s});
    QCOMPARE(f.h.prompts().shown.first().icon, Prompts::Icon::Critical);
    QCOMPARE(drives->currentText(), u"/"_s); // the install folder's drive
    auto *tree = f.child<QTreeView>(u"DirDest"_s);
    auto *model = qobject_cast<QFileSystemModel *>(tree->model());
    // The tree is re-rooted at "/" along with the drive list.
    QCOMPARE(model->filePath(tree->rootIndex()), u"/"_s);
}

void tst_frmCfg::grabTabs()
{
    CfgFixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    auto *tabs = f.child<QTabWidget>(u"SSTab1"_s);
    // Each tab's picture is written beside the test executable as frmcfg-tab0.png, frmcfg-tab1.png
    // and so on.
    const QString folder = QCoreApplication::applicationDirPath();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        const QPixmap picture = f.cfg->grab();
        QCOMPARE(picture.size(), f.cfg->size());
        const QString file = folder + u"/frmcfg-tab%1.png"_s.arg(tab);
        QVERIFY2(picture.save(file), qPrintable(file));
    }
    // The dialog keeps one size whatever tab is shown.
    QCOMPARE(f.cfg->minimumSize(), f.cfg->maximumSize());
}

// Creates the application object the dialogs need and runs each private slot as a test.
QTEST_MAIN(tst_frmCfg)
#include "tst_frmcfg.moc"
