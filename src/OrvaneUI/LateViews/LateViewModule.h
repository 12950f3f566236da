#pragma once

// Loads a late view module (LateViewContract.h) once, the first time a view needs it. Modules are
// looked for in one folder of the program's installation, <folder of the program>/<the folder
// compiled in>, the same relative place in the build tree and under the install prefix; tests
// and other hosts may name another folder before the first load.

#include <QLibrary>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace orvane::ui {

class LateViewLoadError final : public std::runtime_error {
public:
    enum class Reason { notFound, notLoadable, noEntry, wrongVersion };

    LateViewLoadError(Reason reason, const QString& path, const QString& detail)
        : std::runtime_error(describe(reason, path, detail)), reason_(reason) {}
    Reason reason() const noexcept { return reason_; }

private:
    static std::string describe(Reason reason, const QString& path, const QString& detail);
    Reason reason_;
};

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

    // The module's entry, loaded on the first call; its first field is the interface version.
    // Throws LateViewLoadError, and after a failure the same error again without trying anew.
    template <class Entry>
    const Entry& entry() {
        if (entry_) return *static_cast<const Entry*>(entry_);
        if (failure_) throw *failure_;
        const auto function = reinterpret_cast<const Entry* (*)()>(loadEntryFunction());
        const Entry* found = function();
        checkEntry(found ? &found->interfaceVersion : nullptr);
        entry_ = found;
        return *found;
    }

    bool isLoaded() const noexcept { return entry_ != nullptr; }
    QString path() const;

private:
    // Loads the library and finds the entry function; throws (and remembers) LateViewLoadError.
    QFunctionPointer loadEntryFunction();
    // Refuses a missing entry or one of another version.
    void checkEntry(const int* interfaceVersion);
    [[noreturn]] void fail(LateViewLoadError error);

    QString fileName_;
    const char* entryName_;
    QLibrary library_;
    const void* entry_ = nullptr;
    std::optional<LateViewLoadError> failure_;
};

// The three modules of the kit, each loaded at most once per process.
LateViewModule& webViewModule();
LateViewModule& videoModule();
LateViewModule& gpuViewModule();

}  // namespace orvane::ui
