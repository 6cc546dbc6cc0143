/*
 * Checks frmSplash, a frameless white tool window that shows the splash artwork centred on screen.
 * Through its single-shot child timer Timer1, it runs a step callback once, a delay after it is
 * shown, and then ends exec() with Accepted. The tests cover its look and position, and that the
 * timer starts only when the window is shown and is stopped while the steps run. They also check
 * that steps which pump the event loop still run once, and that close or reject before the delay
 * ends the splash with no steps, while Escape does not end it. Close requests made during the
 * steps must wait until the steps finish, and a zero or one-millisecond delay must still end.
 */
#include "components/waitWhile.h"
#include "ui/Artwork.h"
#include "ui/frmSplash.h"

#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// The timer is found by object name, so the splash must name it Timer1; this returns null
// otherwise, which runsStepsOnceAfterTheDelay checks.
QTimer *timer1(const frmSplash &splash)
{
    return splash.findChild<QTimer *>(QStringLiteral("Timer1"));
}

} // namespace

class tst_frmSplash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looksLikeASplash();
    void runsStepsOnceAfterTheDelay();
    void stepsThatRunTheEventLoopRunOnce();
    void earlyEnd_data();
    void earlyEnd();
    void closeDuringStepsWaitsForThem();
    void noDelayStillEnds_data();
    void noDelayStillEnds();
};

void tst_frmSplash::looksLikeASplash()
{
    // A one-minute delay keeps the steps from ever running during this test.
    frmSplash splash([] {}, 60000);
    QCOMPARE(splash.windowType(), Qt::Tool); // no task-bar entry
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!splash.windowFlags().testFlag(Qt::WindowTitleHint));
    QVERIFY(splash.autoFillBackground());
    QCOMPARE(splash.palette().color(QPalette::Window), QColor(Qt::white));

    QVERIFY(!splash.picture().isNull());
    QCOMPARE(splash.picture().size(), Artwork::kSplashSize);
    QCOMPARE(splash.picture().toImage(), Artwork::splashPicture().toImage());

    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.size(), Artwork::kSplashSize);
    const QPoint offCentre
        = splash.frameGeometry().center() - splash.screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
        qPrintable(QStringLiteral("%1,%2 off centre").arg(offCentre.x()).arg(offCentre.y())));
}

void tst_frmSplash::runsStepsOnceAfterTheDelay()
{
    constexpr int delay = 100;
    int steps = 0;
    bool visibleDuringSteps = false;
    bool timerStoppedDuringSteps = false;
    // The callback is built before the splash exists, so it reaches the splash through a pointer
    // set right after construction; the steps run only inside exec(), by which time the pointer is
    // set.
    frmSplash *splashPtr = nullptr;
    frmSplash splash(
        [&] {
            ++steps;
            visibleDuringSteps = splashPtr->isVisible();
            // The timer must already be stopped when the steps run, so it cannot fire a second
            // time.
            timerStoppedDuringSteps = !timer1(*splashPtr)->isActive();
        },
        delay);
    splashPtr = &splash;

    QTimer *timer = timer1(splash);
    QVERIFY(timer);
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), delay);
    QVERIFY(!timer->isActive()); // the delay counts from the moment it is shown

    // Started before exec(), so it expires before the splash's own timer.
    bool waitingBeforeDelay = false;
    // This fires after delay / 5 = 20 ms, while the window must already be visible, its timer
    // running, and no step run yet.
    QTimer::singleShot(delay / 5, &splash,
        [&] { waitingBeforeDelay = splash.isVisible() && timer->isActive() && steps == 0; });

    QCOMPARE(splash.exec(), int(QDialog::Accepted));
    QVERIFY(waitingBeforeDelay);
    QCOMPARE(steps, 1);
    QVERIFY(visibleDuringSteps);
    QVERIFY(timerStoppedDuringSteps);
    QVERIFY(!splash.isVisible());
    QVERIFY(!timer->isActive());
}

void tst_frmSplash::stepsThatRunTheEventLoopRunOnce()
{
    constexpr int delay = 50;
    int steps = 0;
    frmSplash splash(
        [&] {
            ++steps;
            // Like the discovery waiting on the network: several delays' worth of events.
            bool done = false;
            QTimer::singleShot(delay * 4, [&done] { done = true; });
            // waitWhile pumps the event loop for 200 ms, four delays' worth, during which a
            // repeating or restarted timer would call the steps again.
            waitWhile([&done] { return !done; }, nullptr);
        },
        delay);

    QCOMPARE(splash.exec(), int(QDialog::Accepted));
    QCOMPARE(steps, 1);
    QVERIFY(!splash.isVisible());
}

void tst_frmSplash::earlyEnd_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("steps");

    QTest::newRow("closed like by the window system: no steps") << QStringLiteral("close") << 0;
    QTest::newRow("rejected by the program: no steps") << QStringLiteral("reject") << 0;
    // Escape would normally reject a QDialog; here it must be ignored, so the delay passes and the
    // steps run once.
    QTest::newRow("Escape does not end the splash") << QStringLiteral("escape") << 1;
}

void tst_frmSplash::earlyEnd()
{
    QFETCH(QString, how);
    QFETCH(int, steps);

    constexpr int delay = 100;
    int ran = 0;
    frmSplash splash([&ran] { ++ran; }, delay);
    // This fires at 20 ms, well before the 100 ms delay, so close and reject end the splash before
    // its steps can run.
    QTimer::singleShot(delay / 5, &splash, [&] {
        if (how == QLatin1String("close"))
            splash.close();
        else if (how == QLatin1String("reject"))
            splash.reject();
        else
            QTest::keyClick(&splash, Qt::Key_Escape);
    });
    splash.exec();
    QVERIFY(!splash.isVisible());
    QVERIFY(!timer1(splash)->isActive());

    // Give a stray timer every chance to fire late.
    bool later = false;
    // This waits three delays after exec() returns, so any timer left running gets time to fire
    // and raise ran.
    QTimer::singleShot(delay * 3, [&later] { later = true; });
    QVERIFY(waitWhile([&later] { return !later; }, nullptr));
    QCOMPARE(ran, steps);
}

void tst_frmSplash::closeDuringStepsWaitsForThem()
{
    bool visibleAfterCloseRequests = false;
    frmSplash *splashPtr = nullptr;
    frmSplash splash(
        [&] {
            // Close and reject called from inside the steps must leave the window visible until
            // the steps return, and exec() must still return Accepted.
            splashPtr->close();
            splashPtr->reject();
            visibleAfterCloseRequests = splashPtr->isVisible();
        },
        20);
    splashPtr = &splash;

    QCOMPARE(splash.exec(), int(QDialog::Accepted));
    QVERIFY(visibleAfterCloseRequests);
    QVERIFY(!splash.isVisible());
}

void tst_frmSplash::noDelayStillEnds_data()
{
    QTest::addColumn<int>("delay");
    QTest::newRow("zero delay") << 0;
    QTest::newRow("one millisecond") << 1;
}

void tst_frmSplash::noDelayStillEnds()
{
    // A timer that is due while the window is being shown must not run the steps
    // before exec() has a loop that closing the window can end.
    QFETCH(int, delay);
    int steps = 0;
    frmSplash splash([&] { ++steps; }, delay);
    // With a delay of 0, the timer could be due before exec() enters its loop; exec() must still
    // run one step and return rather than hang.
    QCOMPARE(splash.exec(), int(QDialog::Accepted));
    QCOMPARE(steps, 1);
}

QTEST_MAIN(tst_frmSplash)
#include "tst_frmsplash.moc"
