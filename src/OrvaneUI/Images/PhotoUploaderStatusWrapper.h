#pragma once

// A ready-made face for the photo uploader: the owner's picture area with the phase drawn at its
// bottom-trailing corner. A small progress ring while a library photo is read (the fraction as
// of the moment the wrapper was built), a thin spinning ring while uploading, and on failure a
// red badge that opens the error's text (plain text) in a small popup below it.

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

#include "OrvaneUI/Images/PhotoUploaderPhase.h"

class QFrame;

namespace orvane::ui {

class CircularProgressView;

class PhotoUploaderErrorBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 20;

    explicit PhotoUploaderErrorBadge(QString errorText, QWidget* parent = nullptr);

    const QString& errorText() const noexcept { return errorText_; }
    // The popup with the error text, shown or hidden; null until first opened.
    QFrame* popup() const noexcept { return popup_; }
    void togglePopup();

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString errorText_;
    QFrame* popup_ = nullptr;
};

class DefaultPhotoUploaderStatusWrapper : public QWidget {
    Q_OBJECT

public:
    // Builds the picture area from the picture of the phase (none while loading, failed or empty).
    using Content = std::function<QWidget*(const std::optional<QImage>& image)>;

    static constexpr int kRingSize = 14;

    DefaultPhotoUploaderStatusWrapper(const PhotoUploaderPhase& phase, const Content& content,
                                      QWidget* parent = nullptr);

    QWidget* content() const noexcept { return content_; }
    // The overlay at the bottom-trailing corner: a ring, the badge, or null.
    CircularProgressView* ring() const noexcept { return ring_; }
    PhotoUploaderErrorBadge* badge() const noexcept { return badge_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeOverlay();

    QWidget* content_ = nullptr;
    CircularProgressView* ring_ = nullptr;
    PhotoUploaderErrorBadge* badge_ = nullptr;
};

}  // namespace orvane::ui
