#pragma once

// The web content views of post rendering: embeds on Qt WebEngine of the web engine module
// (through the shared set of live web views) and web bookmarks through a page fetcher. The composition root makes one and
// sets it on its windows under WebContentViewFactoryKey.

#include <QObject>
#include <QPointer>

#include "NuvloEditor/WebContent/EmbedWebEngineModule.h"
#include "NuvloEditor/WebContentViewFactory.h"

namespace nuvlo::platform {
class WebPageFetcher;
}

namespace nuvlo::editor {

class EmbedWebViews;

class WebEngineContentFactory final : public QObject, public WebContentViewFactory {
    Q_OBJECT

public:
    // `fetcher` may be null: bookmarks then stay empty cards. `moduleFolder`: where the web engine
    // module is (by default beside the program).
    WebEngineContentFactory(platform::WebPageFetcher* fetcher, int maxLiveWebViews, QObject* parent = nullptr,
                            QString moduleFolder = EmbedWebEngineModule::defaultFolder());
    ~WebEngineContentFactory() override;

    QWidget* makeEmbedView(const core::NuvloBlock::EmbedBlock& block, QWidget* parent) override;
    QWidget* makeWebBookmarkView(const core::NuvloBlock::WebBookmarkBlock& block, QWidget* parent) override;

    EmbedWebViews& webViews() noexcept { return *webViews_; }

private:
    QPointer<platform::WebPageFetcher> fetcher_;
    EmbedWebViews* webViews_;
};

}  // namespace nuvlo::editor
