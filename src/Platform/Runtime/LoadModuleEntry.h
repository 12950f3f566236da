#pragma once

// Loads the entry of a loadable module: the one C function the module exports, returning a table
// whose field interfaceVersion says which version of the interface the module was built for. The
// program calls nothing else of a module before its entry has been found, of the version the
// program needs and complete; each refusal is a ModuleLoadError naming the module and its file.

#include <QLibrary>
#include <QString>

#include <functional>
#include <string_view>

#include "Platform/Runtime/ModuleLoadError.h"

namespace nuvlo::platform {

// What becomes of a library that loaded but was then refused.
enum class RefusedModule {
    staysLoaded,  // left as it is: a library loaded with QLibrary::PreventUnloadHint cannot go anyway
    unloaded,     // unloaded at once: nothing of it is used
};

// What the program needs of one module's entry.
template <class Entry>
struct ModuleEntryPoint {
    std::string_view module;           // names the module in errors: "text recognition"
    const char* entryName;             // the exported C function that returns the entry
    int interfaceVersion;              // the version of the entry the program is built for
    bool (*isComplete)(const Entry&);  // whether the entry holds everything the program calls
    const char* incompleteDetail;      // what the error says of an entry that does not
    RefusedModule refused;
};

namespace module_loading {

// The steps before the entry's type matters: the file must be there, then `beforeLoad` runs (when
// set), then the library is loaded. Returns the entry function, null when the module exports none.
QFunctionPointer loadEntryFunction(QLibrary& library, const QString& path, std::string_view module, const char* entryName,
                                   const std::function<void()>& beforeLoad);

}  // namespace module_loading

// Loads `library`, whose file is `path`, and returns its entry; throws ModuleLoadError.
template <class Entry>
const Entry& loadModuleEntry(QLibrary& library, const QString& path, const ModuleEntryPoint<Entry>& point,
                             const std::function<void()>& beforeLoad = {}) {
    using Reason = ModuleLoadError::Reason;
    const auto function = reinterpret_cast<const Entry* (*)()>(
        module_loading::loadEntryFunction(library, path, point.module, point.entryName, beforeLoad));
    const auto refuse = [&](Reason reason, const QString& detail) {
        if (point.refused == RefusedModule::unloaded) library.unload();
        return ModuleLoadError(reason, point.module, path, detail);
    };
    const Entry* entry = function ? function() : nullptr;
    if (!entry) throw refuse(Reason::noEntry, QString::fromLatin1(point.entryName));
    // The version before anything else: the rest of another version's entry may be shaped otherwise.
    if (entry->interfaceVersion != point.interfaceVersion) {
        throw refuse(Reason::wrongVersion,
                     QStringLiteral("version %1, the program needs %2").arg(entry->interfaceVersion).arg(point.interfaceVersion));
    }
    if (!point.isComplete(*entry)) throw refuse(Reason::noEntry, QString::fromLatin1(point.incompleteDetail));
    return *entry;
}

}  // namespace nuvlo::platform
