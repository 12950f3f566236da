/*
 * Takes a module from its path to its entry function, with a separate error reason for a missing
 * file and a failed load.
 */
#include "Platform/Runtime/LoadModuleEntry.h"

#include <QFileInfo>

namespace nuvlo::platform::module_loading {

QFunctionPointer loadEntryFunction(QLibrary& library, const QString& path, std::string_view module, const char* entryName,
                                   const std::function<void()>& beforeLoad) {
    using Reason = ModuleLoadError::Reason;
    if (!QFileInfo(path).isFile()) throw ModuleLoadError(Reason::notFound, module, path, {});
    if (beforeLoad) beforeLoad();
    if (!library.load()) throw ModuleLoadError(Reason::notLoadable, module, path, library.errorString());
    // A missing symbol yields null, which loadModuleEntry() turns into noEntry.
    return library.resolve(entryName);
}

}  // namespace nuvlo::platform::module_loading
