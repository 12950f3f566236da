#include "OrvaneUI/LateViews/LateViewModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QThread>

// Qt's own hand-over of the context every GL context of the program shares (exported by QtGui
// for Qt WebEngine, which declares it the same way).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace orvane::ui {
namespace {

QOpenGLContext* sharedContext = nullptr;

void deleteSharedContext() {
    if (QOpenGLContext::globalShareContext() == sharedContext) qt_gl_set_global_share_context(nullptr);
    delete sharedContext;
    sharedContext = nullptr;
}

std::optional<QString>& folderOverride() {
    static std::optional<QString> folder;
    return folder;
}

}  // namespace

QString lateViewModuleFolder() {
    if (folderOverride()) return *folderOverride();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" ORVANE_LATE_VIEW_FOLDER_FROM_PROGRAM));
}

void setLateViewModuleFolder(QString folder) { folderOverride() = std::move(folder); }

void shareGLContextsLate() {
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    sharedContext = new QOpenGLContext;
    sharedContext->setFormat(QSurfaceFormat::defaultFormat());
    // Without GL the context stays invalid and Qt WebEngine draws in software; it is set all the
    // same, so nothing warns of being loaded too late.
    sharedContext->create();
    qAddPostRoutine(deleteSharedContext);
    qt_gl_set_global_share_context(sharedContext);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

LateViewModule::LateViewModule(QString fileName, const char* entryName)
    : fileName_(std::move(fileName)), entryName_(entryName) {
    library_.setLoadHints(QLibrary::PreventUnloadHint);  // these toolkits cannot be unloaded
}

QString LateViewModule::path() const { return QDir(lateViewModuleFolder()).filePath(fileName_); }

const void* LateViewModule::loadOnce(const std::function<const void*(const QString& file)>& load) {
    if (entry_) return entry_;
    if (failure_) throw *failure_;
    // The folder is read here, at the first load: it may be named until then.
    const QString file = path();
    library_.setFileName(file);
    try {
        entry_ = load(file);
        return entry_;
    } catch (const nuvlo::platform::ModuleLoadError& error) {
        failure_ = error;
        throw;
    }
}

LateViewModule& webViewModule() {
    static LateViewModule module(QStringLiteral("libkit-webview.so"), kWebViewEntryName);
    return module;
}

LateViewModule& videoModule() {
    static LateViewModule module(QStringLiteral("libkit-video.so"), kVideoEntryName);
    return module;
}

LateViewModule& gpuViewModule() {
    static LateViewModule module(QStringLiteral("libkit-gpuview.so"), kGPUViewEntryName);
    return module;
}

}  // namespace orvane::ui
