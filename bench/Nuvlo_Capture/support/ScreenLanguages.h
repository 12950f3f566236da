#pragma once

// The languages the recognition benchmark draws screens in: where their text comes from (the
// gettext catalogues and Hunspell dictionaries Debian installs), the script their letters must be
// in, the Tesseract code a peer is told, the fonts a desktop draws them with, and the packages a
// user lacking their data should be offered.

#include <QChar>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace nuvlo::bench {

// Four kinds of face, the same kind for every script where Debian ships one: a sans serif UI face,
// a serif book face, a monospaced editor face and a second sans serif of another maker.
enum class FontSlot { sans, serif, mono, otherSans };
inline const char* fontSlotName(FontSlot slot) {
    switch (slot) {
    case FontSlot::sans: return "sans";
    case FontSlot::serif: return "serif";
    case FontSlot::mono: return "mono";
    case FontSlot::otherSans: return "other-sans";
    }
    return "";
}

struct ScreenLanguage {
    QString code;           // the catalogues' folder under /usr/share/locale ("pl", "zh_CN")
    QString name;           // "Polish"
    QString tesseract;      // what a peer is told ("pol")
    QString dictionary;     // the prefix of its Hunspell dictionary ("pl_PL"); empty: none ships
    bool useOriginals;      // English: the catalogues' original messages, not their translations
    bool rightToLeft;
    std::vector<QChar::Script> scripts;  // the scripts its letters are written in
    // Candidates of each slot, the first installed one is used.
    std::array<QStringList, 4> families;
    // Any of these offered where its data is missing is right: the language's own package or the
    // package of its script's model.
    QStringList packages;
    // Scripts that write words without spaces between them: their units of text are whole
    // messages, never split at spaces.
    bool unspaced = false;

    // The installed family of `slot`, else the first installed of the sans slot.
    QString family(FontSlot slot) const {
        for (const QString& candidate : families[static_cast<int>(slot)]) {
            if (QFontDatabase::hasFamily(candidate)) return candidate;
        }
        for (const QString& candidate : families[0]) {
            if (QFontDatabase::hasFamily(candidate)) return candidate;
        }
        return families[0].value(0);
    }
};

inline const std::vector<ScreenLanguage>& screenLanguages() {
    using S = QChar::Script;
    const std::array<QStringList, 4> latin{QStringList{"Noto Sans"}, QStringList{"Noto Serif"},
                                           QStringList{"Noto Sans Mono", "DejaVu Sans Mono"},
                                           QStringList{"Liberation Sans", "DejaVu Sans"}};
    // Liberation draws neither Greek tonos well nor Vietnamese stacked marks in every version:
    // DejaVu is the other maker there.
    const std::array<QStringList, 4> wide{QStringList{"Noto Sans"}, QStringList{"Noto Serif"},
                                          QStringList{"Noto Sans Mono", "DejaVu Sans Mono"},
                                          QStringList{"DejaVu Sans"}};
    const auto cjk = [](const QString& region, const QString& other) {
        return std::array<QStringList, 4>{QStringList{"Noto Sans CJK " + region}, QStringList{"Noto Serif CJK " + region},
                                          QStringList{"Noto Sans Mono CJK " + region}, QStringList{other, "Noto Sans CJK " + region}};
    };
    static const std::vector<ScreenLanguage> all{
        {"en", "English", "eng", "en_US", true, false, {S::Script_Latin}, latin, {"tesseract-ocr-eng"}},
        {"de", "German", "deu", "de_DE", false, false, {S::Script_Latin}, latin, {"tesseract-ocr-deu", "tesseract-ocr-script-latn"}},
        {"fr", "French", "fra", "fr_FR", false, false, {S::Script_Latin}, latin, {"tesseract-ocr-fra", "tesseract-ocr-script-latn"}},
        {"es", "Spanish", "spa", "es_ES", false, false, {S::Script_Latin}, latin, {"tesseract-ocr-spa", "tesseract-ocr-script-latn"}},
        {"pt_BR", "Portuguese", "por", "pt_BR", false, false, {S::Script_Latin}, latin, {"tesseract-ocr-por", "tesseract-ocr-script-latn"}},
        {"it", "Italian", "ita", "it_IT", false, false, {S::Script_Latin}, latin, {"tesseract-ocr-ita", "tesseract-ocr-script-latn"}},
        {"pl", "Polish", "pol", "pl_PL", false, false, {S::Script_Latin}, latin, {"tesseract-ocr-pol", "tesseract-ocr-script-latn"}},
        {"cs", "Czech", "ces", "cs_CZ", false, false, {S::Script_Latin}, latin, {"tesseract-ocr-ces", "tesseract-ocr-script-latn"}},
        {"tr", "Turkish", "tur", "tr_TR", false, false, {S::Script_Latin}, latin, {"tesseract-ocr-tur", "tesseract-ocr-script-latn"}},
        {"vi", "Vietnamese", "vie", "vi_VN", false, false, {S::Script_Latin}, wide, {"tesseract-ocr-vie", "tesseract-ocr-script-viet"}},
        {"ru", "Russian", "rus", "ru_RU", false, false, {S::Script_Cyrillic}, latin, {"tesseract-ocr-rus", "tesseract-ocr-script-cyrl"}},
        {"uk", "Ukrainian", "ukr", "uk_UA", false, false, {S::Script_Cyrillic}, latin, {"tesseract-ocr-ukr", "tesseract-ocr-script-cyrl"}},
        {"el", "Greek", "ell", "el_GR", false, false, {S::Script_Greek}, wide, {"tesseract-ocr-ell", "tesseract-ocr-script-grek"}},
        {"ar", "Arabic", "ara", "ar", false, true, {S::Script_Arabic},
         {QStringList{"Noto Sans Arabic"}, QStringList{"Noto Naskh Arabic"}, QStringList{"DejaVu Sans Mono", "Noto Sans Arabic"},
          QStringList{"Noto Kufi Arabic", "DejaVu Sans"}},
         {"tesseract-ocr-ara", "tesseract-ocr-script-arab"}},
        {"he", "Hebrew", "heb", "he_IL", false, true, {S::Script_Hebrew},
         {QStringList{"Noto Sans Hebrew"}, QStringList{"Noto Serif Hebrew"}, QStringList{"DejaVu Sans Mono", "FreeMono"},
          QStringList{"DejaVu Sans", "FreeSans"}},
         {"tesseract-ocr-heb", "tesseract-ocr-script-hebr"}},
        {"hi", "Hindi", "hin", "hi_IN", false, false, {S::Script_Devanagari},
         {QStringList{"Noto Sans Devanagari"}, QStringList{"Noto Serif Devanagari"}, QStringList{"Lohit Devanagari"},
          QStringList{"FreeSans", "Lohit Devanagari"}},
         {"tesseract-ocr-hin", "tesseract-ocr-script-deva"}},
        {"zh_CN", "Simplified Chinese", "chi_sim", "", false, false, {S::Script_Han}, cjk("SC", "WenQuanYi Zen Hei"),
         {"tesseract-ocr-chi-sim", "tesseract-ocr-script-hans"}, true},
        {"zh_TW", "Traditional Chinese", "chi_tra", "", false, false, {S::Script_Han}, cjk("TC", "WenQuanYi Zen Hei"),
         {"tesseract-ocr-chi-tra", "tesseract-ocr-script-hant"}, true},
        {"ja", "Japanese", "jpn", "", false, false, {S::Script_Hiragana, S::Script_Katakana, S::Script_Han}, cjk("JP", "IPAGothic"),
         {"tesseract-ocr-jpn", "tesseract-ocr-script-jpan"}, true},
        {"ko", "Korean", "kor", "ko_KR", false, false, {S::Script_Hangul}, cjk("KR", "NanumGothic"),
         {"tesseract-ocr-kor", "tesseract-ocr-script-hang"}},
        {"th", "Thai", "tha", "th_TH", false, false, {S::Script_Thai},
         {QStringList{"Noto Sans Thai"}, QStringList{"Noto Serif Thai"}, QStringList{"Tlwg Mono", "Noto Sans Thai"},
          QStringList{"Loma", "Garuda", "Noto Looped Thai"}},
         {"tesseract-ocr-tha", "tesseract-ocr-script-thai"}, true},
    };
    return all;
}

inline const ScreenLanguage* findScreenLanguage(const QString& code) {
    for (const auto& language : screenLanguages()) {
        if (language.code == code) return &language;
    }
    return nullptr;
}

}  // namespace nuvlo::bench
