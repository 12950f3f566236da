#pragma once

// Places its content in the middle of the space offered along one axis or both. Along a
// centred axis the container takes all the space offered and the content keeps its preferred
// length; along the other axis the container hugs the content. No axis at all centres on both.

#include <QWidget>

namespace orvane::ui {

class Center : public QWidget {
    Q_OBJECT

public:
    Center(Qt::Orientations axes, QWidget* content, QWidget* parent = nullptr);

    Qt::Orientations axes() const noexcept { return axes_; }
    QWidget* content() const noexcept { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeContent();

    Qt::Orientations axes_;
    QWidget* content_;
};

}  // namespace orvane::ui
