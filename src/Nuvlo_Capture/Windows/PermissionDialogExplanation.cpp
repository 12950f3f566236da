#include "Nuvlo_Capture/Windows/PermissionDialogExplanation.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Nuvlo_Capture/Windows/SettingsForm.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::capture {

PermissionDialogExplanation::PermissionDialogExplanation() : QWidget(nullptr, Qt::Window | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(makeText(QString::fromLatin1(kTitle), TextStyle::headline, false, this));
    QLabel* text = makeText(QString::fromLatin1(kText), TextStyle::body, true, this);
    text->setWordWrap(true);
    layout->addWidget(text);
    // A note, not a workspace: its own size, nothing to maximise.
    text->setFixedWidth(332);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PermissionDialogExplanation::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), orvane::ui::windowBackgroundColor());
    if (!drawn_) {
        drawn_ = true;
        emit drawn();
    }
}

}  // namespace nuvlo::capture
