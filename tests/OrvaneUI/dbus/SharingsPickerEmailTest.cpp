#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "OrvaneUI/Overlays/SharingsPicker.h"
#include "PlatformGui/Sharing/PortalEmail.h"

namespace {

using namespace orvane::ui;

// The desktop portal's Email interface on the private test bus, under a name of its own. It
// records each draft, reading the attached files through the descriptors it was handed.
class FakeEmailPortal final : public QDBusVirtualObject {
public:
    static constexpr const char* kService = "org.nuvlo.test.FakeEmailPortal";

    FakeEmailPortal() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-email-portal"))) {
        registered_ = bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this) &&
                      bus_.registerService(QString::fromLatin1(kService));
    }
    ~FakeEmailPortal() override {
        bus_.unregisterService(QString::fromLatin1(kService));
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-email-portal"));
    }
    bool isRegistered() const { return registered_; }

    struct Draft {
        QVariantMap options;
        QList<QByteArray> attachmentContents;
    };
    std::vector<Draft> drafts;
    bool refuse = false;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.portal.Email") || message.member() != QLatin1String("ComposeEmail")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), "not offered"));
            return true;
        }
        if (refuse) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotAllowed"), "refused"));
            return true;
        }
        Draft draft;
        draft.options = qdbus_cast<QVariantMap>(message.arguments().value(1));
        if (draft.options.contains("attachment_fds")) {
            const auto descriptors = qdbus_cast<QList<QDBusUnixFileDescriptor>>(draft.options.value("attachment_fds"));
            for (const auto& descriptor : descriptors) {
                QFile file;
                file.open(descriptor.fileDescriptor(), QIODevice::ReadOnly);
                draft.attachmentContents.append(file.readAll());
            }
        }
        drafts.push_back(draft);
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath("/org/freedesktop/portal/desktop/request/1"))));
        return true;
    }

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

class SharingsPickerEmailTest : public ::testing::Test {
protected:
    void SetUp() override {
        qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the private session bus is not running";
        ASSERT_TRUE(portal.isRegistered()) << "the fake portal's name is taken";
        ASSERT_TRUE(folder.isValid());
        attachment = folder.filePath("report.txt");
        QFile file(attachment);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("quarterly numbers");
    }

    SharingsPicker* picker(QVariantList items) {
        SharingServices services = SharingServices::desktop();
        services.sendEmail = [](nuvlo::platformgui::EmailDraft draft) -> QCoro::Task<void> {
            nuvlo::platformgui::PortalEmail email(QDBusConnection::sessionBus(), FakeEmailPortal::kService);
            co_await email.compose(std::move(draft));
        };
        auto* sharing = new SharingsPicker(isPresented, std::move(items), services, host.get());
        host->show();
        return sharing;
    }

    void chooseEmail(SharingsPicker* sharing) {
        isPresented.set(true);
        QApplication::processEvents();
        QMenu* menu = sharing->menu();
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromUtf8(SharingsPicker::kEmail)) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            }
        }
        QSignalSpy done(sharing, &SharingsPicker::finished);
        ASSERT_TRUE(done.wait(10000)) << "the e-mail entry never finished";
        EXPECT_FALSE(isPresented.get());
    }

    FakeEmailPortal portal;
    QTemporaryDir folder;
    QString attachment;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    nuvlo::runtime::Published<bool> isPresented{false};
};

TEST_F(SharingsPickerEmailTest, SendByEmailHandsTheDraftToThePortalWithTheFileAttached) {
    SharingsPicker* sharing = picker({QUrl::fromLocalFile(attachment), QStringLiteral("Numbers for Q3")});
    chooseEmail(sharing);
    ASSERT_EQ(portal.drafts.size(), 1u);
    const auto& draft = portal.drafts.front();
    EXPECT_EQ(draft.options.value("subject").toString(), "report.txt");
    EXPECT_EQ(draft.options.value("body").toString(), "Numbers for Q3");
    EXPECT_FALSE(draft.options.value("handle_token").toString().isEmpty());
    EXPECT_EQ(draft.attachmentContents, QList<QByteArray>{"quarterly numbers"});
    EXPECT_EQ(sharing->findChild<QMessageBox*>(), nullptr);
}

TEST_F(SharingsPickerEmailTest, APortalThatRefusesShowsAnErrorAlert) {
    portal.refuse = true;
    SharingsPicker* sharing = picker({QStringLiteral("Plain text")});
    chooseEmail(sharing);
    auto* alert = sharing->findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Error");
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_TRUE(alert->text().contains("NotAllowed"));
}

}  // namespace
