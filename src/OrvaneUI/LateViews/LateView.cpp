#include "OrvaneUI/LateViews/LateView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

LateView::LateView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void LateView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (tried_) return;
    tried_ = true;
    try {
        inner_ = makeInner();
        layout()->addWidget(inner_);
        inner_->show();
    } catch (const nuvlo::platform::ModuleLoadError& error) {
        loadError_ = error;
        nuvlo::runtime::logError(*nuvlo::runtime::logger("LateView"), error, "View not shown");
        failure_ = new QLabel(this);
        failure_->setTextFormat(Qt::PlainText);
        failure_->setText(tr("This content cannot be shown."));
        failure_->setAlignment(Qt::AlignCenter);
        setForegroundColor(failure_, secondaryLabelColor());
        layout()->addWidget(failure_);
    }
    emit ready();
}

}  // namespace orvane::ui
