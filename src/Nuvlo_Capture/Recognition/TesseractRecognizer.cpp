#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <tesseract/baseapi.h>
#include <tesseract/pageiterator.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <map>
#include <set>
#include <memory>
#include <mutex>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Nuvlo_Capture/Recognition/FunctionWords.h"
#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"

namespace nuvlo::capture {

namespace {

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

// The language data of Tesseract's orientation-and-script detection.
const std::string kScriptDetection = "osd";
// The height of a line (with the room the layout leaves around it) the script detection is given
// at least: the size it names scripts at, measured on screens of 11-16 px text in 20 languages.
constexpr double kScriptLineHeight = 48;

// A line read with less confidence (Tesseract's mean word confidence, 0 to 100) is read again in
// other languages.
constexpr int kSureLine = 75;
// A page with more than one word in this many missing from its languages' dictionaries is read
// again in other languages, where its words are missing.
constexpr int kFewMisses = 10;

bool isInstalled(const std::vector<std::string>& installed, const std::string& code) {
    return std::find(installed.begin(), installed.end(), code) != installed.end();
}

// The '+'-joined `codes` one by one, and back.
std::vector<std::string> splitCodes(const std::string& codes) {
    std::vector<std::string> split;
    for (std::size_t from = 0; from < codes.size();) {
        const std::size_t plus = std::min(codes.find('+', from), codes.size());
        if (plus > from) split.push_back(codes.substr(from, plus - from));
        from = plus + 1;
    }
    return split;
}

std::string joinCodes(const std::vector<std::string>& codes) {
    std::string joined;
    for (const auto& code : codes) joined += (joined.empty() ? "" : "+") + code;
    return joined;
}

// Whether `code` is one of the '+'-joined `codes`.
bool isListed(const std::string& codes, const std::string& code) {
    return ("+" + codes + "+").find("+" + code + "+") != std::string::npos;
}

// Whether a word is written in Latin letters alone (ASCII and the accented Latin blocks), long
// enough for a dictionary to know it: only such words tell whether a Latin language fits a line.
// Words of other scripts, numbers and code are looked up in no dictionary.
bool isLatinWord(const std::string& word) {
    const std::u32string text = QString::fromStdString(word).toStdU32String();
    std::size_t first = 0, last = text.size();
    const auto isPunctuation = [](char32_t c) { return c < 0x80 && !std::isalnum(static_cast<int>(c)); };
    while (first < last && isPunctuation(text[first])) ++first;
    while (last > first && isPunctuation(text[last - 1])) --last;
    if (last - first < 3) return false;
    for (std::size_t i = first; i < last; ++i) {
        const char32_t c = text[i];
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool accented = c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
        if (!ascii && !accented) return false;
    }
    return true;
}

// What one reading of a line says of itself.
struct LineReading {
    std::string text;
    // Tesseract's mean word confidence, 0 to 100; -1: not read yet.
    int confidence = -1;
    // Latin words long enough to look up, and those of them the languages' dictionaries lack.
    int words = 0;
    int misses = 0;

    // A line in the right languages reads at 85 and more. A line of another script reads at 50
    // and less, or, where its shapes pass for Latin letters (Cyrillic does), as words none of
    // which a dictionary knows: its script is to be found.
    bool unsureShapes() const { return confidence < kSureLine || (words >= 3 && misses == words); }
    // Confidence, less a share for the words missing from the dictionaries: a Latin language
    // reads another one's words with confidence, but they are not its words.
    int score() const { return words > 0 ? confidence - 30 * misses / words : confidence; }
};

struct LineBox {
    int left, top, width, height;
};

// The lines at `which`, one under the other on the page's background, for the script detection.
QImage stacked(const QImage& gray, const std::vector<LineBox>& lines, const std::vector<std::size_t>& which) {
    int width = 0, height = 0;
    for (const std::size_t i : which) {
        width = std::max(width, lines[i].width);
        height += lines[i].height;
    }
    QImage stack(width, height, QImage::Format_Grayscale8);
    // The corner of the first line is background: the layout pads every line.
    stack.fill(gray.pixelColor(lines[which.front()].left, lines[which.front()].top));
    int top = 0;
    for (const std::size_t i : which) {
        const LineBox& box = lines[i];
        for (int row = 0; row < box.height; ++row) {
            std::copy_n(gray.constScanLine(box.top + row) + box.left, box.width, stack.scanLine(top + row));
        }
        top += box.height;
    }
    return stack;
}

}  // namespace

// Engines are made when first needed and kept until released; each is used by one thread at a
// time. Engines differ by the languages they load ("eng+fra", "chi_sim+chi_tra", "osd" for the
// script detection); at most `limit` read at once. Idle engines of each language list are kept
// until the release, so captures in the same languages do not load them again.
struct TesseractRecognizer::Engines {
    std::string dataPath;
    // Set: every capture is read in these languages; empty: each capture's scripts decide.
    std::string pinned;
    // The languages whose data is installed, and the user's own (Tesseract codes), which lead
    // their script's list.
    std::vector<std::string> installed;
    std::vector<std::string> preferred;
    // The user's own languages with installed data, joined with '+': every capture is read in
    // them first, and only the lines they read doubtfully are looked at again.
    std::string own;
    std::function<void(const std::string&, const std::string&)> missingLanguage;
    int limit = 1;
    mutable std::mutex mutex;
    std::condition_variable returned;
    std::map<std::string, std::vector<std::unique_ptr<tesseract::TessBaseAPI>>> idle;
    int made = 0;
    int busy = 0;
    // Raised by each release: an engine taken out before it goes back unused.
    int generation = 0;
    // The languages the latest reading used, and the languages already said to lack their data.
    std::string inUse;
    std::set<std::string> reportedMissing;
    QThreadPool pool;  // reads line groups, one thread per engine

    std::unique_ptr<tesseract::TessBaseAPI> make(const std::string& languages) const {
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        // Tesseract reports resolution guesses and the like on stderr by default.
        engine->SetVariable("debug_file", "/dev/null");
        // The script detection has a model of the older engine only.
        const auto mode = languages == kScriptDetection ? tesseract::OEM_TESSERACT_ONLY : tesseract::OEM_LSTM_ONLY;
        if (engine->Init(dataPath.empty() ? nullptr : dataPath.c_str(), languages.c_str(), mode) != 0) {
            throw TextRecognitionError("text recognition could not load the language data \"" + languages + "\"");
        }
        return engine;
    }

    // On the thread that is about to use the engine; `takenIn` is set to the generation it is
    // taken out under, for release().
    std::unique_ptr<tesseract::TessBaseAPI> acquire(const std::string& languages, int& takenIn) {
        holdOpenMPToThisThread();
        std::unique_lock lock(mutex);
        returned.wait(lock, [&] { return busy < limit; });
        ++busy;
        takenIn = generation;
        auto& same = idle[languages];
        if (!same.empty()) {
            auto engine = std::move(same.back());
            same.pop_back();
            return engine;
        }
        ++made;
        lock.unlock();
        try {
            return make(languages);
        } catch (...) {
            std::lock_guard relock(mutex);
            --made;
            --busy;
            returned.notify_one();
            throw;
        }
    }

    // Hands the engine back; `generation` is the one it was taken out under.
    void release(std::unique_ptr<tesseract::TessBaseAPI> engine, const std::string& languages, int takenIn) {
        engine->Clear();
        {
            std::lock_guard lock(mutex);
            --busy;
            if (takenIn == generation) {
                idle[languages].push_back(std::move(engine));
            } else {
                --made;
            }
        }
        // Destroyed (when dropped) outside the lock.
        engine.reset();
        returned.notify_one();
    }

    void dropIdle() {
        std::map<std::string, std::vector<std::unique_ptr<tesseract::TessBaseAPI>>> dropped;
        bool none = false;
        {
            std::lock_guard lock(mutex);
            ++generation;
            dropped.swap(idle);
            for (const auto& entry : dropped) made -= static_cast<int>(entry.second.size());
            none = made == 0;
        }
        dropped.clear();
        // The engines' threads go too when no engine is out: each keeps a heap of its own, and
        // what the engines left there (its per-thread cache of small blocks, the free space they
        // pin) is given back only as the thread ends. With every engine back, a thread is at most
        // returning from its last line group; a reading that holds engines keeps the threads,
        // and the release does not wait for it.
        if (none) pool.waitForDone(200);
        // The word lists the engines shared stay cached until no engine uses them.
        if (none) tesseract::TessBaseAPI::ClearPersistentCache();
        returned.notify_all();
    }

    // Tells the user, once a language, that the data of `code` is missing.
    void reportMissing(const std::string& code) {
        if (code.empty() || !missingLanguage) return;
        bool first = false;
        {
            std::lock_guard lock(mutex);
            first = reportedMissing.insert(code).second;
        }
        if (first) missingLanguage(TesseractRecognizer::languageName(code), ScriptLanguages::packageOf(code));
    }

    // The languages of `script`; where none is installed, says which is missing (`read`: the
    // lines as the installed languages read them) and reads the capture as Latin text.
    std::string languagesFor(const std::string& script, const std::string& read) {
        std::string codes = ScriptLanguages::installedFor(script, installed, preferred);
        if (!codes.empty()) return codes;
        reportMissing(ScriptLanguages::missingFor(script, read, installed, preferred));
        return ScriptLanguages::installedFor("Latin", installed, preferred);
    }
};

TesseractRecognizer::TesseractRecognizer() : TesseractRecognizer(Options{}) {}

TesseractRecognizer::TesseractRecognizer(Options options) : engines_(std::make_shared<Engines>()) {
    engines_->dataPath = options.dataPath;
    engines_->missingLanguage = std::move(options.missingLanguage);
    // Reading the lines is most of a text-heavy capture's time and spreads evenly over the
    // engines; the engines' memory goes with the queue's idle release, so a core's worth of
    // engines costs memory only while captures come.
    engines_->limit = options.engines > 0 ? options.engines : std::clamp(QThread::idealThreadCount() - 1, 1, 8);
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
        if (!isInstalled(engines_->preferred, code)) engines_->preferred.push_back(code);
    }
    if (options.languages.tags.empty()) {
        engines_->own = joinCodes(ownLanguages(engines_->installed));
        engines_->inUse = engines_->own;
        // The first reading of most captures is in English alone: the probe is that engine.
        if (engines_->own == "eng") {
            engines_->made = 1;
            engines_->idle["eng"].push_back(std::move(probe));
        }
        return;
    }
    std::string codes;
    for (const auto& tag : options.languages.tags) {
        const std::string code = tesseractCode(tag);
        if (code.empty() || !isInstalled(engines_->installed, code)) continue;
        if (isListed(codes, code)) continue;
        codes += (codes.empty() ? "" : "+") + code;
    }
    if (codes.empty()) codes = "eng";
    engines_->pinned = codes;
    engines_->inUse = codes;
    if (codes == "eng") {
        engines_->made = 1;
        engines_->idle["eng"].push_back(std::move(probe));
    }
}

// A recognition still running holds the engines through its own reference.
TesseractRecognizer::~TesseractRecognizer() = default;

void TesseractRecognizer::releaseEngines() { engines_->dropIdle(); }

int TesseractRecognizer::engineCount() const {
    std::lock_guard lock(engines_->mutex);
    return engines_->made;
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
        if (code == kScriptDetection || !isInstalled(engines_->installed, code)) continue;
        if (isListed(joined, code)) continue;
        joined += (joined.empty() ? "" : "+") + code;
    }
    std::lock_guard lock(engines_->mutex);
    engines_->pinned = joined;
    if (!joined.empty()) engines_->inUse = joined;
}

std::string TesseractRecognizer::recognizeBlocking(const QImage& image) { return read(engines_, image); }

std::string TesseractRecognizer::read(const std::shared_ptr<Engines>& engines, const QImage& image) {
    if (image.isNull()) throw TextRecognitionError("text recognition was given an empty image");
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const auto setImage = [&](tesseract::TessBaseAPI& engine) {
        engine.SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
    };

    // Pinned languages read every line; otherwise the user's own read first, and the lines they
    // read doubtfully are read again in the languages that fit them better.
    std::string primary;
    {
        std::lock_guard lock(engines->mutex);
        primary = engines->pinned;
    }
    const bool pinned = !primary.empty();
    if (!pinned) primary = engines->own;

    // One layout pass over the whole image finds the lines, in reading order.
    std::vector<LineBox> lines;
    {
        int generation = 0;
        auto engine = engines->acquire(primary, generation);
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
        engines->release(std::move(engine), primary, generation);
    }
    if (lines.empty()) return {};

    std::vector<LineReading> readings(lines.size());
    // Reads the lines at `which` in `languages`, keeping a reading where it scores above the one
    // before. The lines are read in contiguous groups, a few per engine, so the engines stay busy.
    const auto readLines = [&](const std::string& languages, const std::vector<std::size_t>& which) {
        const std::size_t groups = std::min(which.size(), static_cast<std::size_t>(engines->limit) * 3);
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (std::size_t g = 0; g < groups; ++g) ranges.emplace_back(which.size() * g / groups, which.size() * (g + 1) / groups);
        std::mutex failureMutex;
        std::exception_ptr failure;
        QtConcurrent::blockingMap(&engines->pool, ranges, [&](const std::pair<std::size_t, std::size_t>& range) {
            std::unique_ptr<tesseract::TessBaseAPI> engine;
            int generation = 0;
            try {
                engine = engines->acquire(languages, generation);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                failure = std::current_exception();
                return;
            }
            engine->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
            for (std::size_t k = range.first; k < range.second; ++k) {
                const std::size_t i = which[k];
                const LineBox& box = lines[i];
                // The engine is given the line alone: it copies the picture it is given, and a
                // whole screen per engine (2 MiB at 1080p, 8 at 4K, with its thresholded copies)
                // was most of what reading added to the engines' memory.
                engine->SetImage(gray.constBits() + box.top * gray.bytesPerLine() + box.left, box.width, box.height, 1,
                                 static_cast<int>(gray.bytesPerLine()));
                LineReading reading;
                if (engine->Recognize(nullptr) == 0) {
                    std::unique_ptr<char[]> text(engine->GetUTF8Text());
                    reading.text = trimmed(text.get());
                    reading.confidence = engine->MeanTextConf();
                    std::unique_ptr<tesseract::ResultIterator> words(engine->GetIterator());
                    if (words && !words->Empty(tesseract::RIL_WORD)) {
                        do {
                            std::unique_ptr<char[]> word(words->GetUTF8Text(tesseract::RIL_WORD));
                            if (!word || !isLatinWord(word.get())) continue;
                            ++reading.words;
                            if (!words->WordIsFromDictionary()) ++reading.misses;
                        } while (words->Next(tesseract::RIL_WORD));
                    }
                }
                if (reading.score() > readings[i].score() || readings[i].confidence < 0) readings[i] = std::move(reading);
            }
            engines->release(std::move(engine), languages, generation);
        });
        if (failure) std::rethrow_exception(failure);
    };
    std::vector<std::size_t> all(lines.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    readLines(primary, all);
    std::string used = primary;
    if (!pinned) {
        // A page in the user's languages reads with sure shapes and few words its dictionaries
        // lack (a name, a product): most captures end here, as fast as in those languages alone.
        // A page of another Latin language reads with sure shapes too, but loses its accents and
        // many of its words.
        std::vector<std::size_t> unsure, unknownWords;
        int words = 0, misses = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            words += readings[i].words;
            misses += readings[i].misses;
            if (readings[i].unsureShapes()) unsure.push_back(i);
        }
        if (misses * kFewMisses > words) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (!readings[i].unsureShapes() && readings[i].misses > 0) unknownWords.push_back(i);
            }
        }
        // The lines the user's languages could not make out are looked at alone, stacked, by the
        // script detection, and read again in the languages of the script it names (a capture
        // mixing English and Chinese lines reads both); the lines whose words are unknown are
        // read again in the other Latin languages, which need no detection.
        const auto others = [&](const std::string& codes) {
            std::vector<std::string> left = splitCodes(codes);
            std::erase_if(left, [&](const std::string& code) { return isListed(primary, code); });
            return joinCodes(left);
        };
        const auto readAgain = [&](const std::string& codes, const std::vector<std::size_t>& which) {
            if (codes.empty() || which.empty()) return;
            readLines(codes, which);
            if (!isListed(used, codes)) used += "+" + codes;
        };
        // The first of several languages reads each word, the others only the words it reads
        // poorly: the language the page's commonest words point to leads.
        std::string firstReading;
        for (const auto& reading : readings) firstReading += reading.text + "\n";
        const std::string otherLatin = joinCodes(FunctionWords::ranked(
            firstReading, splitCodes(others(ScriptLanguages::installedFor("Latin", engines->installed, engines->preferred)))));
        // The lines as the user's languages read them: what they lack is told from these.
        const auto textOf = [&](const std::vector<std::size_t>& which) {
            std::string text;
            for (const std::size_t i : which) text += readings[i].text + "\n";
            return text;
        };
        std::string unknownLatin = textOf(unknownWords);
        readAgain(otherLatin, unknownWords);
        if (!unsure.empty()) {
            int height = 0;
            for (const std::size_t i : unsure) height += lines[i].height;
            const std::string script = detectScript(engines, stacked(gray, lines, unsure), height / static_cast<int>(unsure.size()));
            if (script == "Latin") {
                unknownLatin += textOf(unsure);
                readAgain(otherLatin, unsure);
            } else if (!script.empty()) {
                // The script's languages one at a time, the commonest first, each on the lines
                // the ones before still read unsurely: two languages of one script together let
                // the other's look-alike characters in (traditional ones into a simplified
                // Chinese line), and one language reads faster than two.
                std::vector<std::size_t> left = unsure;
                for (const auto& code : splitCodes(others(engines->languagesFor(script, textOf(unsure))))) {
                    readAgain(code, left);
                    std::erase_if(left, [&](std::size_t i) { return !readings[i].unsureShapes(); });
                }
            } else {
                // Too few shapes to tell (a line or two of joined script, as Arabic is): each
                // installed script has a go at those lines, and the best reading stays.
                std::vector<std::string> candidates;
                for (const auto& name : ScriptLanguages::scripts()) {
                    const std::string codes = others(ScriptLanguages::installedFor(name, engines->installed, engines->preferred));
                    if (std::find(candidates.begin(), candidates.end(), codes) == candidates.end()) candidates.push_back(codes);
                }
                for (const auto& codes : candidates) readAgain(codes, unsure);
            }
        }
        // Latin lines of a language without data read as some installed Latin language reads
        // them: their commonest words tell the language.
        engines->reportMissing(ScriptLanguages::missingFor("Latin", unknownLatin, engines->installed, engines->preferred));
    }
    std::vector<std::string> texts;
    for (auto& reading : readings) texts.push_back(std::move(reading.text));
    {
        std::lock_guard lock(engines->mutex);
        engines->inUse = used;
    }

    std::string joined;
    for (const auto& text : texts) {
        if (text.empty()) continue;
        if (!joined.empty()) joined += '\n';
        joined += text;
    }
    return joined;
}

std::string TesseractRecognizer::detectScript(const std::shared_ptr<Engines>& engines, const QImage& gray, int lineHeight) {
    // Without the detection's data every capture is read as Latin text.
    if (!isInstalled(engines->installed, kScriptDetection)) return {};
    int generation = 0;
    auto engine = engines->acquire(kScriptDetection, generation);
    engine->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    // The detection's shapes are drawn larger than screen text: at 11-16 px it names no script,
    // or a wrong one, where the same lines drawn larger are named right. Only the doubtful lines
    // are enlarged, once.
    const double enlarge = std::clamp(kScriptLineHeight / static_cast<double>(std::max(lineHeight, 1)), 1.0, 3.0);
    const QImage shapes = enlarge > 1.0 ? gray.scaled(static_cast<int>(gray.width() * enlarge), static_cast<int>(gray.height() * enlarge),
                                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        : gray;
    engine->SetImage(shapes.constBits(), shapes.width(), shapes.height(), 1, static_cast<int>(shapes.bytesPerLine()));
    int orientation = 0;
    float orientationConfidence = 0;
    const char* scriptName = nullptr;
    float scriptConfidence = 0;
    const bool found =
        engine->DetectOrientationScript(&orientation, &orientationConfidence, &scriptName, &scriptConfidence);
    std::string script = found && scriptName ? scriptName : "";
    engines->release(std::move(engine), kScriptDetection, generation);
    return script;
}

QCoro::Task<std::string> TesseractRecognizer::recognize(QImage image) {
    // The engines outlive this recogniser while a recognition runs.
    QFuture<std::string> reading =
        QtConcurrent::run([engines = engines_, image = std::move(image)] { return read(engines, image); });
    co_return co_await reading;
}

}  // namespace nuvlo::capture
