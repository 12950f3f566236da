#include "Nuvlo_Capture/Recognition/TextRecognizerModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <set>
#include <string>
#include <system_error>

#include "Nuvlo_Capture/Recognition/TextRecognizerModuleEntry.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::capture {

namespace {

const char* describe(TextRecognizerModuleError::Reason reason) {
    using Reason = TextRecognizerModuleError::Reason;
    switch (reason) {
    case Reason::notFound: return "no text recognition module at";
    case Reason::notLoadable: return "cannot load the text recognition module";
    case Reason::noEntry: return "no entry function in the text recognition module";
    case Reason::wrongVersion: return "another interface version in the text recognition module";
    }
    return "cannot use the text recognition module";
}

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

}  // namespace

TextRecognizerModuleError::TextRecognizerModuleError(Reason reason, const QString& path, const QString& detail)
    : TextRecognitionError(std::string(describe(reason)) + " " + path.toStdString() +
                           (detail.isEmpty() ? std::string() : ": " + detail.toStdString())),
      reason_(reason) {}

QString TextRecognizerModule::defaultFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" NUVLO_MODULE_FOLDER_FROM_PROGRAM));
}

QString TextRecognizerModule::fileName() { return QStringLiteral("libtext-recognition.so"); }

std::shared_ptr<TextRecognizerModule> TextRecognizerModule::load(const QString& folder) {
    using Reason = TextRecognizerModuleError::Reason;
    const QString path = QDir(folder).filePath(fileName());
    if (!QFileInfo(path).isFile()) throw TextRecognizerModuleError(Reason::notFound, path, {});
    auto library = std::make_unique<QLibrary>(path);
    const std::set<std::string> mappedBefore = orNothing([] { return platform::LibraryPages::mappedFiles(); });
    if (!library->load()) throw TextRecognizerModuleError(Reason::notLoadable, path, library->errorString());
    // Unloaded on every refusal below: nothing of it is used.
    const auto refuse = [&](Reason reason, const QString& detail) {
        library->unload();
        return TextRecognizerModuleError(reason, path, detail);
    };
    const auto function = reinterpret_cast<TextRecognizerModuleEntryFunction>(library->resolve(kTextRecognizerModuleEntryName));
    const TextRecognizerModuleEntry* entry = function ? function() : nullptr;
    if (!entry) throw refuse(Reason::noEntry, QString::fromLatin1(kTextRecognizerModuleEntryName));
    // The version before anything else: the rest of another version's entry may be shaped otherwise.
    if (entry->interfaceVersion != kTextRecognizerModuleVersion) {
        throw refuse(Reason::wrongVersion,
                     QStringLiteral("version %1, the program needs %2").arg(entry->interfaceVersion).arg(kTextRecognizerModuleVersion));
    }
    if (!entry->create || !entry->installedLanguageData) throw refuse(Reason::noEntry, QStringLiteral("the entry is incomplete"));
    auto module = std::shared_ptr<TextRecognizerModule>(new TextRecognizerModule(path, std::move(library), entry));
    if (!mappedBefore.empty()) module->pages_ = orNothing([&] { return platform::LibraryPages::mappedSince(mappedBefore); });
    return module;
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
