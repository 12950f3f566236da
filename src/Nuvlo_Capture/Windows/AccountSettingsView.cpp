#include "Nuvlo_Capture/Windows/AccountSettingsView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Nuvlo_Capture/Windows/SettingsForm.h"
#include "Nuvlo_Capture/Windows/UserAvatarView.h"
#include "Nuvlo_Capture/Windows/WindowStore.h"
#include "OrvaneUI/Images/AvatarView.h"
#include "OrvaneUI/Layout/Center.h"
#include "OrvaneUI/Desktop/WindowHelpers.h"

namespace nuvlo::capture {

AccountSettingsView::AccountSettingsView(WindowStore& store, std::string applicationID,
                                         std::function<void()> openSignIn, QWidget* parent)
    : QWidget(parent), store_(store), applicationID_(std::move(applicationID)), openSignIn_(std::move(openSignIn)) {
    setObjectName(QStringLiteral("AccountSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    orvane::ui::bindWindow(this, [this](QWidget* window) { window_ = window; });
    rebuild();
    subscription_ = store_.subscribeChanges([this] { rebuild(); });
}

bool AccountSettingsView::isSandboxBuild(const std::string& applicationID) {
    return applicationID.find("Debug") != std::string::npos;
}

void AccountSettingsView::logout() {
    store_.logout(isSandboxBuild(applicationID_));
    if (window_) window_->close();
}

void AccountSettingsView::rebuild() {
    const auto user = store_.signedInUser();
    std::optional<std::string> key;
    if (user) key = user->id + '\n' + user->name + '\n' + user->email.value_or("") + '\n' + user->avatarURL;
    if (built_ && key == shownUserKey_) return;
    built_ = true;
    shownUserKey_ = key;
    // Not deleted at once: a sign-out rebuilds the page from inside the Logout button's click.
    if (content_) {
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    layout()->addWidget(content_);

    if (!user) {
        auto* box = new QWidget(content_);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        QLabel* text = makeText(QStringLiteral("Unauthorized"), TextStyle::body, false, box);
        text->setObjectName(QStringLiteral("UnauthorizedText"));
        boxColumn->addWidget(text, 0, Qt::AlignHCenter);
        auto* login = new QPushButton(QStringLiteral("Login"), box);
        login->setObjectName(QStringLiteral("LoginButton"));
        connect(login, &QPushButton::clicked, this, [this] {
            if (openSignIn_) openSignIn_();
        });
        boxColumn->addWidget(login, 0, Qt::AlignHCenter);
        column->addWidget(new orvane::ui::Center(Qt::Horizontal | Qt::Vertical, box, content_), 1);
        return;
    }

    auto* section = new FormSection(content_);
    auto* header = new QWidget(section);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(8, 8, 8, 8);
    auto* avatar = makeUserAvatarView(user->name, user->avatarURL, 80, header);
    avatar->setObjectName(QStringLiteral("AccountAvatar"));
    headerColumn->addWidget(avatar, 0, Qt::AlignHCenter);
    QLabel* name = makeText(QString::fromStdString(user->name), TextStyle::headline, false, header);
    name->setObjectName(QStringLiteral("AccountName"));
    headerColumn->addWidget(name, 0, Qt::AlignHCenter);
    // Present, and empty, for a user without an address.
    QLabel* email = makeText(QString::fromStdString(user->email.value_or("")), TextStyle::body, false, header);
    email->setObjectName(QStringLiteral("AccountEmail"));
    headerColumn->addWidget(email, 0, Qt::AlignHCenter);
    section->setHeader(header);

    auto* logoutButton = new QPushButton(QStringLiteral("Logout"));
    logoutButton->setObjectName(QStringLiteral("LogoutButton"));
    connect(logoutButton, &QPushButton::clicked, this, [this] { logout(); });
    section->setFooter(makeTrailingRow(nullptr, logoutButton));
    column->addWidget(section);
    column->addStretch(1);
}

}  // namespace nuvlo::capture
