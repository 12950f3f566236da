#include "NuvloEditor/BlockEditor/NuvloTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace nuvlo::editor {

NuvloTextViewCoordinator::NuvloTextViewCoordinator(NuvloEditorStore& store, std::shared_ptr<NuvloTextViewConfig> config,
                                                   HeightBinding height, FocusBinding isFocus, QWidget* parentWidget)
    : store_(store), config_(std::move(config)), height_(std::move(height)), isFocus_(std::move(isFocus)) {
    textView_ = new TTextView(parentWidget);
    textView_->setDocument(store_.document());
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setAutoFillBackground(false);
    textView_->setFrameShape(QFrame::NoFrame);
    store_.setDelegate(this);
    textView_->resize(textView_->width(), qRound(config_->minHeight));
    textView_->didFocused = [this] { focusGained(); };
    textView_->onImagesInserted = [this](const QList<QImage>& images, QTextCursor& at) { store_.insertImages(images, at); };
    connect(textView_, &TTextView::editingEnded, this, &NuvloTextViewCoordinator::editingEnded);
    connect(store_.document(), &QTextDocument::contentsChanged, this, &NuvloTextViewCoordinator::scheduleUpdateHeight);
    connect(textView_, &TTextView::widthChanged, this, &NuvloTextViewCoordinator::scheduleUpdateHeight);
    // The first height is the least one, written once the view exists.
    QTimer::singleShot(0, this, [this] {
        if (height_) height_(config_->minHeight);
    });
}

NuvloTextViewCoordinator::~NuvloTextViewCoordinator() {
    if (store_.delegate() == this) store_.setDelegate(nullptr);
}

qreal NuvloTextViewCoordinator::measuredHeight(qreal contentBottom, qreal insetHeight, qreal minHeight) {
    const qreal height = 2 * insetHeight + contentBottom;
    return height <= minHeight ? minHeight : height;
}

void NuvloTextViewCoordinator::updateHeight() {
    heightUpdatePending_ = false;
    if (!textView_) return;
    qreal contentBottom = 0;
    const QTextDocument* document = textView_->document();
    // Only the last paragraph is laid out and visited.
    if (const QTextBlock last = document->lastBlock(); last.isValid())
        contentBottom = document->documentLayout()->blockBoundingRect(last).bottom();
    if (height_) height_(measuredHeight(contentBottom, textView_->textContainerInset().height(), config_->minHeight));
}

void NuvloTextViewCoordinator::scheduleUpdateHeight() {
    if (heightUpdatePending_) return;
    heightUpdatePending_ = true;
    QTimer::singleShot(0, this, &NuvloTextViewCoordinator::updateHeight);
}

void NuvloTextViewCoordinator::editorStoreDidChangeContent() { scheduleUpdateHeight(); }

void NuvloTextViewCoordinator::focusGained() {
    if (isFocus_) isFocus_(true);
    focusState_ = true;
}

void NuvloTextViewCoordinator::editingEnded() {
    if (isFocus_) isFocus_(false);
    focusState_ = false;
}

}  // namespace nuvlo::editor
