#include "Nuvlo_Capture/Recognition/JoinedWords.h"

#include <QString>
#include <QStringList>

namespace nuvlo::capture {

namespace {

// Letters, marks and digits of Hebrew, Arabic (with its presentation forms), Devanagari and Thai.
bool isJoinedScript(char32_t c) {
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x0900 && c <= 0x097F) || (c >= 0x0E00 && c <= 0x0E7F);
}

bool isLatinOrDigit(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

JoinedWords JoinedWords::of(const std::string& text) {
    JoinedWords counted;
    for (const QString& word : QString::fromStdString(text).split(u' ', Qt::SkipEmptyParts)) {
        bool joined = false, latin = false;
        for (const char32_t c : word.toStdU32String()) {
            joined = joined || isJoinedScript(c);
            latin = latin || isLatinOrDigit(c);
        }
        counted.words += joined ? 1 : 0;
        counted.mixed += joined && latin ? 1 : 0;
    }
    return counted;
}

}  // namespace nuvlo::capture
