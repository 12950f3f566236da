#include "NuvloEditor/BlockEditor/NuvloEditor.h"

#include <QApplication>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>

#include "OrvaneUI/Overlays/ToastPresenter.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

// The hint drawn over the empty text; it lets every press through to the text view.
class NuvloEditor::PlaceholderOverlay : public QWidget {
public:
    explicit PlaceholderOverlay(NuvloEditor* editor) : QWidget(editor), editor_(editor) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!editor_->showsPlaceholder()) return;
        QPainter painter(this);
        QFont font = QApplication::font();
        font.setPixelSize(kPlaceholderPixelSize);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(orvane::ui::secondaryLabelColor());
        // On the view's leading side, where the empty editor's caret is: a painter takes the
        // application's direction, not the window's.
        painter.setLayoutDirection(layoutDirection());
        const QRect area = rect().adjusted(kPlaceholderOffset.x(), kPlaceholderOffset.y(), -kPlaceholderOffset.x(), 0);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, editor_->config_->placeholder);
    }

private:
    NuvloEditor* editor_;
};

NuvloEditor::NuvloEditor(NuvloEditorStore& store, std::shared_ptr<Config> config, QWidget* parent)
    : QWidget(parent), store_(store), config_(std::move(config)), textViewConfig_(std::make_shared<NuvloTextViewConfig>()),
      shownHeight_(config_->minHeight) {
    textViewConfig_->minHeight = config_->minHeight;
    coordinator_ = std::make_unique<NuvloTextViewCoordinator>(
        store_, textViewConfig_,
        [this](qreal height) {
            if (config_->fitContent) setTextViewHeight(height);
        },
        [this](bool focused) { isFocused_ = focused; }, this);
    textView()->setAccessibleName(tr("Editor"));
    connect(textView(), &TTextView::noticeRaised, this, &NuvloEditor::showNotice);
    placeholder_ = new PlaceholderOverlay(this);
    // Repainted only when the hint comes or goes: the overlay covers the whole text view.
    connect(store_.document(), &QTextDocument::contentsChanged, placeholder_, [this] {
        if (showsPlaceholder() != placeholderShown_) {
            placeholderShown_ = showsPlaceholder();
            placeholder_->update();
        }
    });
    applyConfig();
}

NuvloEditor::~NuvloEditor() {
    // The toast lives on the window, which may outlast the editor its bindings read.
    delete noticeToast_.data();
}

NuvloEditor& NuvloEditor::placeholder(const QString& text) {
    config_->placeholder = text;
    applyConfig();
    return *this;
}

NuvloEditor& NuvloEditor::minHeight(qreal height) {
    config_->minHeight = height;
    applyConfig();
    return *this;
}

NuvloEditor& NuvloEditor::fillsHeight(bool fills) {
    config_->fitContent = !fills;
    applyConfig();
    return *this;
}

bool NuvloEditor::showsPlaceholder() const {
    return !config_->placeholder.isEmpty() && store_.document()->characterCount() <= 1;
}

void NuvloEditor::applyConfig() {
    textViewConfig_->minHeight = config_->minHeight;
    textView()->setVerticalScrollBarPolicy(config_->fitContent ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (config_->fitContent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        shownHeight_.jumpTo(targetHeight());
        setFixedHeight(qRound(targetHeight()));
        // The height last reported may be stale after a time of taking the offered height.
        coordinator_->scheduleUpdateHeight();
    } else {
        heightTimer_ = {};
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    placeholderShown_ = showsPlaceholder();
    placeholder_->setVisible(!config_->placeholder.isEmpty());
    placeholder_->update();
    placeTextView();
    updateGeometry();
}

qreal NuvloEditor::targetHeight() const {
    return std::max(textViewHeight_.value_or(config_->minHeight), config_->minHeight);
}

void NuvloEditor::setTextViewHeight(qreal height) {
    const bool changed = textViewHeight_ != height;
    textViewHeight_ = height;
    if (!changed) return;
    placeTextView();
    auto& clock = orvane::ui::animationClock(this);
    shownHeight_.animateTo(targetHeight(), clock.now(), kHeightAnimation, orvane::ui::TimingCurve::easeInOut);
    if (!heightTimer_) heightTimer_ = clock.scheduleRepeating(orvane::ui::FrameTicker::kFrameInterval, [this] { stepHeight(); });
    stepHeight();
}

void NuvloEditor::stepHeight() {
    const auto now = orvane::ui::animationClock(this).now();
    setFixedHeight(qRound(shownHeight_.valueAt(now)));
    if (!shownHeight_.isMovingAt(now)) heightTimer_ = {};
}

void NuvloEditor::showNotice(const QString& message) {
    notice_ = message;
    noticeShown_ = true;
    if (!noticeToast_) {
        orvane::ui::ToastOptions options;
        options.duration = 4;
        options.toast = [this] { return orvane::ui::Toast{orvane::ui::Toast::Kind::error, notice_, {}}; };
        noticeToast_ = new orvane::ui::ToastPresenter(
            window(), {[this] { return noticeShown_; }, [this](bool shown) { noticeShown_ = shown; }}, std::move(options));
    } else {
        noticeToast_->refresh();
    }
    emit noticeRaised(message);
}

QSize NuvloEditor::sizeHint() const {
    if (!config_->fitContent) return {200, qRound(config_->minHeight)};
    return {200, qRound(shownHeight_.valueAt(orvane::ui::animationClock(this).now()))};
}

QSize NuvloEditor::minimumSizeHint() const { return {0, config_->fitContent ? qRound(config_->minHeight) : 0}; }

void NuvloEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTextView();
    placeholder_->setGeometry(rect());
    placeholder_->raise();
}

void NuvloEditor::placeTextView() {
    // The text view takes the whole editor; in fit-content mode the editor follows the text.
    // While the height animates the view already has the height it goes to, and the editor
    // uncovers it: a view shorter than its text would scroll the text up by the new line and
    // back down as it grows.
    int height = this->height();
    if (config_->fitContent) height = std::max(height, qRound(targetHeight()));
    textView()->setGeometry(0, 0, width(), height);
}

}  // namespace nuvlo::editor
