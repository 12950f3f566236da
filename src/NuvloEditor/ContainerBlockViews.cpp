#include "NuvloEditor/ContainerBlockViews.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "NuvloEditor/BlocksRenderer.h"
#include "NuvloEditor/StyledTextView.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

using core::NuvloBlock;
using CheckboxStatus = NuvloBlock::CheckboxBlockValue::CheckboxStatus;

// ---- quote

QuoteBlockView::QuoteBlockView(const NuvloBlock& block, QWidget* parent)
    : BlockWidget(parent),
      content_(new BlocksRenderer(block.blocks() ? *block.blocks() : std::vector<NuvloBlock>{},
                                  kContainerBaseFontSize, this)) {}

int QuoteBlockView::heightFor(int width) const {
    return content_->heightForWidth(std::max(0, width - 2 * kPadding)) + 2 * kPadding;
}

void QuoteBlockView::placeChildren(int width) {
    const int inner = std::max(0, width - 2 * kPadding);
    content_->setGeometry(kPadding, kPadding, inner, content_->heightForWidth(inner));
}

void QuoteBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = orvane::ui::accentColor();
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setClipPath(box);
    painter.fillPath(box, orvane::ui::withOpacity(accent, 0.2));
    // The bar on the leading side.
    painter.fillRect(QRectF(layoutDirection() == Qt::RightToLeft ? width() - 4 : 0, 0, 4, height()), accent);
    painter.setClipping(false);
    painter.setPen(QPen(accent, 1));
    painter.drawPath(box);
}

// ---- todos and votes

ContainerParts containerParts(const std::vector<NuvloBlock>& children) {
    ContainerParts parts;
    parts.header.assign(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, children.size())));
    if (children.size() >= 3 && children[2].type() == NuvloBlock::BlockType::nest) {
        const auto* nested = children[2].blocks();
        parts.items = nested ? *nested : std::vector<NuvloBlock>{};
    }
    return parts;
}

qreal todosProgress(const std::vector<NuvloBlock>& children) {
    const auto parts = containerParts(children);
    if (!parts.items) return 0;
    int tasks = 0, done = 0;
    for (const auto& item : *parts.items) {
        const auto* checkbox = item.as<NuvloBlock::ChecklistBlock>();
        if (!checkbox) continue;
        ++tasks;
        if (checkbox->userDefinedValue && checkbox->userDefinedValue->status == CheckboxStatus::checked) ++done;
    }
    return tasks == 0 ? 0 : static_cast<qreal>(done) / static_cast<qreal>(tasks);
}

QString progressText(qreal progress) {
    return QString::number(static_cast<long long>(std::trunc(progress * 100))) + QLatin1Char('%');
}

namespace {

std::vector<BlocksRenderer*> makeItemRenderers(const std::vector<NuvloBlock>& items, QWidget* parent) {
    std::vector<BlocksRenderer*> renderers;
    renderers.reserve(items.size());
    for (const auto& item : items) {
        renderers.push_back(new BlocksRenderer({item}, kContainerBaseFontSize, parent));
    }
    return renderers;
}

}  // namespace

TodosBlockView::TodosBlockView(NuvloBlock::TaskBlock block, qreal progress, QWidget* parent)
    : BlockWidget(parent), block_(std::move(block)), progress_(progress) {
    if (block_.blocks.size() < 3) {
        StyledText message;
        message.text = QStringLiteral("Error Todos block.");
        QTextCharFormat format;
        format.setFontItalic(true);
        format.setForeground(QColor(0xFF, 0x3B, 0x30));
        message.formats.append({0, static_cast<int>(message.text.size()), format});
        error_ = new StyledTextView(std::move(message), this);
        return;
    }
    auto parts = containerParts(block_.blocks);
    header_ = new BlocksRenderer(std::move(parts.header), kContainerBaseFontSize, this);
    if (parts.items) items_ = makeItemRenderers(*parts.items, this);
}

void TodosBlockView::updateProgress() {
    const qreal progress = todosProgress(block_.blocks);
    if (progress == progress_) return;
    progress_ = progress;
    update();
}

void TodosBlockView::showEvent(QShowEvent* event) {
    BlockWidget::showEvent(event);
    if (!error_) updateProgress();
}

int TodosBlockView::progressRowHeight() const { return QFontMetrics(font()).height() + 4; }

int TodosBlockView::heightFor(int width) const {
    if (error_) return error_->heightForWidth(width);
    int height = header_->heightForWidth(width) + progressRowHeight();
    for (std::size_t index = 0; index < items_.size(); ++index) {
        height += items_[index]->heightForWidth(width) + (index > 0 ? kItemSpacing : 0);
    }
    return height;
}

void TodosBlockView::placeChildren(int width) {
    if (error_) {
        error_->setGeometry(0, 0, width, error_->heightForWidth(width));
        return;
    }
    int y = header_->heightForWidth(width);
    header_->setGeometry(0, 0, width, y);
    y += progressRowHeight();
    for (std::size_t index = 0; index < items_.size(); ++index) {
        if (index > 0) y += kItemSpacing;
        const int height = items_[index]->heightForWidth(width);
        items_[index]->setGeometry(0, y, width, height);
        y += height;
    }
}

void TodosBlockView::paintEvent(QPaintEvent*) {
    if (error_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString percent = progressText(progress_);
    const QFontMetrics metrics(font());
    const int rowTop = header_->heightForWidth(width());
    const int rowHeight = progressRowHeight();
    const int textWidth = metrics.horizontalAdvance(percent);
    const int barWidth = std::max(0, width() - textWidth - 8);
    const QRectF track(0, rowTop + (rowHeight - kBarHeight) / 2.0, barWidth, kBarHeight);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, kBarHeight / 2.0, kBarHeight / 2.0);
    painter.fillPath(trackPath, orvane::ui::withOpacity(orvane::ui::systemGray(), 0.3));
    QPainterPath filled;
    filled.addRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * std::clamp(progress_, 0.0, 1.0), kBarHeight)),
                          kBarHeight / 2.0, kBarHeight / 2.0);
    painter.fillPath(filled, orvane::ui::accentColor());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(barWidth + 8, rowTop, textWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, percent);
}

VoteBlockView::VoteBlockView(NuvloBlock::VoteBlock block, QWidget* parent)
    : BlockWidget(parent), block_(std::move(block)) {
    // A vote with fewer than three children shows the ones it has as its header.
    auto parts = containerParts(block_.blocks);
    header_ = new BlocksRenderer(std::move(parts.header), kContainerBaseFontSize, this);
    if (parts.items) options_ = makeItemRenderers(*parts.items, this);
}

int VoteBlockView::heightFor(int width) const {
    int height = header_->heightForWidth(width);
    const int inner = std::max(0, width - 2 * kOptionPadding);
    for (const auto* option : options_) height += kSpacing + option->heightForWidth(inner) + 2 * kOptionPadding;
    return height;
}

void VoteBlockView::placeChildren(int width) {
    int y = header_->heightForWidth(width);
    header_->setGeometry(0, 0, width, y);
    const int inner = std::max(0, width - 2 * kOptionPadding);
    for (auto* option : options_) {
        y += kSpacing;
        const int height = option->heightForWidth(inner);
        option->setGeometry(kOptionPadding, y + kOptionPadding, inner, height);
        y += height + 2 * kOptionPadding;
    }
}

void VoteBlockView::paintEvent(QPaintEvent*) {
    if (options_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(orvane::ui::systemGray(), 1));
    for (const auto* option : options_) {
        const QRectF outline = QRectF(option->geometry()).adjusted(-kOptionPadding + 0.5, -kOptionPadding + 0.5,
                                                                   kOptionPadding - 0.5, kOptionPadding - 0.5);
        painter.drawRoundedRect(outline, 8, 8);
    }
}

}  // namespace nuvlo::editor
