#pragma once

// The frame of a view whose toolkit is loaded late: empty until it is first shown, then the
// module's view fills it. When the module cannot be loaded the frame says so in plain text and
// keeps the error for its owner.

#include <QWidget>

#include <optional>

#include "OrvaneUI/LateViews/LateViewModule.h"

class QLabel;

namespace orvane::ui {

class LateView : public QWidget {
    Q_OBJECT

public:
    explicit LateView(QWidget* parent = nullptr);

    const std::optional<nuvlo::platform::ModuleLoadError>& loadError() const noexcept { return loadError_; }
    // The module's view once made; null before the first show and after a failed load.
    QWidget* inner() const noexcept { return inner_; }

signals:
    // The module's view was made (or could not be).
    void ready();

protected:
    // Makes the module's view, a child of this; throws nuvlo::platform::ModuleLoadError.
    virtual QWidget* makeInner() = 0;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* inner_ = nullptr;
    QLabel* failure_ = nullptr;
    std::optional<nuvlo::platform::ModuleLoadError> loadError_;
    bool tried_ = false;
};

}  // namespace orvane::ui
