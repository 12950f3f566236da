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

#include <sys/stat.h>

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
    // What the request's later answer says: 0 a mail program opened the draft, 1 the user
    // cancelled, 2 the desktop could not hand it on (no mail program).
    uint response = 0;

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
        // The request object lives where the caller can predict it from its name and token.
        QString sender = message.service().mid(1).replace(u'.', u'_');
        const QString request =
            "/org/freedesktop/portal/desktop/request/" + sender + "/" + draft.options.value("handle_token").toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage answer = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
        answer << response << QVariantMap();
        connection.send(answer);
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

    static bool isEmailEntry(const QAction* action) { return action && action->text() == QString::fromUtf8(SharingsPicker::kEmail); }

    void chooseEmail(SharingsPicker* sharing) {
        isPresented.set(true);
        QApplication::processEvents();
        QMenu* menu = sharing->menu();
        ASSERT_NE(menu, nullptr);
        // Listening before the choice: the entry may finish before the key press returns.
        QSignalSpy done(sharing, &SharingsPicker::finished);
        // Chosen from the keyboard, arrow keys down to the entry, then Enter: Qt 6.8 lets a
        // synthetic click on an open menu (without a real pointer behind it) choose nothing.
        for (int step = 0; step < menu->actions().size() && !isEmailEntry(menu->activeAction()); ++step) {
            QTest::keyClick(menu, Qt::Key_Down);
        }
        ASSERT_TRUE(isEmailEntry(menu->activeAction())) << "the arrow keys do not reach the e-mail entry";
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(done.count() > 0 || done.wait(10000)) << "the e-mail entry never finished";
        // The menu's flag goes back on the turn after it closed.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !isPresented.get(); }, 5000));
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

// The portal's later answer decides: a draft no mail program took is a failure the user sees.
TEST_F(SharingsPickerEmailTest, TheDesktopsAnswerDecidesWhetherTheSendSucceeded) {
    struct Case {
        uint response;
        const char* alertContains;  // null: no alert
    };
    const Case cases[] = {{0, nullptr}, {1, "cancelled"}, {2, "No mail program"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        portal.response = c.response;
        SharingsPicker* sharing = picker({QUrl::fromLocalFile(attachment)});
        chooseEmail(sharing);
        auto* alert = sharing->findChild<QMessageBox*>();
        ASSERT_EQ(alert != nullptr, c.alertContains != nullptr);
        if (alert) {
            EXPECT_TRUE(alert->text().contains(c.alertContains)) << alert->text().toStdString();
        }
        delete sharing;
    }
}

// Only regular files are attached, and none of them is opened in a way that could wait: a pipe
// without a writer, a device that never ends and a folder are all refused, nothing is sent.
TEST_F(SharingsPickerEmailTest, OnlyRegularFilesAreAttached) {
    const QString fifo = folder.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        SharingsPicker* sharing = picker({QUrl::fromLocalFile(path)});
        chooseEmail(sharing);
        auto* alert = sharing->findChild<QMessageBox*>();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->text().contains("regular file")) << alert->text().toStdString();
        delete sharing;
    }
    EXPECT_TRUE(portal.drafts.empty());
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
