#include "OrvaneUI/Lists/FakeRefreshableIndicator.h"

#include <QVBoxLayout>

#include "OrvaneUI/Buttons/CircularProgressView.h"

namespace orvane::ui {

FakeRefreshableIndicator::FakeRefreshableIndicator(QWidget* parent)
    : QWidget(parent), spinner_(new CircularProgressView) {
    spinner_->size(kSpinnerSize).lineWidth(kSpinnerLineWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    layout->addWidget(spinner_, 0, Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace orvane::ui
