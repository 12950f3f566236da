#include "OrvaneUI/LateViews/LateViewModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QThread>

#include "OrvaneUI/LateViews/LateViewContract.h"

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

std::string LateViewLoadError::describe(Reason reason, const QString& path, const QString& detail) {
    const char* what = "";
    switch (reason) {
    case Reason::notFound: what = "no view module at "; break;
    case Reason::notLoadable: what = "the view module cannot be loaded: "; break;
    case Reason::noEntry: what = "the view module has no entry: "; break;
    case Reason::wrongVersion: what = "the view module is of another version: "; break;
    }
    return what + path.toStdString() + (detail.isEmpty() ? "" : " (" + detail.toStdString() + ")");
}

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

void LateViewModule::fail(LateViewLoadError error) {
    failure_ = error;
    throw error;
}

QFunctionPointer LateViewModule::loadEntryFunction() {
    using Reason = LateViewLoadError::Reason;
    const QString file = path();
    if (!QFileInfo(file).isFile()) fail(LateViewLoadError(Reason::notFound, file, {}));
    shareGLContextsLate();
    library_.setFileName(file);
    if (!library_.load()) fail(LateViewLoadError(Reason::notLoadable, file, library_.errorString()));
    const QFunctionPointer function = library_.resolve(entryName_);
    if (!function) fail(LateViewLoadError(Reason::noEntry, file, QString::fromLatin1(entryName_)));
    return function;
}

void LateViewModule::checkEntry(const int* interfaceVersion) {
    using Reason = LateViewLoadError::Reason;
    if (!interfaceVersion) fail(LateViewLoadError(Reason::noEntry, path(), QStringLiteral("the entry is empty")));
    // The version before anything else: the rest of another version's entry may be shaped otherwise.
    if (*interfaceVersion != kLateViewInterfaceVersion) {
        fail(LateViewLoadError(Reason::wrongVersion, path(),
                               QStringLiteral("version %1, the kit needs %2").arg(*interfaceVersion).arg(kLateViewInterfaceVersion)));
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
