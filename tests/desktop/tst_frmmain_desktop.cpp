// The main window under a real window manager (Xvfb + openbox from scripts/x-session):
// maximising, closing and resizing are carried out by the window manager, with its
// timing and its reading of the size hints, which the offscreen platform only imitates.
#include "AppHarness.h"
#include "WindowManager.h"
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
#include <QHash>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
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

QSize minimumPixels()
{
    return {MainLayout::toPixels(MainLayout::kMinWidth),
            MainLayout::toPixels(MainLayout::kMinHeight)};
}

// What the window manager drew above the box: its frame from the top down to the box.
QImage titleBarOf(const QWidget *box)
{
    const QRect frame = wmFrame(box);
    const int height = box->geometry().y() - frame.y();
    if (!frame.isValid() || height <= 0)
        return {};
    return box->screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), height)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The pixels of a title bar that stand out from their row's background: the window icon,
// the buttons and the letters of the title. Two bars of the same kind of window differ
// in it only by the letters the window manager had room for.
int titleInk(const QImage &bar)
{
    int ink = 0;
    for (int y = 0; y < bar.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(bar.constScanLine(y));
        QHash<QRgb, int> counts;
        for (int x = 0; x < bar.width(); ++x)
            ++counts[row[x]];
        QRgb background = row[0];
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        for (int x = 0; x < bar.width(); ++x) {
            const int distance = qAbs(qRed(row[x]) - qRed(background))
                + qAbs(qGreen(row[x]) - qGreen(background))
                + qAbs(qBlue(row[x]) - qBlue(background));
            if (distance > 120)
                ++ink;
        }
    }
    return ink;
}

// Runs `raise`, which raises a message or input box, and once the window manager has
// framed and placed the box, lets `look` see it; then the box is closed (an input box with
// `answer` typed in when there is one).
void withBox(const std::function<void()> &raise, const std::function<void(QDialog *)> &look,
             const QString &answer = {})
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, look, answer] {
        // Boxes only: the splash and the product-updates window are modal dialogs too.
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!qobject_cast<QMessageBox *>(box) && !qobject_cast<QInputDialog *>(box))
            return;
        if (!box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        waitFramed(box);
        look(box);
        if (auto *input = qobject_cast<QInputDialog *>(box); input && !answer.isEmpty()) {
            input->setTextValue(answer);
            input->accept();
        } else {
            box->reject();
        }
    });
    poll->start();
    raise();
}

QString fileNamePart(QString text)
{
    for (QChar &c : text)
        if (!c.isLetterOrNumber())
            c = u'-';
    return text;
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
    void boxOpensWholeOverItsWindow_data();
    void boxOpensWholeOverItsWindow();
    void boxIsWideEnoughForItsTitle_data();
    void boxIsWideEnoughForItsTitle();
    void emailPromptAtFirstStartOpensOverTheMainWindow();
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
    // And as the screen shows it, in the window manager's frame.
    if (const QRect frame = wmFrame(main); frame.isValid())
        main->screen()->grabWindow(0).copy(frame).save(grabDir() + u"/mode-"_s + name
                                                       + u"-framed.png"_s);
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

void tst_frmMainDesktop::boxOpensWholeOverItsWindow_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("centred"); // else only whole on the screen

    QTest::newRow("placed, not shown yet") << QRect(700, 150, 500, 400) << false << true;
    QTest::newRow("shown") << QRect(100, 500, 500, 400) << true << true;
    QTest::newRow("shown over the bottom right corner")
        << QRect(1100, 900, 400, 300) << true << false;
    QTest::newRow("placed above the top left corner, not shown yet")
        << QRect(-300, -250, 400, 300) << false << false;
}

// The program's main window raises the box (nothing else is in front).
void tst_frmMainDesktop::boxOpensWholeOverItsWindow()
{
    QFETCH(QRect, window);
    QFETCH(bool, shown);
    QFETCH(bool, centred);
    QWidget mainWindow;
    mainWindow.setWindowTitle(u"Main"_s);
    mainWindow.move(window.topLeft());
    mainWindow.resize(window.size());
    const auto showMainWindow = [&] {
        mainWindow.show();
        return waitFramed(&mainWindow);
    };
    if (shown)
        QVERIFY(showMainWindow());
    QtPrompts prompts(&mainWindow);
    QRect box;
    withBox([&] { prompts.message(u"Invalid name."_s, Prompts::Icon::Critical, {},
                                  Prompts::Buttons::Ok); },
            [&](QDialog *dialog) { box = wmFrame(dialog); });
    QVERIFY(box.isValid());
    // A window not shown yet: where it appears afterwards is what the box was over.
    if (!shown)
        QVERIFY(showMainWindow());
    const QRect anchor = wmFrame(&mainWindow);
    const QRect area = mainWindow.screen()->availableGeometry();
    QVERIFY2(area.contains(box), qPrintable(u"box %1,%2 %3x%4"_s.arg(box.x()).arg(box.y())
                                                .arg(box.width()).arg(box.height())));
    if (centred) {
        const QPoint off = box.center() - anchor.center();
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 4,
                 qPrintable(u"box centre off by %1,%2"_s.arg(off.x()).arg(off.y())));
    }
}

void tst_frmMainDesktop::boxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title"); // empty: the program's name
    QTest::addColumn<QString>("text");

    // The two boxes of the product-updates window, whose second read "Ha…ve!".
    QTest::newRow("message, program's name, e-mail refused")
        << u"message"_s << QString() << u"Invalid e-mail address."_s;
    QTest::newRow("message, program's name, name refused")
        << u"message"_s << QString() << u"Invalid name."_s;
    QTest::newRow("message, long title, short text")
        << u"message"_s << u"Unable to reach the server for the product updates"_s << u"Done."_s;
    QTest::newRow("input, long title, short prompt")
        << u"input"_s << u"Please give the new folder for your downloads a name"_s << u"Name"_s;
}

// The title bar is the window manager's: what it shows of the title is compared with the
// same title over a box made wide on purpose, which has room for all of it.
void tst_frmMainDesktop::boxIsWideEnoughForItsTitle()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QWidget raiser;
    raiser.setWindowTitle(u"Product Updates"_s);
    raiser.setGeometry(300, 300, 360, 240);
    raiser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&raiser));
    QtPrompts prompts(&raiser);

    const QString wide = u"This box is made wide on purpose, so that its title bar has all "
                         "the room any title could need."_s;
    struct Seen
    {
        int ink = -1;
        QRect frame;
    };
    const auto show = [&](const QString &shownText, const QString &file) {
        Seen seen;
        withBox(
            [&] {
                if (kind == u"message")
                    prompts.message(shownText, Prompts::Icon::Critical, title,
                                    Prompts::Buttons::Ok);
                else
                    prompts.input(title, shownText, {});
            },
            [&](QDialog *box) {
                const QImage bar = titleBarOf(box);
                seen.frame = wmFrame(box);
                seen.ink = bar.isNull() ? -1 : titleInk(bar);
                box->screen()->grabWindow(0).copy(seen.frame.adjusted(-20, -20, 20, 20))
                    .save(grabDir() + u"/box-"_s + file + u".png"_s);
            });
        return seen;
    };
    const QString name = fileNamePart(QString::fromLatin1(QTest::currentDataTag()));
    const Seen shown = show(text, name);
    const Seen reference = show(wide, name + u"-wide"_s);
    QVERIFY(reference.ink > 0);
    QVERIFY2(reference.frame.width() > shown.frame.width(), "the reference box is not wider");
    // Letters cut for an ellipsis leave less ink; the same letters leave the same.
    QVERIFY2(qAbs(shown.ink - reference.ink) * 50 <= reference.ink,
             qPrintable(u"title ink %1 in a box %2 wide, %3 with room for all of it"_s
                            .arg(shown.ink).arg(shown.frame.width()).arg(reference.ink)));
}

// At first start the e-mail prompt comes before the main window is shown: it must still
// open where that window is going to be, not at a corner or the screen's centre.
void tst_frmMainDesktop::emailPromptAtFirstStartOpensOverTheMainWindow()
{
    QtPrompts boxes; // the program's own boxes, not scripted ones; outlives the program
    AppHarness h;
    h.config().prompts = &boxes;
    h.store().write(Key::Left, u"9000"_s);
    h.store().write(Key::Top, u"6000"_s);
    h.store().write(Key::Width, u"9000"_s);
    h.store().write(Key::Height, u"7500"_s);
    QRect prompt;
    QString caption;
    bool started = false;
    withBox([&] { started = h.start(); },
            [&](QDialog *box) {
                prompt = wmFrame(box);
                caption = box->windowTitle();
                box->screen()->grabWindow(0).save(grabDir() + u"/email-prompt.png"_s);
            },
            u"me@example.org"_s);
    QVERIFY(started);
    QCOMPARE(caption, u"Email"_s);
    frmMain *main = h.app().mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QVERIFY(waitSettled(main));
    const QRect window = wmFrame(main);
    QVERIFY(window.isValid());
    const QPoint offCentre = prompt.center() - window.center();
    QVERIFY2(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 4,
             qPrintable(u"prompt %1,%2 %3x%4, main window %5,%6 %7x%8"_s.arg(prompt.x())
                            .arg(prompt.y()).arg(prompt.width()).arg(prompt.height())
                            .arg(window.x()).arg(window.y()).arg(window.width())
                            .arg(window.height())));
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
