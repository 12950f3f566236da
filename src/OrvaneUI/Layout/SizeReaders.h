#pragma once

// Containers that measure space and hand the measurement on.
//
// SingleAxisGeometryReader: fills the length offered along one axis and reports that length
// (10 before the first layout, then each new length) to `onLength`, which adapts the content.
// ViewSizeReader: reports the size its content actually takes (zero before the first layout).
// SquareContainer: a square whose side is the larger of its content's preferred width and
// height, the content centred in it.

#include <QSize>
#include <QWidget>

#include <functional>

namespace orvane::ui {

class SingleAxisGeometryReader : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kInitialLength = 10;

    // `onLength` runs once at once with 10, then on every change of the measured length.
    SingleAxisGeometryReader(Qt::Orientation axis, Qt::Alignment alignment, QWidget* content,
                             std::function<void(qreal)> onLength, QWidget* parent = nullptr);

    qreal measuredLength() const noexcept { return length_; }
    QWidget* content() const noexcept { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeContent();

    Qt::Orientation axis_;
    Qt::Alignment alignment_;
    QWidget* content_;
    std::function<void(qreal)> onLength_;
    qreal length_ = kInitialLength;
};

class ViewSizeReader : public QWidget {
    Q_OBJECT

public:
    // `onSize` runs with each new size of the content once it has been laid out.
    ViewSizeReader(QWidget* content, std::function<void(QSize)> onSize, QWidget* parent = nullptr);

    QSize measuredSize() const noexcept { return size_; }
    QWidget* content() const noexcept { return content_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content_;
    std::function<void(QSize)> onSize_;
    QSize size_{0, 0};
};

class SquareContainer : public QWidget {
    Q_OBJECT

public:
    explicit SquareContainer(QWidget* content, QWidget* parent = nullptr);

    int sideLength() const noexcept { return side_; }
    QWidget* content() const noexcept { return content_; }

    QSize sizeHint() const override { return {side_, side_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void measure();

    QWidget* content_;
    int side_ = 0;
};

}  // namespace orvane::ui
