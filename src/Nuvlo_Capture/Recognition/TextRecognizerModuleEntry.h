#pragma once

// What the text recognition module (text-recognition) gives the program. The module holds the
// Tesseract recogniser and is the only part of the program that links Tesseract and Leptonica:
// their libraries and the dozens they pull in (image formats, archives, a network client) are
// mapped only once the first capture is read, not by a program idling in the tray.
//
// The module exports one C function, kTextRecognizerModuleEntryName, returning its entry. The
// entry's version is read before anything else of it, so a module built against another shape
// of this header is refused instead of called.

#include <string>
#include <vector>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"

namespace nuvlo::capture {

inline constexpr int kTextRecognizerModuleVersion = 2;
inline constexpr const char* kTextRecognizerModuleEntryName = "nuvloTextRecognizerModuleEntry";

struct TextRecognizerModuleEntry {
    int interfaceVersion;  // first, so that any module can be asked
    // A new recogniser (TesseractRecognizer's constructor); throws TextRecognitionError.
    TextRecognizer* (*create)(const TesseractRecognizer::Options& options);
    // TesseractRecognizer::installedLanguageData.
    std::vector<std::string> (*installedLanguageData)(const std::string& dataPath);
};

using TextRecognizerModuleEntryFunction = const TextRecognizerModuleEntry* (*)();

}  // namespace nuvlo::capture
