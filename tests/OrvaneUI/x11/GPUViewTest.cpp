// The GPU view on a display with GL: Qt's OpenGL widgets come from the kit's module when the view
// is first shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QVBoxLayout>

#include "OrvaneUI/LateViews/GPUView.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using nuvlo::testing::waitUntil;

class GPUViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLateViewModuleFolder(QStringLiteral(NUVLO_LATE_VIEW_MODULE_DIR));
        window = std::make_unique<QWidget>();
        window->resize(200, 120);
        new QVBoxLayout(window.get());
    }

    QColor centreOf(GPUView* view) {
        window->layout()->addWidget(view);
        window->show();
        EXPECT_TRUE(waitUntil([&] { return view->backend() && view->backend()->framesDrawn() > 0; }));
        const QImage frame = view->inner()->grab().toImage();
        return frame.pixelColor(frame.rect().center());
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(GPUViewTest, DrawsTheOwnersFramesOrOpaqueGreen) {
    auto* plain = new GPUView;
    EXPECT_EQ(centreOf(plain), QColor(0, 255, 0));
    ASSERT_TRUE(plain->backend()->hasContext());
    const QString folder = QStringLiteral(NUVLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    window->grab().save(folder + "/gpu-view.png");
    delete plain;

    QSize drawnSize;
    auto* owners = new GPUView([&](QOpenGLContext& context, QSize pixels) {
        drawnSize = pixels;
        context.functions()->glClearColor(1, 0, 0, 1);
        context.functions()->glClear(GL_COLOR_BUFFER_BIT);
    });
    EXPECT_EQ(centreOf(owners), QColor(255, 0, 0));
    EXPECT_EQ(drawnSize, owners->inner()->size() * owners->inner()->devicePixelRatioF());
}

}  // namespace
}  // namespace orvane::ui
