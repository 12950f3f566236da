/*
 * Turns a shared library into web engines. The constructor only settles the library's path; the
 * first makeEngine() goes through entry(), which loads the library and keeps either the entry it
 * found or the error, so later calls reuse that one outcome.
 */
#include "NuvloEditor/WebContent/EmbedWebEngineModule.h"

#include <QCoreApplication>
#include <QDir>

#include "OrvaneUI/LateViews/LateViewModule.h"
#include "Platform/Runtime/LoadModuleEntry.h"

namespace nuvlo::editor {

namespace {

// makeEngine() calls create without checking it, so an entry counts as complete only when create
// is set.
const platform::ModuleEntryPoint<EmbedWebEngineEntry> kEntryPoint{
    .module = "web engine",
    .entryName = kEmbedWebEngineEntryName,
    .interfaceVersion = kEmbedWebEngineInterfaceVersion,
    .isComplete = [](const EmbedWebEngineEntry& entry) { return entry.create != nullptr; },
    .incompleteDetail = "the entry makes nothing",
    // Qt WebEngine cannot be unloaded (the library is loaded with PreventUnloadHint).
    .refused = platform::RefusedModule::staysLoaded,
};

}  // namespace

QString EmbedWebEngineModule::defaultFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" NUVLO_EMBED_MODULE_FOLDER_FROM_PROGRAM));
}

QString EmbedWebEngineModule::fileName() { return QStringLiteral("libwebengine-embeds.so"); }

EmbedWebEngineModule::EmbedWebEngineModule(QString folder)
    : path_(QDir(folder).filePath(fileName())) {
    library_.setFileName(path_);
    // Set before the first load, because load hints have no effect on a library that is already
    // loaded.
    library_.setLoadHints(QLibrary::PreventUnloadHint);
}

EmbedWebEngineModule::~EmbedWebEngineModule() = default;

const EmbedWebEngineEntry& EmbedWebEngineModule::entry() {
    // At most one of entry_ and failure_ is set: a throw from loadModuleEntry() skips the
    // assignment, so entry_ stays null.
    if (entry_) return *entry_;
    if (failure_) throw *failure_;
    try {
        // The kit's late views and the embeds share the one context, whichever loads first.
        entry_ = &platform::loadModuleEntry(library_, path_, kEntryPoint, [] { orvane::ui::shareGLContextsLate(); });
        return *entry_;
    } catch (const platform::ModuleLoadError& error) {
        failure_ = error;
        throw;
    }
}

std::unique_ptr<EmbedWebEngine> EmbedWebEngineModule::makeEngine(EmbedWebEngineHost host) {
    const EmbedWebEngineEntry& found = entry();
    // create hands over a raw pointer; from here the caller owns the engine.
    return std::unique_ptr<EmbedWebEngine>(found.create(std::move(host)));
}

}  // namespace nuvlo::editor
