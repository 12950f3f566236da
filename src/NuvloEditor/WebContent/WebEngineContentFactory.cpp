/*
 * Turns embed and web bookmark blocks into the widgets that show them. Embed views made here all
 * receive the same EmbedWebViews object, while each bookmark card receives the page fetcher.
 */
#include "NuvloEditor/WebContent/WebEngineContentFactory.h"

#include "NuvloEditor/WebContent/EmbedBlockView.h"
#include "NuvloEditor/WebContent/EmbedWebViews.h"
#include "NuvloEditor/WebContent/WebBookmarkBlockView.h"
#include "Platform/Network/WebPageFetcher.h"

namespace nuvlo::editor {

WebEngineContentFactory::WebEngineContentFactory(platform::WebPageFetcher* fetcher, int maxLiveWebViews, QObject* parent,
                                                 QString moduleFolder)
    : QObject(parent), fetcher_(fetcher), webViews_(new EmbedWebViews(maxLiveWebViews, this, std::move(moduleFolder))) {}

WebEngineContentFactory::~WebEngineContentFactory() = default;

QWidget* WebEngineContentFactory::makeEmbedView(const core::NuvloBlock::EmbedBlock& block, QWidget* parent) {
    return new EmbedBlockView(block, webViews_, parent);
}

QWidget* WebEngineContentFactory::makeWebBookmarkView(const core::NuvloBlock::WebBookmarkBlock& block, QWidget* parent) {
    // fetcher_ is a QPointer, so once the fetcher has been destroyed this passes null and the new
    // card stays empty.
    return new WebBookmarkBlockView(block, fetcher_, parent);
}

}  // namespace nuvlo::editor
