#include "Nuvlo_Capture/Windows/PermissionRequestView.h"

#include <algorithm>

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Windows/Artwork.h"
#include "Nuvlo_Capture/Windows/LogoView.h"
#include "Nuvlo_Capture/Windows/SettingsForm.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Buttons/ToggleButton.h"
#include "OrvaneUI/Desktop/WindowHelpers.h"

namespace nuvlo::capture {

namespace {

// A permission row's capsule background.
class CapsuleRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = std::min<qreal>(box.height() / 2, 22);
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, orvane::ui::textBackgroundColor());
        painter.setPen(QPen(orvane::ui::separatorColor(), 1));
        painter.drawPath(path);
    }
};

QWidget* permissionRow(Artwork symbol, const QString& title, const QString& subtitle, orvane::ui::ToggleButton* toggle) {
    auto* row = new CapsuleRow;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 12, 20, 12);
    auto* image = new QLabel(row);
    image->setPixmap(artworkPixmap(symbol, QSize(30, 20), 2));
    image->setFixedSize(30, 20);
    layout->addWidget(image);
    auto* texts = new QWidget(row);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(makeText(title, TextStyle::headline, false, texts));
    column->addWidget(makeText(subtitle, TextStyle::footnote, true, texts));
    layout->addWidget(texts);
    layout->addStretch(1);
    layout->addWidget(toggle);
    return row;
}

}  // namespace

PermissionRequestView::PermissionRequestView(PermissionStore& permissions, QWidget* parent)
    : QWidget(parent), permissions_(permissions) {
    setObjectName(QStringLiteral("PermissionRequestView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setAlignment(Qt::AlignHCenter);

    logo_ = new LogoView({80, 0.1, 0}, this);
    auto* logoHolder = new QWidget(this);
    auto* logoLayout = new QVBoxLayout(logoHolder);
    logoLayout->setContentsMargins(30, 30, 30, 30);
    logoLayout->addWidget(logo_, 0, Qt::AlignHCenter);
    column->addWidget(logoHolder, 0, Qt::AlignHCenter);

    QLabel* why = makeText(QStringLiteral("Nuvlo Capture needs access to your screen recording to screenshot."),
                           TextStyle::body, false, this);
    why->setWordWrap(true);
    why->setAlignment(Qt::AlignHCenter);
    column->addWidget(why);
    column->addStretch(1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    orvane::ui::setForegroundColor(divider, orvane::ui::separatorColor());
    column->addWidget(divider);
    column->addStretch(1);

    screenToggle_ = new orvane::ui::ToggleButton(false, [this] { permissions_.requestScreenRecordingPermission(); }, nullptr);
    screenToggle_->setObjectName(QStringLiteral("ScreenRecordingToggle"));
    notificationToggle_ = new orvane::ui::ToggleButton(false, [this] {
        [](PermissionStore& store) -> QCoro::Task<void> {
            auto requesting = store.requestNotificationPermission();
            co_await std::move(requesting);
        }(permissions_);
    }, nullptr);
    notificationToggle_->setObjectName(QStringLiteral("NotificationsToggle"));
    column->addWidget(permissionRow(Artwork::screenSymbol, QStringLiteral("Screen Recording"),
                                    QStringLiteral("To capture your screen"), screenToggle_));
    screenFix_ = makeText(QString::fromUtf8(kScreenFix), TextStyle::footnote, true, this);
    screenFix_->setObjectName(QStringLiteral("ScreenRecordingFix"));
    column->addWidget(screenFix_);
    column->addWidget(permissionRow(Artwork::notificationSymbol, QStringLiteral("Notifications"),
                                    QStringLiteral("To let you know a screenshot has been saved"), notificationToggle_));
    notificationFix_ = makeText(QString::fromUtf8(kNotificationFix), TextStyle::footnote, true, this);
    notificationFix_->setObjectName(QStringLiteral("NotificationsFix"));
    column->addWidget(notificationFix_);
    for (QLabel* fix : {screenFix_, notificationFix_}) {
        fix->setWordWrap(true);
        fix->setContentsMargins(12, 0, 12, 0);
    }

    subscription_ = permissions_.changed.subscribe([this] { updateRows(); });
    // Coming back to the program (from fixing the session) reads the flags again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) refresh();
    });
    orvane::ui::autoActivationPolicy(this);
    updateRows();
    logo_->startAnimation();
}

void PermissionRequestView::refresh() {
    ++refreshes_;
    [](PermissionStore& store) -> QCoro::Task<void> {
        auto refreshing = store.refresh();
        co_await std::move(refreshing);
    }(permissions_);
}

void PermissionRequestView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void PermissionRequestView::updateRows() {
    const bool screen = permissions_.isScreenRecordingPermissionAllowed.get();
    const bool notifications = permissions_.isNotificationAllowed.get();
    screenToggle_->setIsOn(screen);
    notificationToggle_->setIsOn(notifications);
    screenFix_->setVisible(!screen);
    notificationFix_->setVisible(!notifications);
}

}  // namespace nuvlo::capture
