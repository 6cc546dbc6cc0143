/*
 * Checks how the main window places, sizes and lays itself out, in twips converted at 15 per pixel
 * by the twips lambda and compared against the pixel geometry of real widgets. placeFromSettings
 * turns stored twips into a position and size, and storeMetrics writes them back; the two are
 * checked to round-trip. Shown windows must snap back to the minimum size and away from the
 * top-left edge. Child widgets are checked against fixed twips offsets and fractions of the client
 * size at two window sizes, with positions taken relative to the primary screen's available area.
 */
#include "MainWindowFixture.h"

#include "app/MainLayout.h"
#include "ui/ItemListView.h"

#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace {

// Integer division gives 8115 / 15 = 541 by 6900 / 15 = 460 pixels.
constexpr QSize kMinimum {8115 / 15, 6900 / 15};
// 100 / 15 is about 6.67, which rounds to 7.
constexpr int kEdge = 7; // 100 twips, rounded to whole pixels

// Expected positions are offset by this area's top-left, so the checks hold on screens whose
// usable area does not start at 0, 0.
QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class tst_frmMainLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeFromSettings_data();
    void placeFromSettings();
    void storeMetricsReadsBack();
    void resizeBelowMinimumSnapsBack();
    void moveOffTopLeftComesBack();
    void arrangement_data();
    void arrangement();
    void resultListMetrics();
    void closeReturnsToNormalFirst();
};

void tst_frmMainLayout::placeFromSettings_data()
{
    QTest::addColumn<QRect>("stored"); // left, top, width, height in twips
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    // A zero width and height fall back to kMinimum, and 1000 twips / 15 ≈ 66.7 rounds to 67
    // pixels. In the other rows 1500, 3000 give 100, 200 and 9000 by 7500 give 600 by 500. A
    // negative or far-right coordinate gives kEdge on that axis, while the other axis converts
    // normally.
    QTest::newRow("first start: defaults give the minimum size")
        << QRect(1000, 1000, 0, 0) << QPoint(67, 67) << kMinimum;
    QTest::newRow("stored size larger than the minimum stays")
        << QRect(1500, 3000, 9000, 7500) << QPoint(100, 200) << QSize(600, 500);
    QTest::newRow("off the top-left corner goes to 100, 100")
        << QRect(-3000, -45, 9000, 7500) << QPoint(kEdge, kEdge) << QSize(600, 500);
    QTest::newRow("beyond the right edge comes back to the left")
        << QRect(15 * 5000, 1500, 9000, 7500) << QPoint(kEdge, 100) << QSize(600, 500);
}

void tst_frmMainLayout::placeFromSettings()
{
    QFETCH(QRect, stored);
    QFETCH(QPoint, position);
    MainWindowFixture f;
    f.live.left = stored.x();
    f.live.top = stored.y();
    f.live.width = stored.width();
    f.live.height = stored.height();

    // Reads only the live values set above; the window is not shown.
    f.window->placeFromSettings();

    QCOMPARE(f.window->pos(), position + availableArea().topLeft());
    QTEST(f.window->size(), "size");
}

void tst_frmMainLayout::storeMetricsReadsBack()
{
    MainWindowFixture f;
    f.window->move(availableArea().topLeft() + QPoint(40, 30));
    f.window->resize(620, 480);
    // The 40, 30 pixel offset is stored as 600, 450 twips past the area's top-left times 15, and
    // 620 by 480 pixels become 9300 by 7200.
    f.window->storeMetrics();
    const QPoint origin = availableArea().topLeft() * 15;
    QCOMPARE(f.live.left, double(origin.x() + 600));
    QCOMPARE(f.live.top, double(origin.y() + 450));
    QCOMPARE(f.live.width, 9300.0);
    QCOMPARE(f.live.height, 7200.0);

    // A second window given the same stored values must land on exactly the first one's geometry,
    // so the trip to twips and back loses nothing here.
    MainWindowFixture again;
    again.live = f.live;
    again.window->placeFromSettings();
    QCOMPARE(again.window->geometry(), f.window->geometry());
}

void tst_frmMainLayout::resizeBelowMinimumSnapsBack()
{
    MainWindowFixture f;
    QVERIFY(f.showAndWait());
    // Each axis snaps on its own: 200 by 120 becomes the full minimum, while 700 by 300 keeps its
    // width and only raises the height to 460. QTRY_COMPARE lets events run until the correction
    // shows.
    f.window->resize(200, 120);
    QTRY_COMPARE(f.window->size(), kMinimum);
    f.window->resize(700, 300);
    QTRY_COMPARE(f.window->size(), QSize(700, kMinimum.height()));
}

void tst_frmMainLayout::moveOffTopLeftComesBack()
{
    MainWindowFixture f;
    QVERIFY(f.showAndWait());
    const QPoint origin = availableArea().topLeft();
    // Moving 50, 20 pixels past the top-left pulls the window back to kEdge on both axes; a move
    // inside the area is left alone.
    f.window->move(origin + QPoint(-50, -20));
    QTRY_COMPARE(f.window->pos(), origin + QPoint(kEdge, kEdge));
    f.window->move(origin + QPoint(30, 40));
    QTRY_COMPARE(f.window->pos(), origin + QPoint(30, 40));
}

void tst_frmMainLayout::arrangement_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("minimum") << kMinimum;
    QTest::newRow("large") << QSize(760, 560);
}

void tst_frmMainLayout::arrangement()
{
    QFETCH(QSize, size);
    MainWindowFixture f;
    QVERIFY(f.showAndWait());
    f.window->resize(size);
    // The layout is checked only after the shown window has really reached the requested size.
    QTRY_COMPARE(f.window->size(), size);
    const QWidget *client = f.window->centralWidget();
    const int width = MainLayout::toTwips(client->width());
    // The rule counts the full window height, about 800 twips above the client area.
    const int height = MainLayout::toTwips(client->height()) + 800;

    // Converts a child's pixel geometry to twips at 15 per pixel, so it compares directly with the
    // twips rules below.
    const auto twips = [&f](const char *name) {
        const QRect px = f.child<QWidget>(QLatin1String(name))->geometry();
        return QRect(px.x() * 15, px.y() * 15, px.width() * 15, px.height() * 15);
    };
    // Whole pixels hold a twips value to within one pixel.
    const auto near = [](int actual, double expected) { return std::abs(actual - expected) < 15; };

    const QRect searchBand = twips("lblSearch");
    const QRect searchFrame = twips("frameTop");
    const QRect resultsBand = twips("lblSearch2");
    QCOMPARE(searchBand.topLeft(), QPoint(0, 0));
    QCOMPARE(searchBand.width(), width);
    QCOMPARE(searchFrame.top(), searchBand.top() + searchBand.height());
    QCOMPARE(searchFrame.width(), width);
    // The results band starts 25 twips below the search frame.
    QVERIFY(near(resultsBand.top(), searchFrame.top() + searchFrame.height() + 25));

    const QRect list = twips("lstTree");
    QVERIFY(near(list.left(), 10));
    QVERIFY(near(list.width(), width - 150));
    QVERIFY(near(list.top(), resultsBand.top() + resultsBand.height() + 10));
    // The result list takes 40% of the full window height: for an 8000-twip height, about 3200
    // twips.
    QVERIFY(near(list.height(), 0.4 * height));

    const QRect sites = twips("frameSites");
    const QRect files = twips("frameFiles");
    // Both frames start where the list ends and reach the bottom of the client area at equal
    // heights. Sites is about 4000 twips wide, and files starts 125 twips after it and takes the
    // remaining width less 4290.
    QCOMPARE(sites.top(), list.top() + list.height());
    QCOMPARE(files.top(), sites.top());
    QCOMPARE(sites.top() + sites.height(), MainLayout::toTwips(client->height()));
    QCOMPARE(files.height(), sites.height());
    QVERIFY(near(sites.width(), 4000));
    QVERIFY(near(files.left(), sites.left() + sites.width() + 125));
    QVERIFY(near(files.width(), width - (4000 + 290)));
    const QRect sitesList = twips("lstSites");
    QVERIFY(near(sitesList.left(), 100));
    // Below the caption, whose height comes from the font and style; the bottom stays.
    const int captionBottom =
        MainLayout::toTwips(f.child<QGroupBox>(QStringLiteral("frameSites"))->contentsRect().top());
    QVERIFY(captionBottom > 0);
    // The site list starts 200 twips down or just below the caption, whichever is lower.
    QVERIFY(near(sitesList.top(), std::max(200, captionBottom)));
    QVERIFY(near(sitesList.width(), sites.width() - 200));
    QVERIFY(near(sitesList.top() + sitesList.height(), sites.height() - 50));

    const QRect bar = twips("progBar");
    QVERIFY(near(bar.left() + bar.width(), width - 200));
    QVERIFY(near(bar.top(), resultsBand.top() + 30));
    const QRect verify = twips("lblV");
    // The verify label ends 60 twips left of the progress bar.
    QVERIFY(near(verify.left() + verify.width(), bar.left() - 60));

    // The status panes take 70% and 20% of the client width in twips, converted back to pixels.
    QCOMPARE(f.child<QLabel>(QStringLiteral("statBar_1"))->width(),
             MainLayout::toPixels(0.7 * width));
    QCOMPARE(f.child<QLabel>(QStringLiteral("statBar_2"))->width(),
             MainLayout::toPixels(0.2 * width));
}

void tst_frmMainLayout::resultListMetrics()
{
    MainWindowFixture f;
    const auto *view = f.child<ItemListView>(QStringLiteral("lstTree"));
    // Read from an unshown window, so these metrics are set when the window is built, not on show.
    QCOMPARE(view->itemHeight(), 16);
    QCOMPARE(view->textIndent(), 24);
}

void tst_frmMainLayout::closeReturnsToNormalFirst()
{
    MainWindowFixture f;
    f.window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QTRY_VERIFY(f.window->isMaximized());
    // The lambda records the window state at the moment closeRequested fires, and that state must
    // already be normal rather than maximised.
    Qt::WindowStates stateAtSignal = Qt::WindowMaximized;
    QObject::connect(f.window.get(), &frmMain::closeRequested, f.window.get(),
                     [&] { stateAtSignal = f.window->windowState(); });
    QSignalSpy exit(f.window.get(), &frmMain::exitRequested);

    QVERIFY(f.window->close());

    QCOMPARE(stateAtSignal, Qt::WindowNoState);
    // A successful close emits no exitRequested.
    QCOMPARE(exit.size(), 0);
}

QTEST_MAIN(tst_frmMainLayout)
#include "tst_frmmain_layout.moc"
