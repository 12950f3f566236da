#include "NuvloEditor/CodeBlockView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QFutureWatcher>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloEditor/CodeHighlighter.h"

namespace nuvlo::editor {

namespace {
constexpr int kPadding = 8;
constexpr int kScrollBarGap = 4;
}  // namespace

// The coloured code, unwrapped: as wide as its longest line. Its owner lays it out plain first and
// colours it when the highlighter (on a worker) is done.
class CodeTextView : public QWidget {
public:
    explicit CodeTextView(QWidget* parent) : QWidget(parent) { setFont(CodeHighlighter::codeFont()); }

    // Lays the code out; the widget takes the new size with resizeToCode().
    void setCode(const StyledText& code) {
        // QTextLayout breaks lines only at line separators.
        QString text = code.text;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout_ = std::make_unique<QTextLayout>(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout_->setTextOption(option);
        layout_->setFormats(code.formats);
        layout_->beginLayout();
        qreal y = 0, width = 0;
        for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
            line.setLineWidth(1e6);
            line.setPosition(QPointF(0, y));
            y += line.height();
            width = std::max(width, line.naturalTextWidth());
        }
        layout_->endLayout();
        size_ = QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(y)));
        update();
    }
    void resizeToCode() { resize(size_); }
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!layout_) return;
        QPainter painter(this);
        painter.setPen(CodeHighlighter::plainColor());
        layout_->draw(&painter, QPointF(0, 0));
    }

private:
    std::unique_ptr<QTextLayout> layout_;
    QSize size_{0, 0};
};

QString firstCharacters(const QString& text, int limit, bool* truncated) {
    if (truncated) *truncated = false;
    // Fewer code units than the limit cannot hold more characters than it.
    if (text.size() <= limit) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return text.left(limit);
    const icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    characters->setText(unicode);
    int32_t boundary = characters->first();
    for (int count = 0; count < limit && boundary != icu::BreakIterator::DONE; ++count) boundary = characters->next();
    if (boundary == icu::BreakIterator::DONE || boundary >= text.size()) return text;
    if (truncated) *truncated = true;
    return text.left(boundary);
}

CodeSource codeSource(const core::block::CodeBlock& block) {
    CodeSource source;
    if (block.elements.empty()) return source;
    source.text = firstCharacters(QString::fromStdString(block.elements.front().text()), kCodeCharacterLimit,
                                  &source.truncated);
    return source;
}

std::optional<std::string> highlighterLanguage(const core::block::CodeBlock& block) {
    if (block.userDefinedValue.language == "plain") return std::nullopt;
    return block.userDefinedValue.language;
}

CodeBlockView::CodeBlockView(core::block::CodeBlock block, QWidget* parent)
    : BlockWidget(parent), block_(std::move(block)), source_(codeSource(block_)) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QString());
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    scroll_->setPalette(clear);
    scroll_->viewport()->setPalette(clear);
    text_ = new CodeTextView(scroll_->viewport());
    text_->setAutoFillBackground(false);
    // Until it is coloured, the code is laid out plain so that its height is right from the start.
    StyledText plain;
    plain.text = source_.text;
    text_->setCode(plain);
    text_->resizeToCode();
    scroll_->setWidget(text_);
    text_->setAutoFillBackground(false);  // the scroll area turns it on; the panel shows through
    startHighlighting();
    if (source_.truncated) {
        ellipsis_ = new QLabel(this);
        ellipsis_->setTextFormat(Qt::PlainText);
        ellipsis_->setText(QStringLiteral("..."));
        ellipsis_->setFont(CodeHighlighter::codeFont());
        ellipsis_->setAlignment(Qt::AlignHCenter);
        QPalette light = ellipsis_->palette();
        light.setColor(QPalette::WindowText, CodeHighlighter::plainColor());
        ellipsis_->setPalette(light);
    }
}

void CodeBlockView::highlight() {
    CodeHighlighter highlighter;
    highlighter.setTheme("paraiso-dark");
    applyHighlight(highlighter.highlight(source_.text, highlighterLanguage(block_)).value_or(StyledText{}));
}

void CodeBlockView::startHighlighting() {
    // Off the main thread: long code takes the highlighter a while, and a post may hold many
    // blocks. The watcher goes with the view, so a late result finds nobody to colour.
    auto* watcher = new QFutureWatcher<std::optional<StyledText>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (!highlighted_) applyHighlight(watcher->result().value_or(StyledText{}));
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([text = source_.text, language = highlighterLanguage(block_)] {
        CodeHighlighter highlighter;
        highlighter.setTheme("paraiso-dark");
        return highlighter.highlight(text, language);
    }));
}

void CodeBlockView::applyHighlight(StyledText code) {
    code_ = std::move(code);
    highlighted_ = true;
    text_->setCode(code_);
    // Coloured code keeps its lines, so its size rarely changes; when it does (the highlighter
    // gave nothing), the panel takes it.
    if (text_->sizeHint() != text_->size()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                text_->resizeToCode();
                contentChanged();
            },
            Qt::QueuedConnection);
    }
}

int CodeBlockView::contentHeight() const {
    int height = text_->sizeHint().height();
    if (ellipsis_) height += ellipsis_->sizeHint().height();
    return height;
}

int CodeBlockView::heightFor(int width) const {
    int height = 2 * kPadding + contentHeight();
    // A line wider than the panel scrolls: room for the scroll bar under it.
    if (text_->sizeHint().width() > width - 2 * kPadding) {
        height += scroll_->horizontalScrollBar()->sizeHint().height() + kScrollBarGap;
    }
    return height;
}

void CodeBlockView::placeChildren(int width) {
    const int inner = std::max(0, width - 2 * kPadding);
    const bool scrolls = text_->sizeHint().width() > inner;
    const int barHeight = scrolls ? scroll_->horizontalScrollBar()->sizeHint().height() + kScrollBarGap : 0;
    const int textHeight = text_->sizeHint().height();
    scroll_->setGeometry(kPadding, kPadding, inner, textHeight + barHeight);
    if (ellipsis_) ellipsis_->setGeometry(kPadding, kPadding + textHeight + barHeight, inner, ellipsis_->sizeHint().height());
}

void CodeBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(panel, QColor::fromRgb(kPanelColor));
}

}  // namespace nuvlo::editor
