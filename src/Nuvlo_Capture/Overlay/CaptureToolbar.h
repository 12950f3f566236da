#pragma once

#include <QWidget>

namespace orvane::ui {
class PrimitiveButtonWrapper;
}

namespace nuvlo::capture {

// The capsule under the selection with its three results: close, copy to the clipboard and send
// to the AI, drawn with the kit's text and filled button styles. Dark, whatever the desktop's
// colours; the send button takes the palette's accent. The widget is exactly the capsule.
class CaptureToolbar final : public QWidget {
    Q_OBJECT
public:
    explicit CaptureToolbar(QWidget* parent);

    orvane::ui::PrimitiveButtonWrapper& closeButton() const { return *close_; }
    orvane::ui::PrimitiveButtonWrapper& copyButton() const { return *copy_; }
    orvane::ui::PrimitiveButtonWrapper& sendButton() const { return *send_; }
    // The capsule's fill: the dark scheme's window background at 75 %.
    static QColor capsuleColor();

signals:
    void closeClicked();
    void copyClicked();
    void sendClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    orvane::ui::PrimitiveButtonWrapper* close_;
    orvane::ui::PrimitiveButtonWrapper* copy_;
    orvane::ui::PrimitiveButtonWrapper* send_;
};

}  // namespace nuvlo::capture
