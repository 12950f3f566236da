#pragma once

// The editor's text view over a store's document and the coordinator that serves it: it
// reports the height of the laid-out text and whether the view has focus to its owner, always
// on the next turn of the event loop after the change that caused it, never inside it.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "NuvloEditor/BlockEditor/NuvloEditorStore.h"
#include "NuvloEditor/BlockEditor/TTextView.h"

namespace nuvlo::editor {

struct NuvloTextViewConfig {
    bool editable = true;
    // The least height of the text view.
    qreal minHeight = TTextView::kDefaultMinHeight;
};

class NuvloTextViewCoordinator : public QObject, public NuvloEditorStoreDelegate {
    Q_OBJECT

public:
    // Where the measured height goes (none: nobody wants it) and where focus changes go.
    using HeightBinding = std::function<void(qreal)>;
    using FocusBinding = std::function<void(bool)>;

    NuvloTextViewCoordinator(NuvloEditorStore& store, std::shared_ptr<NuvloTextViewConfig> config, HeightBinding height,
                             FocusBinding isFocus, QWidget* parentWidget = nullptr);
    ~NuvloTextViewCoordinator() override;

    TTextView* textView() const { return textView_; }
    const NuvloTextViewConfig& config() const { return *config_; }
    bool focusState() const noexcept { return focusState_; }

    // The height for text whose last paragraph ends at `contentBottom`: that plus the inset
    // above and below, never less than `minHeight`.
    static qreal measuredHeight(qreal contentBottom, qreal insetHeight, qreal minHeight);
    // Measures now and writes the height.
    void updateHeight();
    // Measures on the next turn of the event loop.
    void scheduleUpdateHeight();

    void editorStoreDidChangeContent() override;

private:
    void focusGained();
    void editingEnded();

    NuvloEditorStore& store_;
    std::shared_ptr<NuvloTextViewConfig> config_;
    HeightBinding height_;
    FocusBinding isFocus_;
    QPointer<TTextView> textView_;
    bool focusState_ = false;
    bool heightUpdatePending_ = false;
};

}  // namespace nuvlo::editor
