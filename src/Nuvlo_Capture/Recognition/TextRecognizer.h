#pragma once

// Reading the text in a captured image: the lines found, top candidate of each, joined with one
// line feed between them and none at the end; the empty string when there is no text.

#include <QCoroTask>
#include <QImage>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nuvlo::capture {

class RecognitionEngines;

// Recognition could not run (no language data, the engine refused the image).
class TextRecognitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the capture queue needs of a recogniser; awaited on the main thread, working elsewhere.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    // Throws TextRecognitionError.
    virtual QCoro::Task<std::string> recognize(QImage image) = 0;
    // Lets go of what the recogniser keeps loaded between recognitions; the next recognition
    // loads it again.
    virtual void releaseEngines() {}
    // Makes ahead, in the background at a low priority, what the next recognition most likely
    // needs loaded, so that it finds it made (a capture is about to come: the user is selecting).
    // Returns at once; what it made goes with releaseEngines() like the rest.
    virtual void prepareEngines() {}
    // Reads every capture from now on in these languages (Tesseract codes, "deu", "eng"); none:
    // the recogniser chooses them itself.
    virtual void pinLanguages(const std::vector<std::string>& codes) { (void)codes; }
};

// The languages a capture is read in.
struct RecognitionLanguages {
    // Language tags in order of preference ("en-US", "zh-Hans", ...).
    std::vector<std::string> tags;

    // English, then the language of the user's locale when it is another one.
    static RecognitionLanguages automatic();
    // The fixed list of earlier systems: "zh-Hans", "zh-Hant", "en-US", "fr-FR", "it-IT",
    // "de-DE", "es-ES", "pt-BR".
    static RecognitionLanguages fixedList();
};

// Tesseract 5 (LSTM engine) behind a small pool of long-lived engines on worker threads: one
// layout pass finds the text lines, and a sample of the widest, read in the user's own languages
// (English and the locale's), decides the page's script and language (the script detection names
// the script where they read it unsurely; the commonest words name a Latin language). The page is
// then read once in that language, several lines at once. Lines read unsurely go to the script
// detection, stacked, and are read again in their script's languages; lines whose words are
// another Latin language's are read again in it. Small text is enlarged before it is read.
// Engines stay loaded for the languages of the latest capture only, within a memory bound.
class TesseractRecognizer final : public TextRecognizer {
public:
    struct Options {
        // The languages every capture is read in; empty: the user's own first, and the lines
        // they read doubtfully in the installed languages that fit them.
        RecognitionLanguages languages;
        // Engines reading lines at the same time; 0: one per spare core, up to four.
        int engines = 0;
        // Where the language data lies; empty: Tesseract's own default (or TESSDATA_PREFIX).
        std::string dataPath;
        // Told, on a recognition's thread, the first time a capture shows text of a language
        // whose data is not installed: the language's name ("Korean", "Polish") and the Debian
        // package that brings it; once a language.
        std::function<void(const std::string& language, const std::string& package)> missingLanguage;
    };

    // Loads the engines; throws TextRecognitionError when no requested language has data.
    explicit TesseractRecognizer(Options options);
    TesseractRecognizer();
    ~TesseractRecognizer() override;
    TesseractRecognizer(const TesseractRecognizer&) = delete;
    TesseractRecognizer& operator=(const TesseractRecognizer&) = delete;

    QCoro::Task<std::string> recognize(QImage image) override;
    // Drops every engine not reading now (each holds tens of megabytes); one still reading is
    // dropped when it is done. Safe from any thread.
    void releaseEngines() override;
    // Makes the engines of the user's own languages (or the pinned ones), one for each engine that
    // may read at once, and the script detection's (unless pinned), on a thread of low priority; never beyond the
    // memory bound, and only as many as are not idle already. One preparation at a time: a call
    // while one runs does nothing.
    void prepareEngines() override;
    // The same, on the calling thread (never the main thread).
    void prepareEnginesBlocking();
    // Returns once no preparation runs.
    void waitForPreparation();
    // Codes without installed data are left out; when none is left, detection goes on.
    void pinLanguages(const std::vector<std::string>& codes) override;
    // Engines loaded now, reading or not, and about what they hold (MiB): at most a share for each
    // engine that may read at once, beyond which the engines of the languages used longest ago go.
    int engineCount() const;
    std::size_t engineMemoryMiB() const;
    // The most the engines held at once since the previous call (or the recogniser was made).
    std::size_t engineMemoryPeakMiB();
    // The same, blocking the calling thread (never the main thread).
    std::string recognizeBlocking(const QImage& image);

    // The Tesseract language codes in use, joined with '+' ("eng+deu"): the pinned ones, or
    // those the latest capture was read in.
    std::string languageCodes() const;
    // The Tesseract codes of the installed language data ("eng", "osd", "chi_sim", ...).
    std::vector<std::string> installedLanguages() const;
    // The same, without a recogniser: loads the English data for a moment (some tens of
    // milliseconds); empty when not even that is installed.
    static std::vector<std::string> installedLanguageData(const std::string& dataPath = {});

    // The user's own languages (English and the locale's) among `installed`, as Tesseract codes:
    // every capture is read in them first unless the user pinned others.
    static std::vector<std::string> ownLanguages(const std::vector<std::string>& installed);

    // The Tesseract codes of the languages the desktop is set to show, as its settings rank
    // them, each once: `settings` are the values of LANGUAGE (a ':'-separated list), LC_ALL,
    // LC_MESSAGES and LANG ("uk_UA.UTF-8"); "C" and "POSIX" name none. They choose among a
    // script's languages the one to offer where none is installed.
    static std::vector<std::string> desktopLanguages(const std::vector<std::string>& settings);

    // The Tesseract code of a language tag ("de-DE" -> "deu"), empty when there is none.
    static std::string tesseractCode(const std::string& tag);
    // What the user reads for a Tesseract code: the language's English name ("deu" -> "German",
    // "chi_tra" -> "Chinese (Traditional)", "script/Latin" -> "Latin script"); the code itself
    // when it names no language.
    static std::string languageName(const std::string& code);

private:
    std::shared_ptr<RecognitionEngines> engines_;
    // Runs the preparations; its one thread is lowered in priority and runs nothing else.
    std::unique_ptr<QThreadPool> preparation_;
};

}  // namespace nuvlo::capture
