// An embed on a real X display in a program like ours: the application object made without
// shared GL contexts and without Qt WebEngine linked, the web engine module loaded only when the
// embed is shown. The embed's code must still be drawn. Its own executable: the x11 suite links
// Qt WebEngine, which sets up the shared contexts at the start and would hide what this checks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QScreen>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <memory>

#include "NuvloEditor/BlocksRenderer.h"
#include "NuvloEditor/WebContent/EmbedBlockView.h"
#include "NuvloEditor/WebContent/EmbedWebViews.h"
#include "NuvloEditor/WebContent/WebEngineContentFactory.h"
#include "NuvloEditor/WebContentViewFactory.h"
#include "OrvaneUI/Style/Environment.h"
#include "support/RunTask.h"

namespace nuvlo::editor {
namespace {

using namespace std::chrono_literals;
using core::NuvloBlock;

// The web engine's own sandbox cannot start as root (CI runs as root); everywhere else it stays on.
const bool kSandboxChosen = [] {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

bool webEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("libQt6WebEngineCore");
}

TEST(LateWebEngine, anEmbedShownLongAfterTheStartIsDrawn) {
    ASSERT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    ASSERT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    ASSERT_FALSE(webEngineMapped());

    // The program has been running a while, windows shown, when a post with an embed opens.
    QWidget earlier;
    earlier.resize(200, 100);
    earlier.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&earlier));
    nuvlo::testing::spin(200ms);
    EXPECT_FALSE(webEngineMapped());

    WebEngineContentFactory factory(nullptr, 2, nullptr, QStringLiteral(NUVLO_EMBED_MODULE_DIR));
    const std::string code = "<div style=\"width:280px;height:120px;background:#2f6fdf;color:white;"
                             "font:bold 22px sans-serif;display:flex;align-items:center;justify-content:center\">"
                             "Loaded late</div>";
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    window->setPalette(QPalette(QColor(246, 246, 246)));
    orvane::ui::setEnvironment<WebContentViewFactoryKey>(window.get(), &factory);
    auto* renderer = new BlocksRenderer({NuvloBlock::EmbedBlock{.id = "E", .userDefinedValue = {.src = code, .height = 160}}},
                                        16, window.get());
    renderer->setGeometry(0, 0, 480, renderer->heightForWidth(480));
    window->resize(480, 200);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* block = window->findChild<EmbedBlockView*>();
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return !block->isLoading(); }, 30s))
        << (factory.webViews().loadError() ? factory.webViews().loadError()->what() : "no view");
    EXPECT_TRUE(webEngineMapped());
    EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

    nuvlo::testing::spin(500ms);
    QApplication::processEvents();
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    const QImage picture =
        window->screen()->grabWindow(0, origin.x(), origin.y(), window->width(), window->height()).toImage();
    QDir().mkpath(NUVLO_SCREENSHOT_DIR);
    picture.save(QStringLiteral(NUVLO_SCREENSHOT_DIR "/embed-loaded-late.png"));
    int blue = 0;
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.blue() > 200 && pixel.red() < 80) ++blue;
        }
    }
    EXPECT_GT(blue, 1000) << "the embed's blue box is not on screen";
    window.reset();
}

}  // namespace
}  // namespace nuvlo::editor
