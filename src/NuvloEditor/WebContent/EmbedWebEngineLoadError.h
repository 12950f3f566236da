#pragma once

// Why the web engine module could not be loaded. Embeds then show their placeholder with a note
// that they cannot be shown; the rest of the program does not need the module.

#include <QString>

#include <stdexcept>

namespace nuvlo::editor {

class EmbedWebEngineLoadError : public std::runtime_error {
public:
    enum class Reason {
        notFound,      // no module file where the program looks
        notLoadable,   // the file is there, but the system's loader refused it (a library it needs is missing)
        noEntry,       // it loaded, but exports no entry function
        wrongVersion,  // its entry is of another version of the interface
    };

    EmbedWebEngineLoadError(Reason reason, QString path, const QString& detail);

    Reason reason() const noexcept { return reason_; }
    // The module file the program tried.
    const QString& path() const noexcept { return path_; }

private:
    Reason reason_;
    QString path_;
};

}  // namespace nuvlo::editor
