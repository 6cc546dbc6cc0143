// The main window under a real window manager (Xvfb + openbox from scripts/x-session):
// maximising, closing and resizing are carried out by the window manager, with its
// timing and its reading of the size hints, which the offscreen platform only imitates.
#include "AppHarness.h"
#include "XSession.h"
#include "app/MainLayout.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/SettingsStore.h"
#include "ui/QtPrompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QProcess>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
namespace Key = Settings::Key;

namespace {

QString stored(AppHarness &h, QLatin1StringView key)
{
    return h.store().read(key, u"<absent>"_s);
}

std::string windowId(const QWidget *w)
{
    return std::to_string(w->winId());
}

// A window manager carries out a request in several steps (state, then size, then its
// frame); the geometry counts as settled once it has not changed for `quietMs`.
bool waitSettled(const QWidget *w, int quietMs = 400, int timeoutMs = 5000)
{
    QRect last = QRect(w->pos(), w->size());
    int quiet = 0;
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        QTest::qWait(50);
        const QRect now(w->pos(), w->size());
        quiet = now == last ? quiet + 50 : 0;
        last = now;
        if (quiet >= quietMs)
            return true;
    }
    return false;
}

QSize minimumPixels()
{
    return {MainLayout::toPixels(MainLayout::kMinWidth),
            MainLayout::toPixels(MainLayout::kMinHeight)};
}

QString grabDir()
{
    const QString dir = QDir::currentPath() + u"/desktop-grabs"_s;
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class tst_frmMainDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup() { AppHarness::clearPendingExit(); }

    void closeBoxWhileMaximisedStoresNormalMetrics();
    void framedListsClearTheirCaptions_data();
    void framedListsClearTheirCaptions();
    void messageBoxOpensOverItsWindow();
    void resizeByWindowManagerKeepsMinimum_data();
    void resizeByWindowManagerKeepsMinimum();
};

void tst_frmMainDesktop::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

void tst_frmMainDesktop::closeBoxWhileMaximisedStoresNormalMetrics()
{
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    h.store().write(Key::Left, u"1500"_s);
    h.store().write(Key::Top, u"1200"_s);
    h.store().write(Key::Width, u"9000"_s);
    h.store().write(Key::Height, u"7500"_s);
    QVERIFY(h.start());
    frmMain *main = h.app().mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QVERIFY(waitSettled(main));
    const QRect normal(main->pos(), main->size());
    QCOMPARE(normal.size(), QSize(600, 500));
    main->grab().save(grabDir() + u"/normal.png"_s);
    // The title bar's icon is what the window manager finds on the window: the program's.
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, QString::number(main->winId()), u"_NET_WM_ICON"_s});
    QVERIFY(xprop.waitForFinished());
    const QByteArray iconProperty = xprop.readAllStandardOutput();
    QVERIFY2(iconProperty.contains("Icon (16 x 16)") && iconProperty.contains("Icon (32 x 32)"),
             iconProperty.left(40).constData());

    // Maximised by the window manager itself, as a double click on the title bar does:
    // its own order of state and size changes, not the one Qt's request leads to.
    const QRect frame = main->frameGeometry();
    const int titleY = frame.y() + (main->geometry().y() - frame.y()) / 2;
    QVERIFY(main->geometry().y() - frame.y() > 4); // a title bar to click
    QVERIFY(xdotool("mousemove --sync " + std::to_string(frame.center().x()) + ' '
                    + std::to_string(titleY) + " click --repeat 2 --delay 80 1"));
    QTRY_VERIFY(main->isMaximized() && main->width() > normal.width());
    QVERIFY(waitSettled(main));
    main->grab().save(grabDir() + u"/maximised.png"_s);

    // The close box as the window manager delivers it: WM_DELETE_WINDOW to the active window.
    // The key goes to whichever window has the focus when it arrives, and the focus may
    // still move right after the window is shown: ask again if nothing ended.
    QSignalSpy ending(&h.app(), &Application::ending);
    for (int attempt = 0; attempt < 3 && ending.isEmpty(); ++attempt) {
        QVERIFY(xdotool("windowactivate --sync " + windowId(main)));
        QVERIFY(xdotool("key --clearmodifiers alt+F4"));
        ending.wait(2000);
    }
    QCOMPARE(ending.count(), 1);
    QCOMPARE(stored(h, Key::Width), QString::number(normal.width() * 15));
    QCOMPARE(stored(h, Key::Height), QString::number(normal.height() * 15));
    QCOMPARE(stored(h, Key::Left), QString::number(normal.x() * 15));
    QCOMPARE(stored(h, Key::Top), QString::number(normal.y() * 15));
}

void tst_frmMainDesktop::framedListsClearTheirCaptions_data()
{
    QTest::addColumn<Shell::Mode>("mode");
    QTest::addColumn<QString>("name");
    QTest::newRow("files") << Shell::Mode::Files << u"files"_s;
    QTest::newRow("websites") << Shell::Mode::Websites << u"websites"_s;
    QTest::newRow("usenet") << Shell::Mode::Usenet << u"usenet"_s;
    QTest::newRow("top 100") << Shell::Mode::Top100 << u"top100"_s;
}

// The caption's height comes from the font and the style in use, which only a real
// display shows: the lists must start below it and stay inside their frames.
void tst_frmMainDesktop::framedListsClearTheirCaptions()
{
    QFETCH(Shell::Mode, mode);
    QFETCH(QString, name);
    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    frmMain *main = h.app().mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    main->setMode(mode);
    QVERIFY(waitSettled(main));
    main->grab().save(grabDir() + u"/mode-"_s + name + u".png"_s);
    for (const char *frameName : {"frameSites", "frameFiles"}) {
        const auto *frame = main->findChild<QGroupBox *>(QLatin1StringView(frameName));
        QVERIFY(frame);
        if (!frame->isVisible())
            continue;
        const auto *list = frame->findChild<QAbstractItemView *>();
        QVERIFY(list);
        const QRect inside = frame->contentsRect();
        QVERIFY2(inside.contains(list->geometry()),
                 qPrintable(u"%1: list %2,%3 %4x%5 outside %6,%7 %8x%9"_s.arg(frameName)
                                .arg(list->x()).arg(list->y()).arg(list->width())
                                .arg(list->height()).arg(inside.x()).arg(inside.y())
                                .arg(inside.width()).arg(inside.height())));
    }
}

// The main window sits at the top left, the window that raises the box far from it, as
// the product-updates window does at start-up.
void tst_frmMainDesktop::messageBoxOpensOverItsWindow()
{
    QWidget mainWindow;
    mainWindow.setGeometry(20, 40, 400, 300);
    mainWindow.show();
    QDialog raiser;
    raiser.setWindowTitle(u"Product updates"_s);
    raiser.setGeometry(760, 600, 360, 240);
    raiser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QVERIFY(QTest::qWaitForWindowExposed(&raiser));
    raiser.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&raiser));
    QVERIFY(waitSettled(&raiser));

    QtPrompts prompts(&mainWindow);
    QRect boxFrame;
    QTimer::singleShot(0, &raiser, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(QTest::qWaitForWindowExposed(box));
        waitSettled(box);
        boxFrame = box->frameGeometry();
        box->accept();
    });
    prompts.message(u"Invalid name."_s, Prompts::Icon::Critical, {}, Prompts::Buttons::Ok);
    QVERIFY(boxFrame.isValid());
    QVERIFY2(raiser.frameGeometry().contains(boxFrame.center()),
             qPrintable(u"box centre %1,%2"_s.arg(boxFrame.center().x())
                            .arg(boxFrame.center().y())));
}

void tst_frmMainDesktop::resizeByWindowManagerKeepsMinimum_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QSize>("expected"); // (0, 0) parts: the minimum

    QTest::newRow("below the minimum both ways") << QSize(700, 560) << QSize(300, 200)
                                                 << QSize(0, 0);
    QTest::newRow("below the minimum height only") << QSize(700, 900) << QSize(700, 300)
                                                   << QSize(700, 0);
    QTest::newRow("wide to narrow in one step") << QSize(1100, 600) << QSize(600, 600)
                                                << QSize(600, 600);
}

void tst_frmMainDesktop::resizeByWindowManagerKeepsMinimum()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QSize, expected);
    const QSize minimum = minimumPixels();
    if (expected.width() == 0)
        expected.setWidth(minimum.width());
    if (expected.height() == 0)
        expected.setHeight(minimum.height());

    AppHarness h;
    h.store().write(Key::Email, u"me@example.org"_s);
    h.store().write(Key::Left, u"1500"_s);
    h.store().write(Key::Top, u"1200"_s);
    h.store().write(Key::Width, QString::number(from.width() * 15));
    h.store().write(Key::Height, QString::number(from.height() * 15));
    QVERIFY(h.start());
    frmMain *main = h.app().mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QVERIFY(waitSettled(main));
    QCOMPARE(main->size(), from);

    // A request from outside, as a user's drag of the corner reaches the window manager.
    QVERIFY(xdotool("windowsize " + windowId(main) + ' ' + std::to_string(to.width())
                    + ' ' + std::to_string(to.height())));
    QVERIFY(waitSettled(main, 1000));
    QCOMPARE(main->size(), expected);
}

int main(int argc, char **argv)
{
    // The display first: the QApplication picks its platform when it is built.
    XSession session;
    if (!session.ok()) {
        std::fprintf(stderr, "tst_frmmain_desktop: %s\n", session.error().c_str());
        return 1;
    }
    QApplication app(argc, argv);
    tst_frmMainDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmmain_desktop.moc"
