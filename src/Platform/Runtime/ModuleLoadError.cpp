/*
 * Words a module load failure as one message, and keeps the reason and path beside it.
 */
#include "Platform/Runtime/ModuleLoadError.h"

#include <string>

namespace nuvlo::platform {

namespace {

// Each phrase is worded so that the path can follow it: "no text recognition module at", then the
// path.
std::string describe(ModuleLoadError::Reason reason, std::string_view module) {
    using Reason = ModuleLoadError::Reason;
    const std::string name(module);
    switch (reason) {
    case Reason::notFound: return "no " + name + " module at";
    case Reason::notLoadable: return "cannot load the " + name + " module";
    case Reason::noEntry: return "no entry function in the " + name + " module";
    case Reason::wrongVersion: return "another interface version in the " + name + " module";
    }
    return "cannot use the " + name + " module";
}

}  // namespace

// The base class is initialised before the members, so the message reads `path` before it is moved
// into path_. A detail follows after a colon; an empty one leaves no colon behind.
ModuleLoadError::ModuleLoadError(Reason reason, std::string_view module, QString path, const QString& detail)
    : std::runtime_error(describe(reason, module) + " " + path.toStdString() +
                         (detail.isEmpty() ? std::string() : ": " + detail.toStdString())),
      reason_(reason),
      path_(std::move(path)) {}

}  // namespace nuvlo::platform
