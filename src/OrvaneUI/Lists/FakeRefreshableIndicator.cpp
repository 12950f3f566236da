/*
 * Builds a fixed-size widget that centres a small progress ring inside equal padding and announces
 * itself to assistive tools as a progress bar.
 */
#include "OrvaneUI/Lists/FakeRefreshableIndicator.h"

#include <QVBoxLayout>

#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Buttons/KitAccessible.h"

namespace orvane::ui {

FakeRefreshableIndicator::FakeRefreshableIndicator(QWidget* parent)
    : QWidget(parent), spinner_(new CircularProgressView) {
    spinner_->size(kSpinnerSize).lineWidth(kSpinnerLineWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    layout->addWidget(spinner_, 0, Qt::AlignCenter);
    // A layout around this widget must not stretch it, or the padding would grow beyond 16 on each
    // side.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A busy indicator: a progress bar without a value.
    setAccessibleRole(this, QAccessible::ProgressBar, tr("Refreshing"));
}

}  // namespace orvane::ui
