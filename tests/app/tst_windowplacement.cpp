/*
 * Checks WindowPlacement::place, which turns a Request (inside size, frame margins, free screen
 * area, window to centre over and an optional frame position) into the window's inside rectangle.
 * fetchedRequest builds the Request from the current row, and both test slots run the same rows.
 * The place slot checks the result and that the framed window lies within the area. The
 * placedAgainStaysPut slot checks that placing the result a second time gives the same rectangle.
 */
#include "app/WindowPlacement.h"

#include <QTest>

#include <optional>

using Request = WindowPlacement::Request;

// These types are declared as metatypes so that QTest can carry them in data columns.
Q_DECLARE_METATYPE(QMargins)
Q_DECLARE_METATYPE(std::optional<QPoint>)

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void place_data();
    void place();
    // Reuses every placement row, so each case is also checked for coming to rest.
    void placedAgainStaysPut_data() { place_data(); }
    void placedAgainStaysPut();
};

namespace {

// A window manager's frame: one-pixel borders under a caption.
const QMargins kFrame(1, 20, 1, 1);
const QRect kScreen(0, 0, 1280, 1024);
// The same screen at a scale of 2.
const QRect kScaled(0, 0, 640, 512);

// The request of the current data row.
Request fetchedRequest()
{
    QFETCH(QSize, inside);
    QFETCH(QMargins, frame);
    QFETCH(QRect, area);
    QFETCH(QRect, over);
    QFETCH(std::optional<QPoint>, frameAt);
    Request request;
    request.inside = inside;
    request.frame = frame;
    request.area = area;
    request.over = over;
    request.frameAt = frameAt;
    return request;
}

} // namespace

void tst_WindowPlacement::place_data()
{
    QTest::addColumn<QSize>("inside");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("over");
    QTest::addColumn<std::optional<QPoint>>("frameAt");
    QTest::addColumn<QRect>("expected"); // the inside

    // An empty position asks for centring; rows with a QPoint give the frame's top left instead.
    const std::optional<QPoint> centred;
    QTest::newRow("centred over its window, frames centred on frames")
        << QSize(200, 100) << kFrame << kScreen << QRect(100, 100, 600, 400) << centred
        << QRect(300, 259, 200, 100);
    // Centred on the whole screen: x = (1280 − 400) / 2 = 440 and y = (1024 − 300) / 2 = 362.
    QTest::newRow("no window to centre over: centred on the screen")
        << QSize(400, 300) << QMargins() << kScreen << QRect() << centred
        << QRect(440, 362, 400, 300);
    QTest::newRow("wider than its window near the left edge: not left of the screen")
        << QSize(734, 538) << kFrame << kScreen << QRect(7, 7, 602, 521) << centred
        << QRect(1, 20, 734, 538);
    QTest::newRow("over a window in the bottom right corner: up and left into the screen")
        << QSize(300, 120) << kFrame << kScreen << QRect(1100, 900, 400, 300) << centred
        << QRect(979, 903, 300, 120);
    // The framed window is too big both ways, so it shrinks to 640 − 2 = 638 wide and 512 − 12 =
    // 500 tall. Its frame then sits at the area's corner, which puts the inside at (1, 11).
    QTest::newRow("larger than the screen both ways: shrinks to it, caption on the screen")
        << QSize(734, 538) << QMargins(1, 11, 1, 1) << kScaled << QRect(7, 7, 560, 480)
        << centred << QRect(1, 11, 638, 500);
    // Only the height shrinks, to 512 − 21 = 491. The 502-wide frame is centred at (640 − 502) / 2
    // = 69, so the inside starts at 70.
    QTest::newRow("taller than the screen only: keeps its width")
        << QSize(500, 600) << kFrame << kScaled << QRect(0, 0, 640, 512) << centred
        << QRect(70, 20, 500, 491);
    QTest::newRow("asked-for frame position is kept")
        << QSize(300, 100) << kFrame << kScreen << QRect(0, 0, 600, 500)
        << std::optional<QPoint>(QPoint(40, 40)) << QRect(41, 60, 300, 100);
    // The 302 by 121 frame is pulled back so that its right edge is at 1280 and its bottom at
    // 1024. That puts the frame at (978, 903) and the inside one pixel right and twenty pixels
    // down from it.
    QTest::newRow("asked-for position off the bottom right: moved back")
        << QSize(300, 100) << kFrame << kScreen << QRect()
        << std::optional<QPoint>(QPoint(1200, 1000)) << QRect(979, 923, 300, 100);
    QTest::newRow("asked-for position above the top left: moved back")
        << QSize(300, 100) << kFrame << kScreen << QRect()
        << std::optional<QPoint>(QPoint(-300, -50)) << QRect(1, 20, 300, 100);
    QTest::newRow("main window at its 100-twip corner, too tall for a scaled screen")
        << QSize(600, 500) << QMargins(1, 11, 1, 1) << kScaled << QRect()
        << std::optional<QPoint>(QPoint(7, 7)) << QRect(8, 11, 600, 500);
    QTest::newRow("second screen with a panel on top: stays on that screen's free area")
        << QSize(600, 400) << QMargins() << QRect(1280, 30, 1024, 738)
        << QRect(1300, 40, 400, 300) << centred << QRect(1280, 30, 600, 400);
    QTest::newRow("no area known: only centred")
        << QSize(100, 50) << QMargins() << QRect() << QRect(0, 0, 200, 100) << centred
        << QRect(50, 25, 100, 50);
    // The borders alone exceed the area, so the size is clamped to zero rather than going
    // negative.
    QTest::newRow("an area smaller than the frame's borders: no negative size")
        << QSize(100, 50) << kFrame << QRect(0, 0, 1, 10) << QRect() << centred
        << QRect(1, 20, 0, 0);
}

void tst_WindowPlacement::place()
{
    QFETCH(QRect, expected);
    const Request request = fetchedRequest();
    const QRect placed = WindowPlacement::place(request);
    QCOMPARE(placed, expected);
    const QRect &area = request.area;
    // The containment check is skipped when there is no area, or when the area is no wider than
    // the side borders, since no framed window can fit there.
    if (!area.isEmpty() && area.width() > request.frame.left() + request.frame.right())
        QVERIFY(area.contains(placed.marginsAdded(request.frame)));
}

// A window placed where the rule put it is not moved again: a window that applies the
// rule on every move comes to rest.
void tst_WindowPlacement::placedAgainStaysPut()
{
    Request request = fetchedRequest();
    const QRect first = WindowPlacement::place(request);
    // Feeds back the placed size and the framed top left, as a window would report them after
    // being moved.
    request.inside = first.size();
    request.frameAt = first.marginsAdded(request.frame).topLeft();
    QCOMPARE(WindowPlacement::place(request), first);
}

QTEST_APPLESS_MAIN(tst_WindowPlacement)
#include "tst_windowplacement.moc"
