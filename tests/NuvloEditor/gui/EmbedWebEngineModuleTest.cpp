// The web engine module as the program loads it: a working view from the module built here, and
// every way a module can fail to load ending in the typed error and an embed that shows its
// placeholder with a note, never a crash and never a second try.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

#include <chrono>
#include <memory>

#include "NuvloEditor/BlocksRenderer.h"
#include "NuvloEditor/WebContent/EmbedBlockView.h"
#include "NuvloEditor/WebContent/EmbedWebEngineModule.h"
#include "NuvloEditor/WebContent/EmbedWebViews.h"
#include "NuvloEditor/WebContent/ShimmerBox.h"
#include "NuvloEditor/WebContent/WebEngineContentFactory.h"
#include "NuvloEditor/WebContentViewFactory.h"
#include "OrvaneUI/Style/Environment.h"
#include "Platform/Runtime/ModuleLoadError.h"
#include "support/RunTask.h"

namespace nuvlo::editor {
namespace {

using namespace std::chrono_literals;
using Reason = platform::ModuleLoadError::Reason;
using core::NuvloBlock;

// The web engine's own sandbox cannot start as root (CI runs as root); everywhere else it stays on.
const bool kSandboxChosen = [] {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

TEST(EmbedWebEngineModule, theModuleBuiltHereMakesViewsThatLoadTheirMarkup) {
    EmbedWebEngineModule module(QStringLiteral(NUVLO_EMBED_MODULE_DIR));
    std::unique_ptr<EmbedWebEngine> engine = module.makeEngine({});
    ASSERT_NE(engine, nullptr);
    QWidget owner;
    owner.resize(320, 160);
    int loaded = 0;
    QWidget* view = engine->makeView(&owner, QStringLiteral("<p>hello</p>"), [&] { ++loaded; });
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), &owner);
    view->resize(owner.size());
    owner.show();
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return loaded > 0; }, 20s));
    nuvlo::testing::spin(200ms);
    EXPECT_EQ(loaded, 1);
    // A second engine comes from the module already loaded.
    EXPECT_NE(module.makeEngine({}), nullptr);
    delete view;
}

TEST(EmbedWebEngineModule, aModuleThatCannotBeUsedGivesItsReasonAndEmbedsShowTheirPlaceholder) {
    QTemporaryDir scratch;
    const QString notAnObject = scratch.filePath("not-an-object");
    QDir().mkpath(notAnObject);
    {
        QFile file(QDir(notAnObject).filePath(EmbedWebEngineModule::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared object\n");
    }
    struct Case {
        const char* what;
        QString folder;
        Reason reason;
    };
    const Case cases[] = {
        {"no module", scratch.filePath("nothing-here"), Reason::notFound},
        {"not a shared object", notAnObject, Reason::notLoadable},
        {"no entry", QStringLiteral(NUVLO_FIXTURE_MODULES_DIR "/no-entry"), Reason::noEntry},
        {"another interface version", QStringLiteral(NUVLO_FIXTURE_MODULES_DIR "/other-version"), Reason::wrongVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmbedWebEngineModule module(c.folder);
        for (int attempt = 0; attempt < 2; ++attempt) {  // the second throws the first failure again
            try {
                module.makeEngine({});
                ADD_FAILURE() << "the module was taken";
            } catch (const platform::ModuleLoadError& error) {
                EXPECT_EQ(error.reason(), c.reason) << error.what();
                EXPECT_EQ(error.path(), QDir(c.folder).filePath(EmbedWebEngineModule::fileName()));
            }
        }

        // An embed in a post: the placeholder stays, still, with its note; no view is made.
        WebEngineContentFactory factory(nullptr, 2, nullptr, c.folder);
        QWidget window;
        orvane::ui::setEnvironment<WebContentViewFactoryKey>(&window, &factory);
        auto* renderer = new BlocksRenderer(
            {NuvloBlock::EmbedBlock{.id = "E", .userDefinedValue = {.src = "<p>code</p>", .height = 120}}}, 16, &window);
        renderer->setGeometry(0, 0, 400, renderer->heightForWidth(400));
        window.resize(400, 200);
        window.show();
        auto* block = window.findChild<EmbedBlockView*>();
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return block->isUnavailable(); }, 5s));
        ASSERT_TRUE(factory.webViews().loadError().has_value());
        EXPECT_EQ(factory.webViews().loadError()->reason(), c.reason);
        EXPECT_EQ(block->webView(), nullptr);
        EXPECT_EQ(factory.webViews().liveCount(), 0);
        auto* placeholder = qobject_cast<ShimmerBox*>(block->placeholder());
        ASSERT_NE(placeholder, nullptr);
        EXPECT_TRUE(placeholder->isVisible());
        EXPECT_FALSE(placeholder->isSweeping());
        EXPECT_EQ(placeholder->caption(), QStringLiteral("Embed unavailable"));
        if (c.reason == Reason::notFound) {
            QDir().mkpath(NUVLO_SCREENSHOT_DIR);
            window.grab().save(QStringLiteral(NUVLO_SCREENSHOT_DIR "/embed-unavailable.png"));
        }
        // Painted again, the block does not try anew.
        block->update();
        nuvlo::testing::spin(100ms);
        EXPECT_EQ(block->webView(), nullptr);
    }
}

}  // namespace
}  // namespace nuvlo::editor
