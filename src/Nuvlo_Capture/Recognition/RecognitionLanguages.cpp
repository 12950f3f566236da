#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"

// The languages a capture is read in and their Tesseract codes: tables the program needs without
// the recognition module (the settings list the user's own languages), and the module with it.

namespace nuvlo::capture {

namespace {

// Tesseract names its data by the ISO 639-2 (terminology) code of the language, as "ara", "deu",
// "heb" or "ukr", except where one language has data per script or an older name.
const std::map<std::string, std::string>& tesseractCodeExceptions() {
    static const std::map<std::string, std::string> codes{
        {"zh", "chi_sim"}, {"zh-Hans", "chi_sim"}, {"zh-CN", "chi_sim"}, {"zh-SG", "chi_sim"},
        {"zh-Hant", "chi_tra"}, {"zh-TW", "chi_tra"}, {"zh-HK", "chi_tra"}, {"zh-MO", "chi_tra"},
        {"nb", "nor"}, {"no", "nor"}, {"nn", "nor"},
    };
    return codes;
}

bool isInstalled(const std::vector<std::string>& installed, const std::string& code) {
    return std::find(installed.begin(), installed.end(), code) != installed.end();
}

// The desktop's language as its programs' messages take it: LC_ALL, else LC_MESSAGES, else LANG,
// read when asked (the system locale is read once, when the program starts).
QLocale desktopLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return QLocale(value);
    }
    return QLocale::system();
}

}  // namespace

RecognitionLanguages RecognitionLanguages::automatic() {
    RecognitionLanguages languages{{"en-US"}};
    const QLocale locale = desktopLocale();
    // Chinese is told apart by its script, every other language by its name alone.
    std::string tag = QLocale::languageToCode(locale.language()).toStdString();
    if (locale.language() == QLocale::Chinese) {
        tag = locale.script() == QLocale::TraditionalChineseScript ? "zh-Hant" : "zh-Hans";
    }
    if (TesseractRecognizer::tesseractCode(tag) != "eng") languages.tags.push_back(tag);
    return languages;
}

RecognitionLanguages RecognitionLanguages::fixedList() {
    return {{"zh-Hans", "zh-Hant", "en-US", "fr-FR", "it-IT", "de-DE", "es-ES", "pt-BR"}};
}

std::vector<std::string> TesseractRecognizer::ownLanguages(const std::vector<std::string>& installed) {
    std::vector<std::string> codes;
    for (const auto& tag : RecognitionLanguages::automatic().tags) {
        const std::string code = tesseractCode(tag);
        if (isInstalled(installed, code) && !isInstalled(codes, code)) codes.push_back(code);
    }
    return codes;
}

std::vector<std::string> TesseractRecognizer::desktopLanguages(const std::vector<std::string>& settings) {
    std::vector<std::string> codes;
    for (const auto& setting : settings) {
        for (const QString& entry : QString::fromStdString(setting).split(':', Qt::SkipEmptyParts)) {
            // "sr_RS.UTF-8@latin": the language and region, without the character set and variant.
            std::string tag = entry.section('.', 0, 0).section('@', 0, 0).toStdString();
            std::replace(tag.begin(), tag.end(), '_', '-');
            if (tag == "C" || tag == "POSIX") continue;
            const std::string code = tesseractCode(tag);
            if (!code.empty() && !isInstalled(codes, code)) codes.push_back(code);
        }
    }
    return codes;
}

std::string TesseractRecognizer::tesseractCode(const std::string& tag) {
    // The longest known prefix decides: "zh-Hant-TW" is read as "zh-Hant".
    const auto& exceptions = tesseractCodeExceptions();
    for (std::string prefix = tag; !prefix.empty();) {
        if (const auto found = exceptions.find(prefix); found != exceptions.end()) return found->second;
        const auto dash = prefix.find_last_of("-_");
        prefix = dash == std::string::npos ? std::string() : prefix.substr(0, dash);
    }
    const std::string primary = tag.substr(0, tag.find_first_of("-_"));
    const QLocale::Language language = QLocale::codeToLanguage(QString::fromStdString(primary));
    if (language == QLocale::AnyLanguage || language == QLocale::C) return {};
    return QLocale::languageToCode(language, QLocale::ISO639Part2T | QLocale::ISO639Part3).toStdString();
}

std::string TesseractRecognizer::languageName(const std::string& code) {
    // The data Tesseract names by something other than a language, or by one language in two forms.
    static const std::map<std::string, std::string> special{
        {"chi_sim", "Chinese (Simplified)"}, {"chi_tra", "Chinese (Traditional)"},
        {"equ", "Mathematical equations"},  {"osd", "Orientation and script detection"},
        {"frk", "German (Fraktur)"},         {"deu_latf", "German (Fraktur)"},
        {"enm", "Middle English"},           {"frm", "Middle French"},
        {"ita_old", "Old Italian"},          {"spa_old", "Old Spanish"},
        {"aze_cyrl", "Azerbaijani (Cyrillic)"}, {"srp_latn", "Serbian (Latin)"},
        {"uzb_cyrl", "Uzbek (Cyrillic)"},      {"nor", "Norwegian"},
    };
    if (const auto found = special.find(code); found != special.end()) return found->second;
    if (code.starts_with("script/")) return code.substr(7) + " script";
    for (const std::string_view suffix : {"_vert"}) {
        if (code.ends_with(suffix)) return languageName(code.substr(0, code.size() - suffix.size())) + " (vertical)";
    }
    const QLocale::Language language =
        QLocale::codeToLanguage(QString::fromStdString(code), QLocale::ISO639Part2T | QLocale::ISO639Part2B | QLocale::ISO639Part3);
    if (language == QLocale::AnyLanguage || language == QLocale::C) return code;
    return QLocale::languageToString(language).toStdString();
}

}  // namespace nuvlo::capture
