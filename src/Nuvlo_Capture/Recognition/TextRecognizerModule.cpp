#include "Nuvlo_Capture/Recognition/TextRecognizerModule.h"

#include <QCoreApplication>
#include <QDir>

#include <string>

#include "Nuvlo_Capture/Recognition/TextRecognizerModuleEntry.h"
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
    // The module's libraries stay loaded and their code and constants stay mapped: those pages
    // are the files' own, which the system drops from memory by itself when it needs the room.
    void releaseEngines() override { recognizer_->releaseEngines(); }
    void prepareEngines() override { recognizer_->prepareEngines(); }
    void pinLanguages(const std::vector<std::string>& codes) override { recognizer_->pinLanguages(codes); }

private:
    std::shared_ptr<TextRecognizerModule> module_;
    std::unique_ptr<TextRecognizer> recognizer_;
};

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
    try {
        const TextRecognizerModuleEntry& entry = platform::loadModuleEntry(*library, path, kEntryPoint);
        return std::shared_ptr<TextRecognizerModule>(new TextRecognizerModule(path, std::move(library), &entry));
    } catch (const platform::ModuleLoadError& error) {
        throw TextRecognizerModuleError(error);
    }
}

TextRecognizerModule::TextRecognizerModule(QString path, std::unique_ptr<QLibrary> library, const TextRecognizerModuleEntry* entry)
    : path_(std::move(path)), library_(std::move(library)), entry_(entry) {}

TextRecognizerModule::~TextRecognizerModule() = default;

std::shared_ptr<TextRecognizer> TextRecognizerModule::makeRecognizer(const TesseractRecognizer::Options& options) {
    std::unique_ptr<TextRecognizer> recognizer(entry_->create(options));
    return std::make_shared<ModuleRecognizer>(shared_from_this(), std::move(recognizer));
}

std::vector<std::string> TextRecognizerModule::installedLanguageData(const std::string& dataPath) const {
    return entry_->installedLanguageData(dataPath);
}

}  // namespace nuvlo::capture
