#include "OrvaneUI/Style/KitSupport.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

QWidget* navigationTitleCompatible(QWidget* view, const QString& title, bool hidden) {
    if (hidden) return view;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* heading = makePlainLabel(title);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    heading->setFont(font);
    // An empty title still holds its line, as the title row does.
    heading->setMinimumHeight(heading->fontMetrics().height());
    layout->addWidget(heading, 0, Qt::AlignLeading);
    layout->addWidget(view);
    return column;
}

void PageViewProxy::setPagesCount(int count) {
    if (count == pagesCount_) return;
    pagesCount_ = count;
    emit pagesCountChanged(count);
}

void PageViewProxy::setCurrentPage(int page, std::optional<PageAnimation> animation) {
    if (page == currentPage_) return;
    currentPage_ = page;
    animation_ = animation;
    emit currentPageChanged(page);
}

void PageViewProxy::togglePrev(std::optional<PageAnimation> animation) {
    if (hasPrev()) setCurrentPage(currentPage_ - 1, animation);
}

void PageViewProxy::toggleNext(std::optional<PageAnimation> animation) {
    if (hasNext()) setCurrentPage(currentPage_ + 1, animation);
}

}  // namespace orvane::ui
