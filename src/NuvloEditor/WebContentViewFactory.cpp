#include "NuvloEditor/WebContentViewFactory.h"

#include <QFontMetrics>
#include <QPainter>

#include "NuvloEditor/BlockDispatch.h"
#include "NuvloEditor/BlockWidget.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

namespace {

// One line of secondary text, cut with an ellipsis where it does not fit.
class PlaceholderLine : public BlockWidget {
public:
    // simplified() turns line breaks and runs of spaces into single spaces, so embed code of
    // several lines still fits on one.
    PlaceholderLine(QString text, QWidget* parent) : BlockWidget(parent), text_(std::move(text).simplified()) {
        QFont font = this->font();
        font.setPixelSize(qRound(pixelSize(TextStyle::body)));
        setFont(font);
        setObjectName(QStringLiteral("webContentPlaceholder"));
    }
    QString text() const { return text_; }

protected:
    // The width is ignored because the text is cut, not wrapped. The 8 extra pixels are the 4
    // above and 4 below that paintEvent takes off again.
    int heightFor(int) const override { return QFontMetrics(font()).height() + 8; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(orvane::ui::secondaryLabelColor());
        const QRect inner = rect().adjusted(0, 4, 0, -4);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font()).elidedText(text_, Qt::ElideRight, inner.width()));
    }

private:
    QString text_;
};

}  // namespace

QWidget* makeEmbedPlaceholder(const core::NuvloBlock::EmbedBlock& block, QWidget* parent) {
    return new PlaceholderLine(QString::fromStdString(block.userDefinedValue.src), parent);
}

QWidget* makeWebBookmarkPlaceholder(const core::NuvloBlock::WebBookmarkBlock& block, QWidget* parent) {
    const auto& url = block.userDefinedValue.url;
    // A bookmark without an address gives an empty line, which still takes up its full height.
    return new PlaceholderLine(url ? QString::fromStdString(url->string()) : QString(), parent);
}

}  // namespace nuvlo::editor
