#pragma once

#include <QWidget>

class QAbstractButton;

namespace nuvlo::capture {

// The capsule under the selection with its three results: close, copy to the clipboard and send
// to the AI. Dark, whatever the desktop's colours.
class CaptureToolbar final : public QWidget {
    Q_OBJECT
public:
    explicit CaptureToolbar(QWidget* parent);

    QAbstractButton& closeButton() const { return *close_; }
    QAbstractButton& copyButton() const { return *copy_; }
    QAbstractButton& sendButton() const { return *send_; }

signals:
    void closeClicked();
    void copyClicked();
    void sendClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* close_;
    QAbstractButton* copy_;
    QAbstractButton* send_;
};

}  // namespace nuvlo::capture
