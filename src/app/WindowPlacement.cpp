#include "app/WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement {

QRect place(const Request &request)
{
    const QMargins &m = request.frame;
    QSize frame = request.inside.grownBy(m);
    if (!request.area.isEmpty())
        frame = frame.boundedTo(request.area.size())
                    .expandedTo(QSize(m.left() + m.right(), m.top() + m.bottom()));

    QPoint at;
    if (request.frameAt) {
        at = *request.frameAt;
    } else {
        const QRect over = request.over.isEmpty() ? request.area : request.over;
        // Rounded as QStyle::alignedRect rounds: an odd difference leaves the extra pixel
        // below and to the right.
        at = QPoint(over.x() + (over.width() - frame.width()) / 2,
                    over.y() + (over.height() - frame.height()) / 2);
    }
    if (!request.area.isEmpty()) {
        const QRect &area = request.area;
        // Not std::clamp: a frame wider than the area (its borders alone) keeps its top left
        // corner inside.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
    }
    return QRect(at, frame).marginsRemoved(m);
}

} // namespace WindowPlacement
