#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn in code so no image files need shipping: the six
// tool-bar images and the splash picture (which the About window shows too).
class Artwork
{
public:
    // Tool-bar images 1 to 6: 1 Setup, 2 Download, 3 Search, 4 Website (also the picture
    // of Usenet index results), 5 Stop, 6 Email Link. Any other index gives a null icon.
    static QIcon toolbarImage(int index);
    static constexpr int kToolbarImages = 6;

    // The program's icon (title bars, the product-updates window, the desktop entry):
    // the splash picture's night-blue sky and waves with a white arrow down, drawn at
    // each of the usual icon sizes so none is scaled from another.
    static QIcon programIcon();

    // The splash picture, `width` device-independent pixels wide and its height in
    // proportion, drawn at `devicePixelRatio` device pixels per such pixel: a window on a
    // scaled screen (QT_SCALE_FACTOR=2, a high-density display) shows every device pixel
    // drawn rather than a smaller drawing blown up, and a smaller copy is drawn small
    // rather than shrunk from the large one.
    static QPixmap splashPicture(qreal devicePixelRatio = 1.0, int width = kSplashSize.width());
    static constexpr QSize kSplashSize{400, 250};

    // The device-independent size of splashPicture(…, width).
    static QSize splashSize(int width);
};
