#pragma once

// Why a loadable module of the program (one it maps only when a feature first needs it) could not
// be used. The feature then fails as its own kind of failure; the rest of the program goes on.

#include <QString>

#include <stdexcept>
#include <string_view>

namespace nuvlo::platform {

class ModuleLoadError : public std::runtime_error {
public:
    enum class Reason {
        notFound,      // no module file where the program looks
        notLoadable,   // the file is there, but the system's loader refused it (a library it needs is missing)
        noEntry,       // it loaded, but exports no entry function, or an entry without what the program calls
        wrongVersion,  // its entry is of another version of the interface
    };

    // `module` names the module for the user: "web engine" says "no web engine module at <path>".
    ModuleLoadError(Reason reason, std::string_view module, QString path, const QString& detail);

    Reason reason() const noexcept { return reason_; }
    // The module file the program tried.
    const QString& path() const noexcept { return path_; }

private:
    Reason reason_;
    QString path_;
};

}  // namespace nuvlo::platform
