#include "OrvaneUI/Overlays/ErrorsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "NuvloRuntime/Redaction.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

namespace {

// One row: the symbol and the text on a rounded background, 8 points inside it.
class ErrorRow final : public QWidget {
public:
    ErrorRow(const QString& text, QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(new ErrorSymbol(true, 16), 0, Qt::AlignVCenter);
        QLabel* label = makePlainLabel(text);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label, 1, Qt::AlignVCenter);
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(palette().color(QPalette::WindowText), 0.06));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

}  // namespace

QString shownErrorText(const std::string& description) {
    return QString::fromStdString(nuvlo::runtime::redactText(description));
}

ErrorSymbol::ErrorSymbol(bool filled, int size, QWidget* parent) : QWidget(parent), filled_(filled), size_(size) {
    setFixedSize(size, size);
}

void ErrorSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal unit = circle.width() / 16;
    if (filled_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
    } else {
        painter.setPen(QPen(ink, 1.4 * unit));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(circle.adjusted(0.7 * unit, 0.7 * unit, -0.7 * unit, -0.7 * unit));
    const QColor mark = filled_ ? palette().color(QPalette::Window) : ink;
    painter.setPen(QPen(mark, 1.8 * unit, Qt::SolidLine, Qt::RoundCap));
    const qreal x = circle.center().x();
    painter.drawLine(QPointF(x, circle.top() + 4 * unit), QPointF(x, circle.top() + 9.2 * unit));
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawEllipse(QPointF(x, circle.top() + 12 * unit), 1.1 * unit, 1.1 * unit);
}

ErrorsView::ErrorsView(QWidget* parent) : QWidget(parent) {
    setFixedWidth(kWidth);
    setAccessibleName(QStringLiteral("Errors"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    list_ = new QVBoxLayout(rows);
    list_->setContentsMargins(8, 8, 8, 8);
    list_->setSpacing(6);
    list_->addStretch(1);
    scroll->setWidget(rows);
    // The list lies on whatever holds it (a popover's own background).
    rows->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

void ErrorsView::setRows(const QStringList& texts) {
    rows_ = texts;
    // Rows are keyed by position: the list is laid out again from the array as it now is.
    while (list_->count() > 1) {
        QLayoutItem* item = list_->takeAt(0);
        delete item->widget();
        delete item;
    }
    // Tall enough for a few rows before it scrolls. The new rows are not shown yet, so the
    // layout does not count them: add their heights up here.
    const QMargins margins = list_->contentsMargins();
    int wanted = margins.top() + margins.bottom() + 2;
    for (int index = 0; index < texts.size(); ++index) {
        auto* row = new ErrorRow(texts[index], nullptr);
        list_->insertWidget(index, row);
        const int rowWidth = kWidth - margins.left() - margins.right();
        wanted += (row->hasHeightForWidth() ? row->heightForWidth(rowWidth) : row->sizeHint().height()) + (index > 0 ? list_->spacing() : 0);
    }
    setMinimumHeight(std::min(wanted, 320));
}

ErrorsViewToolbarButton::ErrorsViewToolbarButton(Edge preferredEdge, ViewBuilder makeList, QWidget* parent)
    : PopoverButton(new ErrorSymbol(false, 18), false, parent), preferredEdge_(preferredEdge), makeList_(std::move(makeList)) {
    setAccessibleName(QStringLiteral("Errors"));
    layout()->setContentsMargins(4, 4, 4, 4);
}

Edge ErrorsViewToolbarButton::openingSide() const {
    // `preferredEdge` is the arrow's edge: the popover lies on the other side of the button.
    switch (preferredEdge_) {
    case Edge::top: return Edge::bottom;
    case Edge::bottom: return Edge::top;
    case Edge::leading: return Edge::trailing;
    case Edge::trailing: return Edge::leading;
    }
    return Edge::bottom;
}

void ErrorsViewToolbarButton::follow(std::size_t count) {
    if (count < 1) {
        if (isPopoverShown()) setShown(false);
        hide();
    } else if (parentWidget() != nullptr) {
        show();
    } else {
        // Not placed yet: undo an earlier hide() without making the button a window of its own,
        // so it shows with the toolbar it goes into.
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
}

}  // namespace orvane::ui
