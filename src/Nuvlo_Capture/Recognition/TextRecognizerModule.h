#pragma once

// Loads the text recognition module (TextRecognizerModuleEntry.h) and makes recognisers from it.
// The module is looked for in the folder of the program's own modules, <folder of the
// program>/<the folder compiled in>, the same relative place in the build tree and under the
// install prefix. A recogniser made from it keeps this object alive.
//
// A loaded module stays loaded for the rest of the process. Unloading it would give back its own
// pages only: Debian's Tesseract library defines GNU-unique symbols, for which the C library marks
// it never to be unloaded once loaded, and with it stay the libraries it pulls in. And objects of
// the module's making may still wait in the event loop (a future's watcher deleted later) when
// its last recogniser goes. A module refused on loading is unloaded at once.

#include <QLibrary>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Platform/Runtime/ModuleLoadError.h"

namespace nuvlo::capture {

struct TextRecognizerModuleEntry;

// The module could not be used; recognition cannot run, so it is a TextRecognitionError too.
class TextRecognizerModuleError : public TextRecognitionError {
public:
    using Reason = platform::ModuleLoadError::Reason;

    explicit TextRecognizerModuleError(const platform::ModuleLoadError& error);
    Reason reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

class TextRecognizerModule : public std::enable_shared_from_this<TextRecognizerModule> {
public:
    // The folder next to the program where an installation keeps its modules.
    static QString defaultFolder();
    // The module's file name in its folder.
    static QString fileName();

    // Loads the module from `folder`; throws TextRecognizerModuleError.
    static std::shared_ptr<TextRecognizerModule> load(const QString& folder = defaultFolder());
    ~TextRecognizerModule();  // the library stays loaded (above)
    TextRecognizerModule(const TextRecognizerModule&) = delete;
    TextRecognizerModule& operator=(const TextRecognizerModule&) = delete;

    // A new recogniser, which keeps the module loaded while it lives; throws TextRecognitionError.
    std::shared_ptr<TextRecognizer> makeRecognizer(const TesseractRecognizer::Options& options);
    // The Tesseract codes of the installed language data (TesseractRecognizer::installedLanguageData).
    std::vector<std::string> installedLanguageData(const std::string& dataPath = {}) const;

    const QString& path() const noexcept { return path_; }

private:
    TextRecognizerModule(QString path, std::unique_ptr<QLibrary> library, const TextRecognizerModuleEntry* entry);

    QString path_;
    std::unique_ptr<QLibrary> library_;
    const TextRecognizerModuleEntry* entry_;
};

}  // namespace nuvlo::capture
