#pragma once

// Asks the desktop's software service (PackageKit's session interface) to install the packages
// of recognition languages the user lacks. The service asks the user and installs; the answer
// comes back when it is done or refused.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <functional>

namespace nuvlo::capture {

class LanguagePackageInstaller : public QObject {
    Q_OBJECT

public:
    explicit LanguagePackageInstaller(QDBusConnection bus, QObject* parent = nullptr);

    // Only packages of the recognition's language data are asked for ("tesseract-ocr-" and a
    // code of letters and dashes): the name comes from this program's own table, but is checked
    // where it leaves the program. `done` is told, on this object's thread, the empty string on
    // success or what went wrong.
    void install(const QStringList& packages, std::function<void(const QString& problem)> done);

    static bool isLanguagePackage(const QString& package);

private:
    QDBusConnection bus_;
};

}  // namespace nuvlo::capture
