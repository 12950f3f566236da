#include "Nuvlo_Capture/Windows/SettingsWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "Nuvlo_Capture/App/WindowHelpers.h"
#include "Nuvlo_Capture/Windows/AboutView.h"
#include "Nuvlo_Capture/Windows/AccountSettingsView.h"
#include "Nuvlo_Capture/Windows/Artwork.h"
#include "Nuvlo_Capture/Windows/CaptureSettingsView.h"
#include "Nuvlo_Capture/Windows/GeneralSettingsView.h"
#include "Nuvlo_Capture/Windows/SettingsForm.h"
#include "Nuvlo_Capture/Windows/SettingsRoute.h"
#include "Nuvlo_Capture/Windows/UserAvatarView.h"
#include "Nuvlo_Capture/Windows/WindowStore.h"
#include "OrvaneUI/Images/AvatarView.h"
#include "OrvaneUI/Desktop/WindowHelpers.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::capture {

namespace {

constexpr int kRouteRole = Qt::UserRole + 1;

QIcon routeIcon(SettingsRoute route) {
    QStyle* style = QApplication::style();
    switch (route) {
        case SettingsRoute::account: return artworkIcon(Artwork::personSymbol);
        case SettingsRoute::general: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
        case SettingsRoute::capture: return artworkIcon(Artwork::screenSymbol);
        case SettingsRoute::about: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    return {};
}

}  // namespace

SettingsWindow::SettingsWindow(WindowDependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    setObjectName(QStringLiteral("settings"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    closeOnEscapeAndCloseKey(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new QListWidget(this);
    sidebar_->setObjectName(QStringLiteral("SettingsSidebar"));
    sidebar_->setMinimumWidth(200);
    sidebar_->setFixedWidth(210);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize(QSize(18, 18));
    sidebar_->setSpacing(2);
    sidebar_->setContentsMargins(6, 6, 6, 6);
    row->addWidget(sidebar_);
    detail_ = new QScrollArea(this);
    detail_->setWidgetResizable(true);
    detail_->setFrameShape(QFrame::NoFrame);
    detail_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(detail_, 1);
    resize(kWantedSize);

    rebuildSidebar();
    connect(sidebar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item || !item->data(kRouteRole).isValid()) return;
        colourAccountRow();
        const auto chosen = static_cast<SettingsRoute>(item->data(kRouteRole).toInt());
        if (chosen != deps_.appStore.settingsRoute.get()) deps_.appStore.settingsRoute.set(chosen);
    });
    appSubscription_ = deps_.appStore.changed.subscribe([this] {
        if (shownRoute_ != deps_.appStore.settingsRoute.get()) showRoute();
    });
    storeSubscription_ = deps_.store.subscribeChanges([this] {
        const auto user = deps_.store.signedInUser();
        const std::string key = user ? user->id + '\n' + user->name + '\n' + user->email.value_or("") + '\n' + user->avatarURL : "";
        if (key != shownUserKey_) rebuildSidebar();
    });
    orvane::ui::autoActivationPolicy(this);
    showRoute();
}

void SettingsWindow::show(std::optional<SettingsRoute> route) {
    if (route && *route != deps_.appStore.settingsRoute.get()) deps_.appStore.settingsRoute.set(*route);
    if (shownRoute_ != deps_.appStore.settingsRoute.get()) showRoute();
    QWidget::show();
    raise();
    activateWindow();
}

void SettingsWindow::select(SettingsRoute route) {
    for (int index = 0; index < sidebar_->count(); ++index) {
        QListWidgetItem* item = sidebar_->item(index);
        if (item->data(kRouteRole).isValid() && item->data(kRouteRole).toInt() == static_cast<int>(route)) {
            sidebar_->setCurrentItem(item);
            return;
        }
    }
}

QWidget* SettingsWindow::makeAccountRow() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("AccountRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    const auto user = deps_.store.signedInUser();
    if (user) {
        layout->addWidget(makeUserAvatarView(user->name, user->avatarURL, 32, row));
        auto* lines = new QWidget(row);
        auto* column = new QVBoxLayout(lines);
        column->setContentsMargins(4, 0, 0, 0);
        column->setSpacing(2);
        QLabel* name = makeText(QString::fromStdString(user->name), TextStyle::body, false, lines);
        name->setObjectName(QStringLiteral("AccountRowName"));
        QLabel* email = makeText(QString::fromStdString(user->email.value_or("")), TextStyle::footnote, true, lines);
        email->setObjectName(QStringLiteral("AccountRowEmail"));
        for (QLabel* line : {name, email}) {
            // One line each; a long text is cut, not wrapped.
            line->setWordWrap(false);
            line->setMinimumWidth(0);
            line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            column->addWidget(line);
        }
        layout->addWidget(lines, 1);
    } else {
        auto* symbol = new QLabel(row);
        symbol->setPixmap(artworkPixmap(Artwork::personSymbol, QSize(32, 32), symbol->devicePixelRatioF()));
        layout->addWidget(symbol);
        QLabel* anonymous = makeText(QStringLiteral("Anonymous"), TextStyle::body, false, row);
        anonymous->setObjectName(QStringLiteral("AccountRowName"));
        layout->addWidget(anonymous, 1);
    }
    return row;
}

void SettingsWindow::rebuildSidebar() {
    const auto user = deps_.store.signedInUser();
    shownUserKey_ = user ? user->id + '\n' + user->name + '\n' + user->email.value_or("") + '\n' + user->avatarURL : "";
    const QSignalBlocker quiet(sidebar_);
    // The list deletes its rows' widgets only later; the old account row leaves the tree now.
    for (int index = 0; index < sidebar_->count(); ++index) {
        if (QWidget* row = sidebar_->itemWidget(sidebar_->item(index))) {
            sidebar_->removeItemWidget(sidebar_->item(index));
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
    }
    sidebar_->clear();
    for (const SettingsCategory category : {SettingsCategory::account, SettingsCategory::appSettings, SettingsCategory::other}) {
        const QString header = sectionHeader(category);
        if (!header.isEmpty()) {
            auto* item = new QListWidgetItem(header, sidebar_);
            item->setFlags(Qt::NoItemFlags);
            item->setFont(fontFor(TextStyle::caption, true));
            item->setSizeHint(QSize(200, 30));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
        }
        for (const SettingsRoute route : routesOf(category)) {
            auto* item = new QListWidgetItem(sidebar_);
            item->setData(kRouteRole, static_cast<int>(route));
            if (category == SettingsCategory::account) {
                QWidget* row = makeAccountRow();
                item->setSizeHint(QSize(200, 48));
                sidebar_->setItemWidget(item, row);
            } else {
                item->setText(QString::fromUtf8(infoOf(route).title));
                item->setIcon(routeIcon(route));
                item->setSizeHint(QSize(200, 30));
            }
            if (route == deps_.appStore.settingsRoute.get()) sidebar_->setCurrentItem(item);
        }
    }
    colourAccountRow();
}

void SettingsWindow::colourAccountRow() {
    // The account row is a widget of its own over its list item: the list recolours the other
    // rows' titles on its highlight, not this row's labels, whose dark (and half-transparent)
    // text would stand on the highlight at about 2:1. Selected, they take the highlight's text
    // colour; else the page's own again.
    for (int index = 0; index < sidebar_->count(); ++index) {
        QListWidgetItem* item = sidebar_->item(index);
        QWidget* row = sidebar_->itemWidget(item);
        if (!row) continue;
        const bool selected = item == sidebar_->currentItem();
        for (QLabel* label : row->findChildren<QLabel*>()) {
            const bool secondary = label->objectName() == QLatin1String("AccountRowEmail");
            if (selected) {
                orvane::ui::setForegroundColor(label, sidebar_->palette().color(QPalette::HighlightedText));
            } else if (secondary) {
                orvane::ui::setForegroundColor(label, orvane::ui::secondaryLabelColor());
            } else {
                label->setPalette(QPalette());  // the parent's, as made
            }
        }
    }
}

QWidget* SettingsWindow::makePage(SettingsRoute route) {
    const auto openSignIn = [open = deps_.openWindow] {
        if (open) open(AppWindow::onboarding);
    };
    switch (route) {
        case SettingsRoute::account: return new AccountSettingsView(deps_.store, deps_.applicationID, openSignIn);
        case SettingsRoute::general:
            return new GeneralSettingsView({deps_.settings, deps_.shellDelegate, deps_.updateChecker, deps_.telemetry, deps_.desktopEntry});
        case SettingsRoute::capture:
            return new CaptureSettingsView({deps_.store, deps_.appStore, deps_.settings, deps_.telemetry, openSignIn});
        case SettingsRoute::about: return new AboutView(deps_.about);
    }
    return new QWidget;
}

void SettingsWindow::showRoute() {
    const SettingsRoute route = deps_.appStore.settingsRoute.get();
    shownRoute_ = route;
    setWindowTitle(windowTitleFor(route));
    select(route);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 20, 24, 20);
    page_ = makePage(route);
    column->addWidget(page_);
    // The old page may be the sender of what changed the route: it goes on the next turn. Until
    // then it stays the window's (hidden), so that a window closed first takes it along: a page
    // left without a parent would outlive the settings it reads (its installed-language listing
    // still answers later).
    if (QWidget* old = detail_->takeWidget()) {
        old->hide();
        old->setParent(this);
        old->deleteLater();
    }
    detail_->setWidget(holder);
}

}  // namespace nuvlo::capture
