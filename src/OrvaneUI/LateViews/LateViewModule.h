#pragma once

// Loads a late view module (LateViewContract.h) once, the first time a view needs it. Modules are
// looked for in one folder of the program's installation, <folder of the program>/<the folder
// compiled in>, the same relative place in the build tree and under the install prefix; tests
// and other hosts may name another folder before the first load.

#include <QLibrary>
#include <QString>

#include <functional>
#include <optional>

#include "OrvaneUI/LateViews/LateViewContract.h"
#include "Platform/Runtime/LoadModuleEntry.h"

namespace orvane::ui {

// The folder modules are loaded from.
QString lateViewModuleFolder();
void setLateViewModuleFolder(QString folder);

// Makes the GL context every GL context of the program shares, as Qt does at start when asked
// (the program does not ask: the GL driver is large). Qt WebEngine needs it before it is loaded.
void shareGLContextsLate();

class LateViewModule {
public:
    // `fileName` in the module folder, exporting `entryName`.
    LateViewModule(QString fileName, const char* entryName);
    LateViewModule(const LateViewModule&) = delete;
    LateViewModule& operator=(const LateViewModule&) = delete;

    // The module's entry, loaded on the first call. Throws nuvlo::platform::ModuleLoadError, and
    // after a failure the same error again without trying anew.
    template <class Entry>
    const Entry& entry() {
        return *static_cast<const Entry*>(loadOnce([this](const QString& file) -> const void* {
            const nuvlo::platform::ModuleEntryPoint<Entry> point{
                .module = "view",
                .entryName = entryName_,
                .interfaceVersion = kLateViewInterfaceVersion,
                // The kit calls nothing of a view module but the entry's maker of its view.
                .isComplete = [](const Entry& found) { return found.create != nullptr; },
                .incompleteDetail = "the entry makes nothing",
                // These toolkits cannot be unloaded (the library is loaded with PreventUnloadHint).
                .refused = nuvlo::platform::RefusedModule::staysLoaded,
            };
            return &nuvlo::platform::loadModuleEntry(library_, file, point, shareGLContextsLate);
        }));
    }

    bool isLoaded() const noexcept { return entry_ != nullptr; }
    QString path() const;

private:
    // Runs `load` on the module's file at the first call only, and keeps what it gave: the entry,
    // or the ModuleLoadError it threw, which every later call throws again.
    const void* loadOnce(const std::function<const void*(const QString& file)>& load);

    QString fileName_;
    const char* entryName_;
    QLibrary library_;
    const void* entry_ = nullptr;
    std::optional<nuvlo::platform::ModuleLoadError> failure_;
};

// The three modules of the kit, each loaded at most once per process.
LateViewModule& webViewModule();
LateViewModule& videoModule();
LateViewModule& gpuViewModule();

}  // namespace orvane::ui
