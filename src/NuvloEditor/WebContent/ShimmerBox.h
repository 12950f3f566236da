#pragma once

// A grey box with a lighter band sweeping across it: what a web view or a cover image shows
// until its content is there. An optional caption sits in its bottom-right corner.

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace nuvlo::editor {

class ShimmerBox : public QWidget {
    Q_OBJECT

public:
    explicit ShimmerBox(QString caption = {}, QWidget* parent = nullptr);
    const QString& caption() const noexcept { return caption_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QVariantAnimation shimmer_;
};

}  // namespace nuvlo::editor
