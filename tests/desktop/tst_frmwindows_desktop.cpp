// Every window of the program on a real X display (Xvfb + openbox from scripts/x-session)
// at the scale HAULWAVE_TEST_SCALE asks for (ctest runs it at 1 and at 2): each opens whole
// on the screen that holds its parent, with room for its caption, its close box and its
// buttons, wherever the main window stands.
#include "AppHarness.h"
#include "WindowManager.h"
#include "XSession.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "catalogue/MediaCatalogue.h"
#include "components/SettingsStore.h"
#include "ui/QtPrompts.h"
#include "ui/frmCfg.h"
#include "ui/frmEmail.h"
#include "ui/frmSplash.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
namespace Key = Settings::Key;

namespace {

QString scaleName()
{
    return u"x"_s + QString::number(qApp->devicePixelRatio());
}

// The frame a user sees: the window manager's, or the window itself when it has none.
QRect outline(const QWidget *w)
{
    const QRect frame = wmFrame(w);
    return frame.isValid() ? frame : w->geometry();
}

bool waitOpen(const QWidget *w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return QTest::qWaitForWindowExposed(const_cast<QWidget *>(w)) && waitSettled(w);
    return waitFramed(w);
}

// A point of the program's screen as xdotool counts it (the display's pixels).
std::string screenPoint(QPoint p)
{
    const qreal ratio = qApp->devicePixelRatio();
    return std::to_string(qRound(p.x() * ratio)) + ' ' + std::to_string(qRound(p.y() * ratio));
}

bool pointAt(QPoint global)
{
    return xdotool("mousemove --sync " + screenPoint(global));
}

QString describe(const QRect &r)
{
    return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Runs `open`, which opens a window (and may wait in it, as a modal dialog does); once
// `find` sees it open and the window manager has framed it, `look` sees it and `close`
// ends it. False when the window never opened.
bool withWindow(const std::function<void()> &open, const std::function<QWidget *()> &find,
                const std::function<void(QWidget *)> &look,
                const std::function<void(QWidget *)> &close)
{
    bool seen = false;
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, qApp, [&, poll] {
        QWidget *w = find();
        if (!w || !w->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        waitOpen(w);
        look(w);
        seen = true;
        close(w);
    });
    poll->start();
    open();
    return QTest::qWaitFor([&] { return seen; }, 10000);
}

template <class T>
QWidget *topLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<T *>(w) && w->isVisible())
            return w;
    return nullptr;
}

// The program started with its main window, and the setup dialog opened from the menu
// and framed; null when either did not open.
frmCfg *openSetup(AppHarness &h)
{
    h.store().write(Key::Email, u"me@example.org"_s);
    if (!h.start() || !waitOpen(h.app().mainWindow()))
        return nullptr;
    h.app().mainWindow()->findChild<QAction *>(u"mnuSetup"_s)->trigger();
    frmCfg &setup = h.app().setupDialog();
    return waitOpen(&setup) ? &setup : nullptr;
}

} // namespace

class tst_frmWindowsDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup() { AppHarness::clearPendingExit(); }

    void windowOpensWholeOnTheScreen_data();
    void windowOpensWholeOnTheScreen();
    void setupButtonsAreReachable();
    void pointingAtATypeShowsItsHelp_data();
    void pointingAtATypeShowsItsHelp();

private:
    QRect m_area;
};

void tst_frmWindowsDesktop::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    const QByteArray asked = qgetenv("HAULWAVE_TEST_SCALE");
    QCOMPARE(qApp->devicePixelRatio(), asked.isEmpty() ? 1.0 : asked.toDouble());
    m_area = QGuiApplication::primaryScreen()->availableGeometry();
}

void tst_frmWindowsDesktop::windowOpensWholeOnTheScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("corner"); // where the main window was left at the last exit

    for (const QString &window : {u"main window"_s, u"setup"_s, u"find"_s, u"about"_s,
                                  u"quick help"_s, u"debug window"_s, u"message box"_s,
                                  u"program chooser"_s}) {
        for (const QString &corner : {u"top left"_s, u"bottom right"_s})
            QTest::newRow(qPrintable(window + u", main window "_s + corner)) << window << corner;
    }
    // Shown before the main window, over the screen.
    QTest::newRow("product updates") << u"product updates"_s << u"top left"_s;
    QTest::newRow("splash") << u"splash"_s << u"top left"_s;
}

void tst_frmWindowsDesktop::windowOpensWholeOnTheScreen()
{
    QFETCH(QString, window);
    QFETCH(QString, corner);
    const QString name = scaleName() + u"-"_s + QString::fromLatin1(QTest::currentDataTag())
                             .replace(u' ', u'-').replace(u',', u'-');

    QRect frame;
    QRect statusBar;
    const auto look = [&](QWidget *w) {
        frame = outline(w);
        if (auto *main = qobject_cast<QMainWindow *>(w))
            statusBar = QRect(main->statusBar()->mapToGlobal(QPoint()),
                              main->statusBar()->size());
        w->screen()->grabWindow(0).save(grabDir() + u"/"_s + name + u".png"_s);
    };

    if (window == u"product updates"_s || window == u"splash"_s) {
        ScriptedPrompts prompts;
        SettingsStore store(QDir::temp().filePath(u"tst_frmwindows.ini"_s),
                            QDir::temp().filePath(u"tst_frmwindows.key"_s));
        std::unique_ptr<QDialog> dialog;
        if (window == u"splash"_s)
            dialog = std::make_unique<frmSplash>([] {}, 600000);
        else
            dialog = std::make_unique<frmEmail>(prompts, store, u"127.0.0.1:9"_s, QString(), 0,
                                                2s);
        dialog->show();
        QVERIFY(waitOpen(dialog.get()));
        look(dialog.get());
    } else {
        AppHarness h;
        h.store().write(Key::Email, u"me@example.org"_s);
        // A main window as large as the layout rule's default, left in the corner.
        const QSize size(600, 500);
        const QPoint at = corner == u"top left"_s
            ? m_area.topLeft()
            : m_area.bottomRight() - QPoint(size.width(), size.height());
        h.store().write(Key::Left, QString::number(at.x() * 15));
        h.store().write(Key::Top, QString::number(at.y() * 15));
        h.store().write(Key::Width, QString::number(size.width() * 15));
        h.store().write(Key::Height, QString::number(size.height() * 15));
        QVERIFY(h.start());
        frmMain *main = h.app().mainWindow();
        QVERIFY(waitOpen(main));
        const auto action = [main](const QString &actionName) {
            return main->findChild<QAction *>(actionName);
        };
        if (window == u"main window"_s) {
            look(main);
        } else if (window == u"setup"_s) {
            QVERIFY(withWindow([&] { action(u"mnuSetup"_s)->trigger(); },
                               [] { return topLevel<frmCfg>(); }, look,
                               [](QWidget *w) { static_cast<frmCfg *>(w)->cmdOK_Click(); }));
        } else if (window == u"find"_s) {
            QVERIFY(withWindow([&] { action(u"mnuFind"_s)->trigger(); },
                               [] { return QApplication::activeModalWidget(); }, look,
                               [](QWidget *w) { static_cast<QDialog *>(w)->reject(); }));
        } else if (window == u"about"_s) {
            QVERIFY(withWindow([&] { action(u"mnuAbout"_s)->trigger(); },
                               [] { return QApplication::activeModalWidget(); }, look,
                               [](QWidget *w) { static_cast<QDialog *>(w)->reject(); }));
        } else if (window == u"quick help"_s) {
            QVERIFY(withWindow([&] { action(u"mnuQuickHelp"_s)->trigger(); },
                               [main] { return main->findChild<QWidget *>(u"frmQuickHelp"_s); },
                               look, [](QWidget *w) { w->close(); }));
        } else if (window == u"debug window"_s) {
            QVERIFY(withWindow([&] { action(u"mnuDebug"_s)->setChecked(true); },
                               [main] { return main->findChild<QWidget *>(u"frmDebug"_s); },
                               look, [](QWidget *w) { w->close(); }));
        } else if (window == u"message box"_s) {
            QtPrompts boxes(main);
            QVERIFY(withWindow(
                [&] {
                    boxes.message(u"Search String Not Found."_s, Prompts::Icon::None, {},
                                  Prompts::Buttons::Ok);
                },
                [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
                look, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); }));
        } else if (window == u"program chooser"_s) {
            QtPrompts boxes(main);
            QVERIFY(withWindow(
                [&] {
                    boxes.openFileName(u"Select"_s, QDir::homePath(),
                                       u"FTP Client (*.exe)|*.exe"_s);
                },
                [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); },
                look, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); }));
        }
    }
    QVERIFY2(m_area.contains(frame),
             qPrintable(u"%1 opened at %2 on a free area of %3"_s.arg(window, describe(frame),
                                                                    describe(m_area))));
    if (statusBar.isValid())
        QVERIFY2(m_area.contains(statusBar),
                 qPrintable(u"status bar at %1"_s.arg(describe(statusBar))));
}

// The setup dialog has more in it than a scaled screen shows: it fits, its pages scroll,
// and a click on "&OK" where the screen shows it reaches the button. Where it fits whole,
// nothing scrolls.
void tst_frmWindowsDesktop::setupButtonsAreReachable()
{
    AppHarness h;
    frmCfg *opened = openSetup(h);
    QVERIFY(opened);
    frmCfg &setup = *opened;
    QVERIFY2(m_area.contains(outline(&setup)), qPrintable(describe(outline(&setup))));
    // Unscaled the whole dialog fits, and no page scrolls.
    auto *tabs = setup.findChild<QTabWidget *>(u"SSTab1"_s);
    if (qApp->devicePixelRatio() == 1.0) {
        QCOMPARE(setup.size(), setup.maximumSize());
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            auto *page = qobject_cast<QScrollArea *>(tabs->currentWidget());
            QVERIFY(page);
            QTest::qWait(50);
            QVERIFY2(!page->verticalScrollBar()->isVisible()
                         && !page->horizontalScrollBar()->isVisible(),
                     qPrintable(tabs->tabText(tab)));
        }
    }
    auto *ok = setup.findChild<QPushButton *>(u"cmdOK"_s);
    QVERIFY(ok && ok->isVisible());
    const QRect button(ok->mapToGlobal(QPoint()), ok->size());
    QVERIFY2(m_area.contains(button) && outline(&setup).contains(button),
             qPrintable(describe(button)));
    QVERIFY(pointAt(button.center()));
    QVERIFY(xdotool("click 1"));
    QTRY_VERIFY(!setup.isVisible());
}

void tst_frmWindowsDesktop::pointingAtATypeShowsItsHelp_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("helpKey");
    QTest::newRow("AIFF") << u"chkAIFF"_s << u"AIFF"_s;
    QTest::newRow("MP3") << u"chkMP3"_s << u"MP3"_s;
    QTest::newRow("VIVO, which shows its help on focus too") << u"chkVIVO"_s << u"VIVO"_s;
}

// The help box follows the real pointer: it fills while the pointer rests on or moves
// over a type, and empties over the dialog's background.
void tst_frmWindowsDesktop::pointingAtATypeShowsItsHelp()
{
    QFETCH(QString, option);
    QFETCH(QString, helpKey);
    AppHarness h;
    frmCfg *opened = openSetup(h);
    QVERIFY(opened);
    frmCfg &setup = *opened;
    setup.findChild<QTabWidget *>(u"SSTab1"_s)->setCurrentIndex(0);
    auto *help = setup.findChild<QPlainTextEdit *>(u"txtHelp"_s);
    auto *type = setup.findChild<QRadioButton *>(option);
    QVERIFY(help && type);
    const QString expected = MediaCatalogue::helpText(helpKey);
    QVERIFY(!expected.isEmpty());

    // A screen too small for the whole dialog shows the type once the page scrolls to it.
    for (QWidget *up = type->parentWidget(); up; up = up->parentWidget())
        if (auto *scroller = qobject_cast<QScrollArea *>(up)) {
            scroller->ensureWidgetVisible(type);
            break;
        }

    // From outside the dialog onto the type, then along it, as a hand moves.
    QVERIFY(pointAt(outline(&setup).bottomRight() + QPoint(5, 5)));
    const QPoint centre = type->mapToGlobal(type->rect().center());
    QVERIFY(pointAt(centre - QPoint(3, 0)));
    QTRY_COMPARE(help->toPlainText(), expected);
    for (int step = 0; step < 4; ++step) {
        QVERIFY(pointAt(centre + QPoint(step, step % 2)));
        QTest::qWait(50);
    }
    QTest::qWait(300);
    setup.grab().save(grabDir() + u"/"_s + scaleName() + u"-help-"_s + helpKey + u".png"_s);
    QCOMPARE(help->toPlainText(), expected);

    // The page's background, away from every control.
    QWidget *page = setup.findChild<QWidget *>(u"tabFileTypes"_s);
    QVERIFY(page);
    const QRect shown = page->visibleRegion().boundingRect();
    QPoint background;
    for (int y = shown.bottom() - 2; y > shown.top() && background.isNull(); y -= 3)
        for (int x = shown.right() - 2; x > shown.left(); x -= 3)
            if (!page->childAt(x, y)) {
                background = page->mapToGlobal(QPoint(x, y));
                break;
            }
    QVERIFY(!background.isNull());
    QVERIFY(pointAt(background));
    QVERIFY(xdotool("mousemove_relative --sync 1 1"));
    QTRY_VERIFY(help->toPlainText().isEmpty());
    setup.cmdOK_Click();
}

int main(int argc, char **argv)
{
    // The display and the scale first: the QApplication reads both when it is built.
    XSession session;
    if (!session.ok()) {
        std::fprintf(stderr, "tst_frmwindows_desktop: %s\n", session.error().c_str());
        return 1;
    }
    if (const QByteArray scale = qgetenv("HAULWAVE_TEST_SCALE"); !scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", scale);
    QApplication app(argc, argv);
    tst_frmWindowsDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmwindows_desktop.moc"
