#pragma once

// A picture the user can drag out of the program as the file it came from: the drag carries the
// file's URL (and offers only copying), so a file manager, the desktop or another program
// receives the file itself. Without a local file or without a picture there is nothing to drag.

#include <QImage>
#include <QPoint>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QDrag;
class QMimeData;

namespace orvane::ui {

class DraggableImageView : public QWidget {
    Q_OBJECT

public:
    // Runs a drag and returns what the receiver did; the default is QDrag::exec.
    using DragRunner = std::function<Qt::DropAction(QDrag* drag)>;

    DraggableImageView(QImage image, QUrl sourceURL, QWidget* parent = nullptr);

    void setImage(QImage image);
    void setSourceURL(QUrl url);
    const QImage& image() const noexcept { return image_; }
    const QUrl& sourceURL() const noexcept { return sourceURL_; }
    void setDragRunner(DragRunner runner) { runner_ = std::move(runner); }

    // What a drag carries now; null when there is nothing to drag.
    QMimeData* makeDragData() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect imageRect() const;
    void startDrag();

    QImage image_;
    QUrl sourceURL_;
    DragRunner runner_;
    std::optional<QPoint> pressedAt_;
};

}  // namespace orvane::ui
