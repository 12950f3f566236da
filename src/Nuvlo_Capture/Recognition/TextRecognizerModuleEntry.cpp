// The text recognition module's entry: built into the module only, never into the program.
#include "Nuvlo_Capture/Recognition/TextRecognizerModuleEntry.h"

namespace nuvlo::capture {

namespace {

TextRecognizer* create(const TesseractRecognizer::Options& options) { return new TesseractRecognizer(options); }

std::vector<std::string> installedLanguageData(const std::string& dataPath) {
    return TesseractRecognizer::installedLanguageData(dataPath);
}

constexpr TextRecognizerModuleEntry kEntry{kTextRecognizerModuleVersion, &create, &installedLanguageData};

}  // namespace

}  // namespace nuvlo::capture

extern "C" __attribute__((visibility("default"))) const nuvlo::capture::TextRecognizerModuleEntry* nuvloTextRecognizerModuleEntry() {
    return &nuvlo::capture::kEntry;
}
