#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

// Applies the placement rule (app/WindowPlacement) to a top-level window: every window
// and dialog of the program opens whole on the screen that holds its parent, shrunk to
// that screen's free area when it is larger. Windows call it as they are shown, before
// the window system maps them.
namespace WindowFit {

// The frame the window manager puts around `window`: its own once it has one; before
// that (a window not yet mapped on X11) the frame of another framed window of the
// program, else a caption of the style's title-bar height.
QMargins frameMargins(const QWidget *window);

// Centres `window` over the window of `over` (nullptr: over the screen) or puts its frame
// at `frameAt`, on the screen that holds `over` (else the window's parent, else the
// window), and keeps it inside that screen's free area. A window larger than the area is
// resized to fit it (its minimum size is lowered when it must be).
void place(QWidget *window, const QWidget *over, std::optional<QPoint> frameAt = {});

} // namespace WindowFit
