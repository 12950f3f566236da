#pragma once

// A view drawn with the GPU: each frame the owner's callback draws with the view's GL context
// (without one, each frame is cleared to opaque green). Qt's OpenGL widgets are loaded when the
// first GPU view is shown; without GL the view stays empty.

#include "OrvaneUI/LateViews/LateView.h"
#include "OrvaneUI/LateViews/LateViewContract.h"

#include <memory>

namespace orvane::ui {

class GPUView : public LateView {
    Q_OBJECT

public:
    explicit GPUView(GPUDrawCallback draw = {}, QWidget* parent = nullptr);
    ~GPUView() override;

    GPUViewBackend* backend() const noexcept { return backend_.get(); }

protected:
    QWidget* makeInner() override;

private:
    GPUDrawCallback draw_;
    std::unique_ptr<GPUViewBackend> backend_;
};

}  // namespace orvane::ui
