#include "Nuvlo_Capture/App/WindowPlacement.h"

#include <algorithm>
#include <sstream>

namespace nuvlo::capture {

namespace {

// `value` moved into [low, high]; `low` wins where the range is empty.
int within(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

QRect WindowPlacement::place(QSize wanted, QSize minimum, const QRect& workArea, const QMargins& frame,
                             const std::optional<QRect>& remembered) {
    if (!workArea.isValid()) return QRect(remembered ? remembered->topLeft() : QPoint(), remembered ? remembered->size() : wanted);
    const QRect room = workArea.marginsRemoved(frame);
    const QSize available(std::max(1, room.width()), std::max(1, room.height()));
    QSize size = remembered && remembered->isValid() ? remembered->size() : wanted;
    size = size.expandedTo(minimum).boundedTo(available);
    const QPoint centred(room.left() + (room.width() - size.width()) / 2, room.top() + (room.height() - size.height()) / 2);
    const QPoint wantedAt = remembered && remembered->isValid() ? remembered->topLeft() : centred;
    const QPoint at(within(wantedAt.x(), room.left(), room.left() + available.width() - size.width()),
                    within(wantedAt.y(), room.top(), room.top() + available.height() - size.height()));
    return QRect(at, size);
}

std::string WindowPlacement::text(const QRect& area) {
    std::ostringstream out;
    out << area.x() << ' ' << area.y() << ' ' << area.width() << ' ' << area.height();
    return out.str();
}

std::optional<QRect> WindowPlacement::fromText(const std::string& text) {
    std::istringstream in(text);
    int x = 0, y = 0, width = 0, height = 0;
    if (!(in >> x >> y >> width >> height) || width <= 0 || height <= 0) return std::nullopt;
    in >> std::ws;
    if (!in.eof()) return std::nullopt;
    return QRect(x, y, width, height);
}

}  // namespace nuvlo::capture
