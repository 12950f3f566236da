#pragma once

// The About page: the application's icon and name over its version and build, each in its own
// row, exactly as the build gives them.

#include <QIcon>
#include <QString>
#include <QWidget>

namespace nuvlo::capture {

struct AboutInfo {
    QString displayName;
    QString version;  // the short version, "1.2"
    QString build;    // the build number, "45"
    QIcon icon;       // the application's icon; the mark when null
};

class AboutView : public QWidget {
    Q_OBJECT

public:
    explicit AboutView(AboutInfo info, QWidget* parent = nullptr);
};

}  // namespace nuvlo::capture
