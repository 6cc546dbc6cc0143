#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Where a top-level window opens and how large it may be: one rule for the main window,
// every dialog and every box. Pure arithmetic in device-independent pixels and desktop
// coordinates; the window feeds in what it knows and applies what comes out.
namespace WindowPlacement {

struct Request
{
    QSize inside;   // the window's inside (client area) as it would like to be
    QMargins frame; // what the window manager puts around the inside (caption, borders)
    QRect area;     // the free area of the screen that holds the window's parent
    QRect over;     // the frame to centre on (the parent's); empty: the area itself
    // Where the frame's top left corner is asked to be, instead of centring.
    std::optional<QPoint> frameAt;
};

// The inside rectangle to give the window: no larger than the area leaves room for
// (the frame included), centred over `over` or with its frame at `frameAt`, then moved
// as little as needed so that the whole frame lies inside the area. A window larger than
// the area shrinks to it, so its caption, close box and bottom edge stay on the screen.
// An empty area changes nothing but the centring.
QRect place(const Request &request);

} // namespace WindowPlacement
