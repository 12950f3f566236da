#pragma once

// For the modules that hold a web engine page: a page of ours asks for nothing (camera,
// location, notifications, screen sharing), so every request is refused. Qt 6.8 brought
// permission objects and deprecated the per-feature signal that Qt 6.4 has alone; this is the one
// place that knows both.

#include <QWebEnginePage>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif

namespace orvane::ui {

inline void denyEveryPermission(QWebEnginePage* page) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QObject::connect(page, &QWebEnginePage::permissionRequested, page,
                     [](QWebEnginePermission permission) { permission.deny(); });
#else
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
#endif
}

}  // namespace orvane::ui
