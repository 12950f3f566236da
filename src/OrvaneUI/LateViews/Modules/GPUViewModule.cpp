// kit-gpuview: the module that holds the kit's use of Qt's OpenGL widgets, loaded when the first
// GPU view is shown (LateViewContract.h says why).
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include "OrvaneUI/LateViews/LateViewContract.h"

namespace orvane::ui {
namespace {

// Without a callback of the owner's each frame is cleared to opaque green.
void clearToGreen(QOpenGLContext& context, QSize) {
    QOpenGLFunctions* gl = context.functions();
    gl->glClearColor(0, 1, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
}

class DrawingWidget final : public QOpenGLWidget {
public:
    DrawingWidget(QWidget* parent, GPUDrawCallback draw) : QOpenGLWidget(parent), draw_(std::move(draw)) {
        // Drawn when asked (update()), never on a timer of its own.
        setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
    }

    int frames = 0;

protected:
    void paintGL() override {
        QOpenGLContext* current = context();
        if (!current || !current->isValid()) return;
        const QSize pixels = size() * devicePixelRatioF();
        if (draw_) {
            draw_(*current, pixels);
        } else {
            clearToGreen(*current, pixels);
        }
        ++frames;
    }

private:
    GPUDrawCallback draw_;
};

// Whether this display gives GL contexts at all: a GL widget on one that does not (a headless
// platform, a display without GL) would bring the window down instead of drawing nothing.
bool glAvailable() {
    QOpenGLContext probe;
    return probe.create() && probe.isValid();
}

class Backend final : public GPUViewBackend {
public:
    Backend(QWidget* parent, GPUDrawCallback draw) {
        if (glAvailable()) {
            drawing_ = new DrawingWidget(parent, std::move(draw));
            widget_ = drawing_;
        } else {
            widget_ = new QWidget(parent);  // shown, and empty
        }
    }
    QWidget* widget() override { return widget_; }
    bool hasContext() const override { return drawing_ && drawing_->context() && drawing_->context()->isValid(); }
    int framesDrawn() const override { return drawing_ ? drawing_->frames : 0; }

private:
    QWidget* widget_;                   // owned by its parent
    DrawingWidget* drawing_ = nullptr;  // the same, when there is GL
};

GPUViewBackend* create(QWidget* parent, GPUDrawCallback draw) { return new Backend(parent, std::move(draw)); }

const GPUViewEntry kEntry{kLateViewInterfaceVersion, &create};

}  // namespace
}  // namespace orvane::ui

extern "C" Q_DECL_EXPORT const orvane::ui::GPUViewEntry* orvaneLateGPUViewEntry() { return &orvane::ui::kEntry; }
