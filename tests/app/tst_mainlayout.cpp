/*
 * Data-driven Qt tests for the pure geometry helpers in MainLayout, all measured in twips.
 * placeWindow rows pair a stored window rectangle and state with the rectangle expected on a fixed
 * screen, and clampStored rows pin how a raw stored number becomes a position and a size. arrange
 * builds one Input and checks every rectangle and status-panel width that comes back. No widgets
 * are created, so the runner starts without a GUI application.
 */
#include "app/MainLayout.h"

#include <QTest>

using WS = MainLayout::WindowState;

class tst_MainLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeWindow_data();
    void placeWindow();
    void clampStored_data();
    void clampStored();
    void arrange();
};

void tst_MainLayout::placeWindow_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("state");
    QTest::addColumn<QRect>("expected");
    const QRect ok(1000, 1000, 9000, 8000);
    QTest::newRow("inside and big enough stays") << ok << int(WS::Normal) << ok;
    QTest::newRow("too small snaps to minimum")
        << QRect(1000, 1000, 5000, 3000) << int(WS::Normal) << QRect(1000, 1000, 8115, 6900);
    QTest::newRow("off the top-left corner goes to 100,100")
        << QRect(-500, 50, 9000, 8000) << int(WS::Normal) << QRect(100, 100, 9000, 8000);
    // 28700 is at the screen width minus 100, so it is already treated as off screen and reset to
    // 100.
    QTest::newRow("left at screen width - 100 goes to 100")
        << QRect(28800 - 100, 1000, 9000, 8000) << int(WS::Normal)
        << QRect(100, 1000, 9000, 8000);
    QTest::newRow("top beyond screen height goes to 100")
        << QRect(1000, 16200, 9000, 8000) << int(WS::Normal) << QRect(1000, 100, 9000, 8000);
    // The reset applies only below 100, so an edge of exactly 100 passes unchanged.
    QTest::newRow("edge exactly 100 stays") << QRect(100, 100, 9000, 8000) << int(WS::Normal)
                                            << QRect(100, 100, 9000, 8000);
    QTest::newRow("minimised is left alone")
        << QRect(-500, -500, 10, 10) << int(WS::Minimised) << QRect(-500, -500, 10, 10);
    // Unlike Normal, a maximised window keeps its negative corner; only its size is raised to the
    // minimum.
    QTest::newRow("maximised keeps position, gets minimum size")
        << QRect(-60, -60, 5000, 5000) << int(WS::Maximised) << QRect(-60, -60, 8115, 6900);
    // The extremes a stored file can still hold after clampStored*.
    const int far = int(MainLayout::kMaxStoredTwips);
    // Placement must not overflow on these limits: the position goes back to 100, yet a size far
    // larger than the screen is kept.
    QTest::newRow("largest stored left and width: back to 100, size kept")
        << QRect(far, far, far, far) << int(WS::Normal) << QRect(100, 100, far, far);
    QTest::newRow("most negative stored left: back to 100")
        << QRect(-far, -far, 9000, 8000) << int(WS::Normal) << QRect(100, 100, 9000, 8000);
}

void tst_MainLayout::clampStored_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("size");
    const double far = MainLayout::kMaxStoredTwips;
    QTest::newRow("ordinary value kept") << 1234.5 << 1234.5 << 1234.5;
    // A negative value is a legal position, such as a monitor to the left, but it clamps to 0 as a
    // size.
    QTest::newRow("left-hand monitor kept as position, no size") << -300.0 << -300.0 << 0.0;
    QTest::newRow("2e9 (damaged file)") << 2e9 << far << far;
    // Negative values clamp to -kMaxStoredTwips as positions, while sizes never go below 0.
    QTest::newRow("-2147483600 (near INT_MIN)") << -2147483600.0 << -far << 0.0;
    QTest::newRow("1e300") << 1e300 << far << far;
    QTest::newRow("limit itself kept") << far << far << far;
}

void tst_MainLayout::clampStored()
{
    QFETCH(double, stored);
    QTEST(MainLayout::clampStoredPosition(stored), "position");
    QTEST(MainLayout::clampStoredSize(stored), "size");
}

void tst_MainLayout::placeWindow()
{
    QFETCH(QRect, window);
    QFETCH(int, state);
    const QSize screen(28800, 16200); // 1920 x 1080 pixels
    QTEST(MainLayout::placeWindow(window, screen, WS(state)), "expected");
}

void tst_MainLayout::arrange()
{
    MainLayout::Input in;
    in.window = QSize(12000, 9000);
    in.searchBandHeight = 300;
    in.searchFrameHeight = 1500;
    in.resultsBandHeight = 300;
    in.statusBarHeight = 345;
    in.progressBar = QSize(2000, 240);
    in.verifyLabelWidth = 1200;
    const auto r = MainLayout::arrange(in);

    QCOMPARE(r.searchBand, QRect(0, 0, 12000, 300));
    QCOMPARE(r.searchFrame, QRect(0, 300, 12000, 1500));
    QCOMPARE(r.resultsBand, QRect(0, 1825, 12000, 300)); // 25 below the search frame
    QCOMPARE(r.resultList, QRect(10, 2135, 11850, 3600)); // 10 below, 0.4 of the height
    const int framesTop = 2135 + 3600;
    // With framesTop 5735 this is 9000 - (345 + 5735 + 800) = 2120.
    const int framesHeight = 9000 - (345 + framesTop + 800);
    QCOMPARE(r.sitesFrame, QRect(10, framesTop, 4000, framesHeight));
    // The files frame starts 125 right of the 4000-wide sites frame, at 4135, and is 7710 wide.
    QCOMPARE(r.filesFrame, QRect(10 + 4000 + 125, framesTop, 12000 - 4290, framesHeight));
    // The lists are given relative to their frames, so sites is at 100,200 with height 2120 - 250
    // = 1870.
    QCOMPARE(r.sitesList, QRect(100, 200, 3800, framesHeight - 250));
    QCOMPARE(r.filesList, QRect(100, 200, 12000 - 4290 - 200, framesHeight - 250));
    // The bar sits 200 from the right edge, at 9800, and 30 below the results band's top, at 1855.
    QCOMPARE(r.progressBar, QRect(12000 - 2000 - 200, 1825 + 30, 2000, 240));
    QCOMPARE(r.verifyLabel.topLeft(), QPoint(9800 - 1200 - 60, 1825 + 35));
    // The expected panels are 8400 and 2400 wide for a window 12000 wide.
    QCOMPARE(r.statusPanel1, 8400);
    QCOMPARE(r.statusPanel2, 2400);
}

QTEST_GUILESS_MAIN(tst_MainLayout)
#include "tst_mainlayout.moc"
