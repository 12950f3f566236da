#include "NuvloEditor/WebContent/EmbedWebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QThread>

// Qt's own hand-over of the context every GL context of the program shares (exported by QtGui
// for Qt WebEngine, which declares it the same way).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace nuvlo::editor {

namespace {

QOpenGLContext* sharedContext = nullptr;

void deleteSharedContext() {
    if (QOpenGLContext::globalShareContext() == sharedContext) qt_gl_set_global_share_context(nullptr);
    delete sharedContext;
    sharedContext = nullptr;
}

// What Qt does at the application's start when asked for shared GL contexts, done late. Qt
// WebEngine looks for this context as it is loaded and draws its pages through it; widgets that
// draw with GL look at the attribute.
void shareGLContexts() {
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    sharedContext = new QOpenGLContext;
    sharedContext->setFormat(QSurfaceFormat::defaultFormat());
    // Without GL (a display without it) Qt WebEngine draws in software; the context is set all
    // the same, so it does not warn of being loaded too late.
    sharedContext->create();
    qAddPostRoutine(deleteSharedContext);
    qt_gl_set_global_share_context(sharedContext);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace

QString EmbedWebEngineModule::defaultFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" NUVLO_EMBED_MODULE_FOLDER_FROM_PROGRAM));
}

QString EmbedWebEngineModule::fileName() { return QStringLiteral("libwebengine-embeds.so"); }

EmbedWebEngineModule::EmbedWebEngineModule(QString folder)
    : path_(QDir(folder).filePath(fileName())) {
    library_.setFileName(path_);
    library_.setLoadHints(QLibrary::PreventUnloadHint);
}

EmbedWebEngineModule::~EmbedWebEngineModule() = default;

const EmbedWebEngineEntry& EmbedWebEngineModule::entry() {
    if (entry_) return *entry_;
    if (failure_) throw *failure_;
    using Reason = EmbedWebEngineLoadError::Reason;
    try {
        if (!QFileInfo(path_).isFile()) throw EmbedWebEngineLoadError(Reason::notFound, path_, {});
        shareGLContexts();
        if (!library_.load()) throw EmbedWebEngineLoadError(Reason::notLoadable, path_, library_.errorString());
        const auto function = reinterpret_cast<EmbedWebEngineEntryFunction>(library_.resolve(kEmbedWebEngineEntryName));
        const EmbedWebEngineEntry* found = function ? function() : nullptr;
        if (!found) throw EmbedWebEngineLoadError(Reason::noEntry, path_, QString::fromLatin1(kEmbedWebEngineEntryName));
        // The version before anything else: the rest of another version's entry may be shaped otherwise.
        if (found->interfaceVersion != kEmbedWebEngineInterfaceVersion) {
            throw EmbedWebEngineLoadError(Reason::wrongVersion, path_,
                                          QStringLiteral("version %1, the program needs %2")
                                              .arg(found->interfaceVersion)
                                              .arg(kEmbedWebEngineInterfaceVersion));
        }
        if (!found->create) throw EmbedWebEngineLoadError(Reason::noEntry, path_, QStringLiteral("the entry makes nothing"));
        entry_ = found;
        return *entry_;
    } catch (const EmbedWebEngineLoadError& error) {
        failure_ = error;
        throw;
    }
}

std::unique_ptr<EmbedWebEngine> EmbedWebEngineModule::makeEngine(EmbedWebEngineHost host) {
    const EmbedWebEngineEntry& found = entry();
    return std::unique_ptr<EmbedWebEngine>(found.create(std::move(host)));
}

}  // namespace nuvlo::editor
