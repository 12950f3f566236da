#include "Nuvlo_Capture/Recognition/TextRecognizerModule.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "Nuvlo_Capture/Recognition/TextRecognizerModuleEntry.h"
#include "NuvloRuntime/Logging.h"
#include "Platform/Runtime/LoadModuleEntry.h"

namespace nuvlo::capture {

namespace {

const platform::ModuleEntryPoint<TextRecognizerModuleEntry> kEntryPoint{
    .module = "text recognition",
    .entryName = kTextRecognizerModuleEntryName,
    .interfaceVersion = kTextRecognizerModuleVersion,
    .isComplete = [](const TextRecognizerModuleEntry& entry) { return entry.create && entry.installedLanguageData; },
    .incompleteDetail = "the entry is incomplete",
    // Unloaded on every refusal: nothing of it is used.
    .refused = platform::RefusedModule::unloaded,
};

// A recogniser of the module, which keeps the module's object alive while it lives.
class ModuleRecognizer final : public TextRecognizer {
public:
    ModuleRecognizer(std::shared_ptr<TextRecognizerModule> module, std::unique_ptr<TextRecognizer> recognizer)
        : module_(std::move(module)), recognizer_(std::move(recognizer)) {}

    QCoro::Task<std::string> recognize(QImage image) override { return recognizer_->recognize(std::move(image)); }
    void releaseEngines() override {
        recognizer_->releaseEngines();
        module_->giveBackLibraryPages();
    }
    void pinLanguages(const std::vector<std::string>& codes) override { recognizer_->pinLanguages(codes); }

private:
    std::shared_ptr<TextRecognizerModule> module_;
    std::unique_ptr<TextRecognizer> recognizer_;
};

// What `read` returns from the process's maps; nothing where they cannot be read (the module's
// pages then stay resident, and why is logged).
template <class Read>
auto orNothing(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::system_error& error) {
        runtime::logger("TextRecognition")->warn("the recognition libraries' pages will stay: {}", error.what());
        return {};
    }
}

// The files the module's loads brought into the process, for every module object: the module stays
// loaded, so a later load (the settings and the capture queue each load it) maps nothing new,
// and only the first one sees what the module needs.
platform::LibraryPages recordLoadedFiles(const std::set<std::string>& mappedBefore) {
    static std::mutex mutex;
    static std::set<std::string> recorded;
    const platform::LibraryPages added =
        mappedBefore.empty() ? platform::LibraryPages() : orNothing([&] { return platform::LibraryPages::mappedSince(mappedBefore); });
    std::lock_guard lock(mutex);
    recorded.insert(added.files().begin(), added.files().end());
    return platform::LibraryPages(recorded);
}

}  // namespace

TextRecognizerModuleError::TextRecognizerModuleError(const platform::ModuleLoadError& error)
    : TextRecognitionError(error.what()), reason_(error.reason()) {}

QString TextRecognizerModule::defaultFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" NUVLO_MODULE_FOLDER_FROM_PROGRAM));
}

QString TextRecognizerModule::fileName() { return QStringLiteral("libtext-recognition.so"); }

std::shared_ptr<TextRecognizerModule> TextRecognizerModule::load(const QString& folder) {
    const QString path = QDir(folder).filePath(fileName());
    auto library = std::make_unique<QLibrary>(path);
    const std::set<std::string> mappedBefore = orNothing([] { return platform::LibraryPages::mappedFiles(); });
    try {
        const TextRecognizerModuleEntry& entry = platform::loadModuleEntry(*library, path, kEntryPoint);
        auto module = std::shared_ptr<TextRecognizerModule>(new TextRecognizerModule(path, std::move(library), &entry));
        module->pages_ = recordLoadedFiles(mappedBefore);
        return module;
    } catch (const platform::ModuleLoadError& error) {
        throw TextRecognizerModuleError(error);
    }
}

TextRecognizerModule::TextRecognizerModule(QString path, std::unique_ptr<QLibrary> library, const TextRecognizerModuleEntry* entry)
    : path_(std::move(path)), library_(std::move(library)), entry_(entry) {}

void TextRecognizerModule::giveBackLibraryPages() {
    try {
        const std::size_t given = pages_.giveBack();
        runtime::logger("TextRecognition")->debug("gave back {} KiB of the recognition libraries' pages", given / 1024);
    } catch (const std::system_error& error) {
        runtime::logger("TextRecognition")->warn("the recognition libraries' pages stay: {}", error.what());
    }
}

TextRecognizerModule::~TextRecognizerModule() = default;

std::shared_ptr<TextRecognizer> TextRecognizerModule::makeRecognizer(const TesseractRecognizer::Options& options) {
    std::unique_ptr<TextRecognizer> recognizer(entry_->create(options));
    return std::make_shared<ModuleRecognizer>(shared_from_this(), std::move(recognizer));
}

std::vector<std::string> TextRecognizerModule::installedLanguageData(const std::string& dataPath) const {
    return entry_->installedLanguageData(dataPath);
}

}  // namespace nuvlo::capture
