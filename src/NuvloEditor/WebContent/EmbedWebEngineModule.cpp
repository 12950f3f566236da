#include "NuvloEditor/WebContent/EmbedWebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "OrvaneUI/LateViews/LateViewModule.h"

namespace nuvlo::editor {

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
        // The kit's late views and the embeds share the one context, whichever loads first.
        orvane::ui::shareGLContextsLate();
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
