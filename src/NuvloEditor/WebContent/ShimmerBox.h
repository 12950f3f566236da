#pragma once

// A grey box with a lighter band sweeping across it: what a web view or a cover image shows
// until its content is there. An optional caption sits in its bottom-right corner. When the
// content will not come, the box stands still with a note in place of the caption.

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace nuvlo::editor {

class ShimmerBox : public QWidget {
    Q_OBJECT

public:
    explicit ShimmerBox(QString caption = {}, QWidget* parent = nullptr);
    const QString& caption() const noexcept { return caption_; }
    bool isSweeping() const noexcept { return sweeping_; }
    // Stops the sweep for good and shows `note` as the caption.
    void showNote(QString note);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    bool sweeping_ = true;
    QVariantAnimation shimmer_;
};

}  // namespace nuvlo::editor
