#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <chrono>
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
    QString refusal = QStringLiteral("Aborted by the user");
    bool silent = false;  // takes the call and never answers

public slots:
    Q_SCRIPTABLE void InstallPackageNames(uint xid, const QStringList& packages, const QString& interaction) {
        requests.push_back({xid, packages, interaction});
        if (silent) {
            setDelayedReply(true);
            return;
        }
        if (refuse) sendErrorReply(QStringLiteral("org.freedesktop.PackageKit.Modify.Cancelled"), refusal);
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

// A service that answers with megabytes, or never: the user hears a short, plain problem, once,
// and the request ends within the installer's answer limit.
TEST(LanguagePackageInstaller, AHostileOrSilentServiceEndsInAShortProblem) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no session bus (run scripts/with-test-services)";
    FakePackageKit packageKit;
    ASSERT_TRUE(packageKit.registered());
    LanguagePackageInstaller installer(QDBusConnection::sessionBus(), nullptr, std::chrono::milliseconds(1500));

    packageKit.refuse = true;
    packageKit.refusal = QString(4 << 20, QChar(u'\u00e9'));
    const auto flooded = installAndWait(installer, {"tesseract-ocr-ara"});
    ASSERT_TRUE(flooded.has_value());
    EXPECT_LT(flooded->toUtf8().size(), 512) << "the service's reason is quoted short";
    EXPECT_TRUE(flooded->contains("bytes cut")) << flooded->left(200).toStdString();

    packageKit.silent = true;
    int answers = 0;
    QString answer;
    installer.install({"tesseract-ocr-jpn"}, [&](const QString& problem) {
        ++answers;
        answer = problem;
    });
    EXPECT_TRUE(waitUntil([&] { return answers > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(answer, QStringLiteral("the software service did not answer in time; try again later"));
    nuvlo::testing::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(packageKit.requests.size(), 2u);
}

}  // namespace

#include "LanguagePackageInstallerTest.moc"
