#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Nuvlo_Capture/Recognition/LanguageCodes.h"
#include "Nuvlo_Capture/Recognition/PageReading.h"
#include "Nuvlo_Capture/Recognition/RecognitionEngines.h"
#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"

namespace nuvlo::capture {

TesseractRecognizer::TesseractRecognizer() : TesseractRecognizer(Options{}) {}

TesseractRecognizer::TesseractRecognizer(Options options) : engines_(std::make_shared<RecognitionEngines>()) {
    engines_->dataPath = options.dataPath;
    engines_->missingLanguage = std::move(options.missingLanguage);
    // Reading the lines is most of a text-heavy capture's time and spreads evenly over the
    // engines; the engines' memory goes with the queue's idle release, so a core's worth of
    // engines costs memory only while captures come.
    engines_->limit = options.engines > 0 ? options.engines : std::clamp(QThread::idealThreadCount() - 1, 1, RecognitionEngines::kMostEngines);
    engines_->mostMiB = RecognitionEngines::kEngineMiBPerReader * static_cast<std::size_t>(engines_->limit);
    engines_->pool.setMaxThreadCount(engines_->limit);
    engines_->pool.setExpiryTimeout(-1);

    // English always loads, so the other languages are checked against what this engine finds.
    auto probe = engines_->make("eng");
    probe->GetAvailableLanguagesAsVector(&engines_->installed);
    for (const auto& tag : RecognitionLanguages::automatic().tags) {
        if (const std::string code = tesseractCode(tag); !code.empty()) engines_->preferred.push_back(code);
    }
    // The desktop's own languages, in the order the user ranked them (LANGUAGE may list several).
    std::vector<std::string> settings;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) settings.push_back(qEnvironmentVariable(name).toStdString());
    for (const auto& code : desktopLanguages(settings)) {
        if (!LanguageCodes::isInstalled(engines_->preferred, code)) engines_->preferred.push_back(code);
    }
    if (options.languages.tags.empty()) {
        const std::vector<std::string> own = ownLanguages(engines_->installed);
        engines_->own = LanguageCodes::join(own);
        const bool allLatin = LanguageCodes::split(ScriptLanguages::installedFor("Latin", own, {})).size() == own.size();
        // An engine of several languages reads each line in its first language, and again in the
        // others wherever a word of that reading is doubtful: a page of the desktop's own script,
        // read first in English, was read twice throughout (a dense Ukrainian table took 2.4 times
        // the CPU of one engine of Ukrainian). The desktop's language leads, so its pages are read
        // once; an English page is read in it only in its sample, before English alone reads it.
        std::vector<std::string> desktopFirst(own.rbegin(), own.rend());
        engines_->reader = allLatin && !own.empty() ? own.back() : LanguageCodes::join(desktopFirst);
        engines_->inUse = engines_->reader;
        // The first reading of most captures is in English alone: the probe is that engine.
        if (engines_->reader == "eng") {
            engines_->counted("eng", 1);
            engines_->idle["eng"].push_back(std::move(probe));
        }
        return;
    }
    std::string codes;
    for (const auto& tag : options.languages.tags) {
        const std::string code = tesseractCode(tag);
        if (code.empty() || !LanguageCodes::isInstalled(engines_->installed, code)) continue;
        if (LanguageCodes::isListed(codes, code)) continue;
        codes += (codes.empty() ? "" : "+") + code;
    }
    if (codes.empty()) codes = "eng";
    engines_->pinned = codes;
    engines_->inUse = codes;
    if (codes == "eng") {
        engines_->counted("eng", 1);
        engines_->idle["eng"].push_back(std::move(probe));
    }
}

// A recognition still running holds the engines through its own reference; a preparation is
// waited for, to the end of the engine it is making.
TesseractRecognizer::~TesseractRecognizer() {
    engines_->stopPreparing = true;
    if (preparation_) preparation_->waitForDone();
}

void TesseractRecognizer::releaseEngines() { engines_->dropIdle(); }

void TesseractRecognizer::prepareEngines() {
    if (!preparation_) {
        preparation_ = std::make_unique<QThreadPool>();
        preparation_->setMaxThreadCount(1);
        preparation_->setObjectName(QStringLiteral("recognition-engines-preparation"));
    }
    // One at a time: a second would only make what the first is making.
    if (preparation_->activeThreadCount() > 0) return;
    preparation_->start([this] {
        // Nice 10, as the module's own preparation: beside busy programs it takes little of the
        // machine, on a quiet one the engines are ready well before the selection is done. The
        // pool's thread runs nothing else, so the lowered priority touches no other work.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        try {
            prepareEnginesBlocking();
        } catch (const TextRecognitionError&) {
            // Nothing more is made ahead: the reading makes the engine again and reports why it
            // cannot.
        }
    });
}

void TesseractRecognizer::prepareEnginesBlocking() {
    std::string languages;
    {
        std::lock_guard lock(engines_->mutex);
        languages = engines_->pinned;
    }
    const bool pinned = !languages.empty();
    if (!pinned) languages = engines_->reader;
    // One engine first: the layout reads with it before any line is read; then the script
    // detection's, which the lines the user's own languages read doubtfully go to (pinned
    // languages read every line themselves); then the rest of the readers, each reading its share
    // of the lines.
    engines_->prepare(languages, 1);
    if (!pinned && LanguageCodes::isInstalled(engines_->installed, RecognitionEngines::kScriptDetection)) engines_->prepare(RecognitionEngines::kScriptDetection, 1);
    engines_->prepare(languages, static_cast<std::size_t>(engines_->limit));
}

void TesseractRecognizer::waitForPreparation() {
    if (preparation_) preparation_->waitForDone();
}

int TesseractRecognizer::engineCount() const {
    std::lock_guard lock(engines_->mutex);
    return engines_->made;
}

std::size_t TesseractRecognizer::engineMemoryMiB() const {
    std::lock_guard lock(engines_->mutex);
    return engines_->heldMiB;
}

std::size_t TesseractRecognizer::engineMemoryPeakMiB() {
    std::lock_guard lock(engines_->mutex);
    return std::exchange(engines_->peakHeldMiB, engines_->heldMiB);
}

std::string TesseractRecognizer::languageCodes() const {
    std::lock_guard lock(engines_->mutex);
    return engines_->inUse;
}

std::vector<std::string> TesseractRecognizer::installedLanguages() const { return engines_->installed; }

std::vector<std::string> TesseractRecognizer::installedLanguageData(const std::string& dataPath) {
    tesseract::TessBaseAPI engine;
    engine.SetVariable("debug_file", "/dev/null");
    std::vector<std::string> installed;
    if (engine.Init(dataPath.empty() ? nullptr : dataPath.c_str(), "eng", tesseract::OEM_LSTM_ONLY) != 0) return installed;
    engine.GetAvailableLanguagesAsVector(&installed);
    return installed;
}

void TesseractRecognizer::pinLanguages(const std::vector<std::string>& codes) {
    std::string joined;
    for (const auto& code : codes) {
        if (code == RecognitionEngines::kScriptDetection || !LanguageCodes::isInstalled(engines_->installed, code)) continue;
        if (LanguageCodes::isListed(joined, code)) continue;
        joined += (joined.empty() ? "" : "+") + code;
    }
    std::lock_guard lock(engines_->mutex);
    engines_->pinned = joined;
    if (!joined.empty()) engines_->inUse = joined;
}

std::string TesseractRecognizer::recognizeBlocking(const QImage& image) { return PageReading(engines_, image).text(); }

QCoro::Task<std::string> TesseractRecognizer::recognize(QImage image) {
    // The engines outlive this recogniser while a recognition runs.
    QFuture<std::string> reading =
        QtConcurrent::run([engines = engines_, image = std::move(image)] { return PageReading(engines, image).text(); });
    std::string text;
    try {
        text = co_await reading;
    } catch (const QUnhandledException& wrapped) {
        // The future carries an error of the reading thread that is no QException wrapped, its
        // type and message hidden: the caller gets the reading's own error.
        if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
        throw;
    }
    co_return text;
}

}  // namespace nuvlo::capture

