/*
 * Pure functions in twips that place the main window and lay out its regions, with no widgets
 * touched. The clamps bound metrics read from stored settings, `placeWindow` keeps a window on
 * screen and at least at its minimum size, and `arrange` turns the client size and a few measured
 * control sizes into every region's rectangle. In `arrange` each band starts below the previous
 * one, so the rectangles must be built in the order shown.
 */
#include "app/MainLayout.h"

#include <algorithm>

double MainLayout::clampStoredPosition(double twips)
{
    // With kMaxStoredTwips = 8192 × 15 = 122880, a stored -200000 becomes -122880.
    return std::clamp(twips, -kMaxStoredTwips, kMaxStoredTwips);
}

double MainLayout::clampStoredSize(double twips)
{
    // A negative stored size becomes 0; the minimum size is applied later by placeWindow.
    return std::clamp(twips, 0.0, kMaxStoredTwips);
}

QRect MainLayout::placeWindow(const QRect &window, const QSize &screen, WindowState state)
{
    // A minimised window is neither moved nor grown.
    if (state == WindowState::Minimised)
        return window;
    QRect placed = window;
    if (state == WindowState::Normal) {
        int left = placed.left();
        int top = placed.top();
        // Example: screen width 19200 and left 19150, which is at least 19200 - 100, so left
        // becomes 100; a left of 50 also becomes 100.
        if (left < kEdge || left >= screen.width() - kEdge)
            left = kEdge;
        if (top < kEdge || top >= screen.height() - kEdge)
            top = kEdge;
        placed.moveTo(left, top);
    }
    // setWidth keeps the left edge and grows the right, e.g. 6000 becomes 8115, for normal and
    // maximised windows alike.
    placed.setWidth(std::max(placed.width(), kMinWidth));
    placed.setHeight(std::max(placed.height(), kMinHeight));
    return placed;
}

MainLayout::Result MainLayout::arrange(const Input &in)
{
    const int width = in.window.width();
    const int height = in.window.height();
    Result r;
    r.searchBand = QRect(0, 0, width, in.searchBandHeight);
    r.searchFrame = QRect(0, r.searchBand.bottom() + 1, width, in.searchFrameHeight);
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row below; the results
    // band sits 25 twips further down.
    r.resultsBand = QRect(0, r.searchFrame.bottom() + 1 + 25, width, in.resultsBandHeight);
    // The list takes 40% of the client height, e.g. 9000 gives 3600.
    r.resultList = QRect(10, r.resultsBand.bottom() + 1 + 10, width - 150, int(0.4 * height));

    const int framesTop = r.resultList.bottom() + 1;
    // The two frames fill what is left above the status bar and an 800-twip margin.
    const int framesHeight = height - (in.statusBarHeight + framesTop + 800);
    r.sitesFrame = QRect(10, framesTop, 4000, framesHeight);
    r.filesFrame = QRect(r.sitesFrame.right() + 1 + 125, framesTop,
                         width - (r.sitesFrame.width() + 290), framesHeight);
    // Relative to their frame, so the frame's origin is not added here.
    r.sitesList = QRect(100, 200, r.sitesFrame.width() - 200, r.sitesFrame.height() - 250);
    r.filesList = QRect(100, 200, r.filesFrame.width() - 200, r.filesFrame.height() - 250);

    r.progressBar = QRect(width - in.progressBar.width() - 200, r.resultsBand.top() + 30,
                          in.progressBar.width(), in.progressBar.height());
    r.verifyLabel = QRect(r.progressBar.left() - in.verifyLabelWidth - 60,
                          r.resultsBand.top() + 35, in.verifyLabelWidth,
                          in.resultsBandHeight);
    // Status panel widths are 70% and 20% of the client width, e.g. 10000 gives 7000 and 2000.
    r.statusPanel1 = int(0.7 * width);
    r.statusPanel2 = int(0.2 * width);
    return r;
}
