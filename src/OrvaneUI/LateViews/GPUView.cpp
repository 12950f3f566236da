#include "OrvaneUI/LateViews/GPUView.h"

namespace orvane::ui {

GPUView::GPUView(GPUDrawCallback draw, QWidget* parent) : LateView(parent), draw_(std::move(draw)) {}

// The backend's view is a child of this one and goes with it; the backend only refers to it.
GPUView::~GPUView() = default;

QWidget* GPUView::makeInner() {
    const auto& entry = gpuViewModule().entry<GPUViewEntry>();
    backend_.reset(entry.create(this, draw_));
    return backend_->widget();
}

}  // namespace orvane::ui
