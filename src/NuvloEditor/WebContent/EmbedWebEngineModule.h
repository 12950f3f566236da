#pragma once

// Loads the web engine module (webengine-embeds) once, the first time an embed needs a live view,
// and makes web engines from it. The module is looked for in a folder of the program's
// installation: <folder of the program>/<kModuleFolderFromProgram>, the same relative place in
// the build tree and under the install prefix.
//
// Qt WebEngine draws through a GL context shared with every window, which Qt creates only when
// asked before the application object exists; the program does not ask (the GL driver is large
// and most runs show no embed), so the loader makes that shared context itself, before the
// module and with it Qt WebEngine are loaded.

#include <QLibrary>
#include <QString>

#include <memory>
#include <optional>

#include "NuvloEditor/WebContent/EmbedWebEngine.h"
#include "Platform/Runtime/ModuleLoadError.h"

namespace nuvlo::editor {

class EmbedWebEngineModule {
public:
    // The folder next to the program where an installation keeps the module.
    static QString defaultFolder();
    // The module's file name in its folder.
    static QString fileName();

    explicit EmbedWebEngineModule(QString folder = defaultFolder());
    ~EmbedWebEngineModule();  // the library stays loaded: Qt WebEngine cannot be unloaded
    EmbedWebEngineModule(const EmbedWebEngineModule&) = delete;
    EmbedWebEngineModule& operator=(const EmbedWebEngineModule&) = delete;

    // A new web engine; loads the module on the first call. Throws platform::ModuleLoadError, and
    // after a failure throws the same error again without trying anew.
    std::unique_ptr<EmbedWebEngine> makeEngine(EmbedWebEngineHost host);

    const QString& path() const noexcept { return path_; }

private:
    const EmbedWebEngineEntry& entry();

    QString path_;
    QLibrary library_;
    const EmbedWebEngineEntry* entry_ = nullptr;
    std::optional<platform::ModuleLoadError> failure_;
};

}  // namespace nuvlo::editor
