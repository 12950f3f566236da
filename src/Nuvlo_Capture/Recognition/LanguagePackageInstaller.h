#pragma once

// Asks the desktop's software service (PackageKit's session interface) to install the packages
// of recognition languages the user lacks. The service asks the user and installs; the answer
// comes back when it is done or refused.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>

namespace nuvlo::capture {

class LanguagePackageInstaller : public QObject {
    Q_OBJECT

public:
    // How long the service is given to answer: the user's time in its dialogs and the install.
    static constexpr std::chrono::milliseconds kAnswerLimit{5 * 60 * 1000};
    // The longest part of the service's error text passed on to the notification.
    static constexpr std::size_t kProblemTextLimit = 300;

    explicit LanguagePackageInstaller(QDBusConnection bus, QObject* parent = nullptr,
                                      std::chrono::milliseconds answerLimit = kAnswerLimit);

    // Only packages of the recognition's language data are asked for ("tesseract-ocr-" and a
    // code of letters and dashes): the name comes from this program's own table, but is checked
    // where it leaves the program. `done` is told once, on this object's thread, the empty
    // string on success or what went wrong: the service's reason (cut short), or that it did not
    // answer within the answer limit.
    void install(const QStringList& packages, std::function<void(const QString& problem)> done);

    static bool isLanguagePackage(const QString& package);

private:
    QDBusConnection bus_;
    std::chrono::milliseconds answerLimit_;
};

}  // namespace nuvlo::capture
