#include "ui/WindowFit.h"

#include "app/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace WindowFit {

namespace {

QMargins ownFrame(const QWidget *window)
{
    const QRect inside = window->geometry();
    const QRect frame = window->frameGeometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(),
            frame.right() - inside.right(), frame.bottom() - inside.bottom()};
}

bool framed(const QMargins &m)
{
    return m.top() > 0 || m.left() > 0;
}

// The frame `window` has or will have.
QRect frameOf(const QWidget *window)
{
    if (window->isVisible())
        return window->frameGeometry();
    // Not shown: a window is placed by its frame's corner before it has a frame, and the
    // frame it will get grows from there.
    return QRect(window->pos(), window->size().grownBy(frameMargins(window)));
}

} // namespace

QMargins frameMargins(const QWidget *window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    // A window's own frame is known once the platform has one for it (at once offscreen,
    // after the window manager framed it on X11).
    if (window->testAttribute(Qt::WA_WState_Created)) {
        if (const QMargins own = ownFrame(window); framed(own))
            return own;
    }
    // The window manager frames the program's windows alike.
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || other->windowType() == Qt::Popup
            || other->windowType() == Qt::ToolTip)
            continue;
        if (const QMargins theirs = ownFrame(other); framed(theirs))
            return theirs;
    }
    return {0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0};
}

void place(QWidget *window, const QWidget *over, std::optional<QPoint> frameAt)
{
    const QWidget *anchor = over ? over->window() : nullptr;
    const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QWidget *holder = anchor ? anchor : parent ? parent : window;
    const QScreen *screen = holder->screen();

    WindowPlacement::Request request;
    request.inside = window->size();
    request.frame = frameMargins(window);
    request.area = screen ? screen->availableGeometry() : QRect();
    request.over = anchor ? frameOf(anchor) : QRect();
    request.frameAt = frameAt;
    const QRect inside = WindowPlacement::place(request);

    if (inside.size() != window->size())
        window->setMinimumSize(window->minimumSize().boundedTo(inside.size()));
    // The inside, not the frame: on X11 a frame position given before the window manager
    // framed the window would be taken as the inside's.
    window->setGeometry(inside);
}

} // namespace WindowFit
