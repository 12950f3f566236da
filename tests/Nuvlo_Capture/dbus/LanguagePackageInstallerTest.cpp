#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <cstdlib>
#include <optional>
#include <vector>

#include "Nuvlo_Capture/Recognition/LanguagePackageInstaller.h"
#include "support/RunTask.h"

namespace {

using nuvlo::capture::LanguagePackageInstaller;
using nuvlo::testing::waitUntil;

// A stand-in for PackageKit's session service on the private session bus: it records each
// install it is asked for, and refuses when told to, as a user cancelling the dialog makes it.
class FakePackageKit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PackageKit.Modify")

public:
    struct Request {
        uint xid;
        QStringList packages;
        QString interaction;
    };

    FakePackageKit() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-packagekit"))) {
        registered_ = bus_.registerObject(QStringLiteral("/org/freedesktop/PackageKit"), this, QDBusConnection::ExportScriptableSlots) &&
                      bus_.registerService(QStringLiteral("org.freedesktop.PackageKit"));
    }
    ~FakePackageKit() override {
        bus_.unregisterService(QStringLiteral("org.freedesktop.PackageKit"));
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/PackageKit"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-packagekit"));
    }
    bool registered() const { return registered_; }

    std::vector<Request> requests;
    bool refuse = false;

public slots:
    Q_SCRIPTABLE void InstallPackageNames(uint xid, const QStringList& packages, const QString& interaction) {
        requests.push_back({xid, packages, interaction});
        if (refuse) sendErrorReply(QStringLiteral("org.freedesktop.PackageKit.Modify.Cancelled"), QStringLiteral("Aborted by the user"));
    }

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

std::optional<QString> installAndWait(LanguagePackageInstaller& installer, const QStringList& packages) {
    std::optional<QString> answer;
    installer.install(packages, [&](const QString& problem) { answer = problem; });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
    return answer;
}

// The install offer of a missing language: the package is asked of the session's software
// service by name; a refusal and a desktop without the service come back as problems; a name that
// is no language package never leaves the program.
TEST(LanguagePackageInstaller, AsksTheSoftwareServiceForTheLanguagePackage) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no session bus (run scripts/with-test-services)";
    LanguagePackageInstaller installer(QDBusConnection::sessionBus());
    {
        const auto answer = installAndWait(installer, {"tesseract-ocr-chi-sim"});
        EXPECT_TRUE(answer && answer->contains("PackageKit")) << answer.value_or("").toStdString();
    }

    FakePackageKit packageKit;
    ASSERT_TRUE(packageKit.registered());
    EXPECT_EQ(installAndWait(installer, {"tesseract-ocr-chi-sim"}), QString());
    ASSERT_EQ(packageKit.requests.size(), 1u);
    EXPECT_EQ(packageKit.requests[0].packages, QStringList{"tesseract-ocr-chi-sim"});
    EXPECT_EQ(packageKit.requests[0].xid, 0u);
    EXPECT_TRUE(packageKit.requests[0].interaction.contains("show-confirm-install"));

    packageKit.refuse = true;
    const auto refused = installAndWait(installer, {"tesseract-ocr-ara"});
    EXPECT_TRUE(refused && refused->contains("Aborted by the user")) << refused.value_or("").toStdString();

    for (const char* name : {"tesseract-ocr-eng; rm -rf ~", "gnome-shell", "tesseract-ocr-", "../tesseract-ocr-eng"}) {
        const auto answer = installAndWait(installer, {QString::fromUtf8(name)});
        EXPECT_TRUE(answer && !answer->isEmpty()) << name;
    }
    EXPECT_EQ(packageKit.requests.size(), 2u);
}

}  // namespace

#include "LanguagePackageInstallerTest.moc"
