#pragma once

// Embeds and link previews show outside web content; the views that do it are made by a
// factory set on the renderer or an ancestor widget (the environment key below). Without one,
// the blocks show what they point to as plain text.

#include "NuvloCore/Document/NuvloBlock.h"

class QWidget;

namespace nuvlo::editor {

class WebContentViewFactory {
public:
    virtual ~WebContentViewFactory() = default;
    virtual QWidget* makeEmbedView(const core::NuvloBlock::EmbedBlock& block, QWidget* parent) = 0;
    virtual QWidget* makeWebBookmarkView(const core::NuvloBlock::WebBookmarkBlock& block, QWidget* parent) = 0;
};

struct WebContentViewFactoryKey {
    using Value = WebContentViewFactory*;
    static constexpr const char* name = "webContentViewFactory";
    static Value defaultValue() { return nullptr; }
};

// The stand-ins: the embed's code or the bookmark's address, as one line of plain text.
QWidget* makeEmbedPlaceholder(const core::NuvloBlock::EmbedBlock& block, QWidget* parent);
QWidget* makeWebBookmarkPlaceholder(const core::NuvloBlock::WebBookmarkBlock& block, QWidget* parent);

}  // namespace nuvlo::editor
