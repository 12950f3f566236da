#pragma once

#include <QWidget>

namespace nuvlo::capture {

// The brief "Added to clipboard" card shown after a copy; it never takes the keyboard.
class CopyDoneCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kText = "Added to clipboard";

    CopyDoneCard();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nuvlo::capture
