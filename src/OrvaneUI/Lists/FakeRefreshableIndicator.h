#pragma once

// A stand-in for a list's refresh indicator: the kit's spinning ring with the default padding
// around it, always spinning. It starts nothing and calls nothing.

#include <QWidget>

namespace orvane::ui {

class CircularProgressView;

class FakeRefreshableIndicator : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDefaultPadding = 16;
    static constexpr qreal kSpinnerSize = 20;
    static constexpr qreal kSpinnerLineWidth = 2;

    explicit FakeRefreshableIndicator(QWidget* parent = nullptr);

    CircularProgressView* spinner() const noexcept { return spinner_; }

private:
    CircularProgressView* spinner_;
};

}  // namespace orvane::ui
