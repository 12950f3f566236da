#include <QFuture>
#include <QLocale>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <tesseract/baseapi.h>
#include <tesseract/pageiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"

namespace nuvlo::capture {

namespace {

const std::map<std::string, std::string>& tesseractCodes() {
    static const std::map<std::string, std::string> codes{
        {"zh-Hans", "chi_sim"}, {"zh-Hant", "chi_tra"}, {"en", "eng"},     {"en-US", "eng"},
        {"fr", "fra"},          {"fr-FR", "fra"},       {"it", "ita"},     {"it-IT", "ita"},
        {"de", "deu"},          {"de-DE", "deu"},       {"es", "spa"},     {"es-ES", "spa"},
        {"pt", "por"},          {"pt-BR", "por"},       {"ja", "jpn"},     {"ko", "kor"},
        {"ru", "rus"},          {"nl", "nld"},          {"pl", "pol"},     {"sv", "swe"},
    };
    return codes;
}

std::string trimmed(const char* text) {
    if (!text) return {};
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
}

// Debian's Tesseract reads each line with OpenMP teams of its own, several threads per engine.
// Our engines already read lines side by side, one thread each, so those teams only oversubscribe
// the machine (and a busy machine many times over). OpenMP reads its environment once, when its
// library loads, before the program could set a limit there; so the limit is set on each thread
// that runs an engine instead: with no active parallel level allowed, a team started on that
// thread runs on that thread alone. Looked up at run time, since a Tesseract built without
// OpenMP brings no OpenMP library and needs no limit.
void holdOpenMPToThisThread() {
    thread_local const bool held = [] {
        using SetMaxActiveLevels = void (*)(int);
        const auto set = reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
        if (set) set(0);
        return true;
    }();
    (void)held;
}

struct LineBox {
    int left, top, width, height;
};

}  // namespace

RecognitionLanguages RecognitionLanguages::automatic() {
    RecognitionLanguages languages{{"en-US"}};
    const QLocale locale = QLocale::system();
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

std::string TesseractRecognizer::tesseractCode(const std::string& tag) {
    const auto& codes = tesseractCodes();
    if (const auto found = codes.find(tag); found != codes.end()) return found->second;
    if (const auto dash = tag.find('-'); dash != std::string::npos) {
        if (const auto found = codes.find(tag.substr(0, dash)); found != codes.end()) return found->second;
    }
    return {};
}

// Engines are made when first needed and kept until released; each is used by one thread at a
// time.
struct TesseractRecognizer::Engines {
    std::string dataPath;
    std::string languages;
    int limit = 1;
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> idle;
    int made = 0;
    // Raised by each release: an engine taken out before it goes back unused.
    int generation = 0;
    QThreadPool pool;  // reads line groups, one thread per engine

    std::unique_ptr<tesseract::TessBaseAPI> make() const {
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        // Tesseract reports resolution guesses and the like on stderr by default.
        engine->SetVariable("debug_file", "/dev/null");
        if (engine->Init(dataPath.empty() ? nullptr : dataPath.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            throw TextRecognitionError("text recognition could not load the language data \"" + languages + "\"");
        }
        return engine;
    }

    // On the thread that is about to use the engine; `takenIn` is set to the generation it is
    // taken out under, for release().
    std::unique_ptr<tesseract::TessBaseAPI> acquire(int& takenIn) {
        holdOpenMPToThisThread();
        std::unique_lock lock(mutex);
        returned.wait(lock, [&] { return !idle.empty() || made < limit; });
        takenIn = generation;
        if (idle.empty()) {
            ++made;
            lock.unlock();
            try {
                return make();
            } catch (...) {
                std::lock_guard relock(mutex);
                --made;
                throw;
            }
        }
        auto engine = std::move(idle.back());
        idle.pop_back();
        return engine;
    }

    // Hands the engine back; `generation` is the one it was taken out under.
    void release(std::unique_ptr<tesseract::TessBaseAPI> engine, int takenIn) {
        engine->Clear();
        {
            std::lock_guard lock(mutex);
            if (takenIn == generation) {
                idle.push_back(std::move(engine));
            } else {
                --made;
            }
        }
        // Destroyed (when dropped) outside the lock.
        engine.reset();
        returned.notify_one();
    }

    void dropIdle() {
        std::vector<std::unique_ptr<tesseract::TessBaseAPI>> dropped;
        bool none = false;
        {
            std::lock_guard lock(mutex);
            ++generation;
            dropped.swap(idle);
            made -= static_cast<int>(dropped.size());
            none = made == 0;
        }
        dropped.clear();
        // The word lists the engines shared stay cached until no engine uses them.
        if (none) tesseract::TessBaseAPI::ClearPersistentCache();
        returned.notify_all();
    }
};

TesseractRecognizer::TesseractRecognizer() : TesseractRecognizer(Options{}) {}

TesseractRecognizer::TesseractRecognizer(Options options) : engines_(std::make_shared<Engines>()) {
    engines_->dataPath = options.dataPath;
    // Reading the lines is most of a text-heavy capture's time and spreads evenly over the
    // engines; the engines' memory goes with the queue's idle release, so a core's worth of
    // engines costs memory only while captures come.
    engines_->limit = options.engines > 0 ? options.engines : std::clamp(QThread::idealThreadCount() - 1, 1, 8);
    engines_->pool.setMaxThreadCount(engines_->limit);
    engines_->pool.setExpiryTimeout(-1);

    // English always loads, so the other languages are checked against what this engine finds.
    engines_->languages = "eng";
    auto probe = engines_->make();
    std::vector<std::string> installed;
    probe->GetAvailableLanguagesAsVector(&installed);
    std::string codes;
    for (const auto& tag : options.languages.tags) {
        const std::string code = tesseractCode(tag);
        if (code.empty() || std::find(installed.begin(), installed.end(), code) == installed.end()) continue;
        if (("+" + codes + "+").find("+" + code + "+") != std::string::npos) continue;
        codes += (codes.empty() ? "" : "+") + code;
    }
    if (codes.empty()) codes = "eng";
    engines_->languages = codes;
    if (codes == "eng") {
        engines_->made = 1;
        engines_->idle.push_back(std::move(probe));
    }
}

// A recognition still running holds the engines through its own reference.
TesseractRecognizer::~TesseractRecognizer() = default;

void TesseractRecognizer::releaseEngines() { engines_->dropIdle(); }

int TesseractRecognizer::engineCount() const {
    std::lock_guard lock(engines_->mutex);
    return engines_->made;
}

const std::string& TesseractRecognizer::languageCodes() const { return engines_->languages; }

std::string TesseractRecognizer::recognizeBlocking(const QImage& image) { return read(engines_, image); }

std::string TesseractRecognizer::read(const std::shared_ptr<Engines>& engines, const QImage& image) {
    if (image.isNull()) throw TextRecognitionError("text recognition was given an empty image");
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const auto setImage = [&](tesseract::TessBaseAPI& engine) {
        engine.SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
    };

    // One layout pass over the whole image finds the lines, in reading order.
    std::vector<LineBox> lines;
    {
        int generation = 0;
        auto engine = engines->acquire(generation);
        engine->SetPageSegMode(tesseract::PSM_AUTO);
        setImage(*engine);
        std::unique_ptr<tesseract::PageIterator> layout(engine->AnalyseLayout());
        if (layout) {
            layout->Begin();
            do {
                if (!PTIsTextType(layout->BlockType())) continue;
                int left = 0, top = 0, right = 0, bottom = 0;
                if (!layout->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
                // A little room around the line, as the line reader expects.
                const int pad = std::max(2, (bottom - top) / 4);
                left = std::max(0, left - pad);
                top = std::max(0, top - pad);
                right = std::min(gray.width(), right + pad);
                bottom = std::min(gray.height(), bottom + pad);
                if (right > left && bottom > top) lines.push_back({left, top, right - left, bottom - top});
            } while (layout->Next(tesseract::RIL_TEXTLINE));
        }
        engines->release(std::move(engine), generation);
    }
    if (lines.empty()) return {};

    // The lines are read in contiguous groups, a few per engine, so the engines stay busy.
    std::vector<std::string> texts(lines.size());
    const std::size_t groups = std::min(lines.size(), static_cast<std::size_t>(engines->limit) * 3);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t g = 0; g < groups; ++g) ranges.emplace_back(lines.size() * g / groups, lines.size() * (g + 1) / groups);
    std::mutex failureMutex;
    std::exception_ptr failure;
    QtConcurrent::blockingMap(&engines->pool, ranges, [&](const std::pair<std::size_t, std::size_t>& range) {
        std::unique_ptr<tesseract::TessBaseAPI> engine;
        int generation = 0;
        try {
            engine = engines->acquire(generation);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            failure = std::current_exception();
            return;
        }
        engine->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        setImage(*engine);
        for (std::size_t i = range.first; i < range.second; ++i) {
            const LineBox& box = lines[i];
            engine->SetRectangle(box.left, box.top, box.width, box.height);
            std::unique_ptr<char[]> text(engine->GetUTF8Text());
            texts[i] = trimmed(text.get());
        }
        engines->release(std::move(engine), generation);
    });
    if (failure) std::rethrow_exception(failure);

    std::string joined;
    for (const auto& text : texts) {
        if (text.empty()) continue;
        if (!joined.empty()) joined += '\n';
        joined += text;
    }
    return joined;
}

QCoro::Task<std::string> TesseractRecognizer::recognize(QImage image) {
    // The engines outlive this recogniser while a recognition runs.
    QFuture<std::string> reading =
        QtConcurrent::run([engines = engines_, image = std::move(image)] { return read(engines, image); });
    co_return co_await reading;
}

}  // namespace nuvlo::capture
