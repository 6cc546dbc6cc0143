#pragma once

#include <QRect>
#include <QSize>

// The main window's layout rules, in twips (15 twips per pixel at 96 dpi). Pure
// arithmetic: the window feeds in its sizes and applies what comes out.
class MainLayout
{
public:
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kMinWidth = 8115;
    static constexpr int kMinHeight = 6900;
    static constexpr int kEdge = 100; // keep-on-screen margin

    // Stored metrics come from a file a user may have edited or damaged. Positions and
    // sizes are brought into this range when read (8192 pixels: beyond any one screen of
    // today, small enough that a position plus a size never leaves int, and that the
    // window's first paint can still get its backing store).
    static constexpr double kMaxStoredTwips = 8192.0 * kTwipsPerPixel;
    static double clampStoredPosition(double twips);
    static double clampStoredSize(double twips);

    static int toPixels(double twips) { return int(twips / kTwipsPerPixel + 0.5); }
    static int toTwips(int pixels) { return pixels * kTwipsPerPixel; }

    enum class WindowState { Normal, Minimised, Maximised };

    // Window placement on every resize or move: a minimised window is left alone; a
    // normal one is pulled back on screen; normal or maximised it is kept at least at
    // the minimum size. `screen` is the screen size, all in twips.
    static QRect placeWindow(const QRect &window, const QSize &screen, WindowState state);

    struct Input
    {
        QSize window;        // client size
        int searchBandHeight = 0;  // lblSearch
        int searchFrameHeight = 0; // frameTop
        int resultsBandHeight = 0; // lblSearch2
        int statusBarHeight = 0;
        QSize progressBar;
        int verifyLabelWidth = 0;  // lblV
    };

    struct Result
    {
        QRect searchBand, searchFrame, resultsBand, resultList;
        QRect sitesFrame, filesFrame, sitesList, filesList; // lists relative to their frame
        QRect progressBar, verifyLabel;
        int statusPanel1 = 0, statusPanel2 = 0;
    };

    static Result arrange(const Input &in);
};
