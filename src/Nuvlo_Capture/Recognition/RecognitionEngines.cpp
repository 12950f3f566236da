#include "Nuvlo_Capture/Recognition/RecognitionEngines.h"

#include <tesseract/pageiterator.h>

#include <dlfcn.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>

#include "Nuvlo_Capture/Recognition/LanguageCodes.h"
#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"

namespace nuvlo::capture {

namespace {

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

// The height of a line (with the room the layout leaves around it) the script detection is given
// at least: the size it names scripts at, measured on screens of 11-16 px text in 20 languages.
constexpr double kScriptLineHeight = 48;
// The shapes the script detection classifies (at most five times this many, each turned four
// ways): a quick look first, and Tesseract's own count where the quick look finds the page turned
// or names a script without a clear lead.
constexpr const char* kQuickShapesToTry = "20";
constexpr const char* kShapesToTry = "50";
// The confidence the script detection names a script with, at the least, to be believed; and the
// quick look's, whose fewer shapes let a script lead by chance (0.5: 15% more shapes than the
// next script's).
constexpr float kLeastScriptConfidence = 0.1F;
constexpr float kLeastQuickScriptConfidence = 0.5F;

// What an engine of the '+'-joined `languages` holds, about, in MiB: Debian's models measured
// (Latin, Cyrillic, Greek and most other scripts' 3-14 MiB, Korean 13, Japanese 35, Chinese 48,
// the script detection's older model 31-42), rounded up.
std::size_t engineMiB(const std::string& languages) {
    std::size_t mib = 0;
    for (std::size_t from = 0; from <= languages.size();) {
        const std::size_t plus = std::min(languages.find('+', from), languages.size());
        const std::string code = languages.substr(from, plus - from);
        mib += code == "chi_sim" || code == "chi_tra" || code == "chi_sim_vert" || code == "chi_tra_vert" ? 48
               : code == "jpn" || code == "jpn_vert" || code == "osd"                                       ? 36
                                                                                                              : 12;
        from = plus + 1;
    }
    return mib;
}
// Between captures, engines are kept for the languages the latest capture used alone.
constexpr std::size_t kRecentCaptures = 1;
// Tesseract's way of splitting the headline that joins a Devanagari word's letters (0: none,
// 1: enough to find the text's lines).
constexpr const char* kHeadlineSplit = "pageseg_devanagari_split_strategy";
// Tesseract's search for tables among a page's text blocks.
constexpr const char* kFindTables = "textord_tabfind_find_tables";
// A page is laid out again enlarged, where the layout found no line, up to this size (a 1080p
// screen); beyond, its enlarged copy would cost more memory than the reading.
constexpr int kMostEnlargedLayoutPixels = 1920 * 1080;

// An engine dropped mid-reading, to make room under the bound for one of other languages, leaves
// its tens of megabytes as free holes among what the reading threads still hold in their heaps,
// where glibc keeps them resident (it trims only a heap's free end) until the capture is over:
// with several dropped in one reading, that was a hundred megabytes over the engines alive at the
// capture's peak. Given back at once; the next engine is made in fresh pages either way.
void giveDroppedEnginesBack() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

std::unique_ptr<tesseract::TessBaseAPI> RecognitionEngines::make(const std::string& languages) const {
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract reports resolution guesses and the like on stderr by default.
    engine->SetVariable("debug_file", "/dev/null");
    // The script detection has a model of the older engine only.
    //
    // Most of a Chinese or Japanese engine (29 of 44 MiB, 21 of 35) is the older classifier's
    // adapted templates, an empty class for each letter of the model, which reading in the LSTM
    // mode never fills. Tesseract 5.3 builds them at every Init whatever the settings say
    // (classify_enable_adaptive_matcher off, given to Init, still builds them), and every
    // reading looks at them (whether they are empty), so an engine that frees them fails at its
    // first line. Only replacing them inside the engine's private classes would spare them.
    const auto mode = languages == kScriptDetection ? tesseract::OEM_TESSERACT_ONLY : tesseract::OEM_LSTM_ONLY;
    if (engine->Init(dataPath.empty() ? nullptr : dataPath.c_str(), languages.c_str(), mode) != 0) {
        throw TextRecognitionError("text recognition could not load the language data \"" + languages + "\"");
    }
    return engine;
}

std::unique_ptr<tesseract::TessBaseAPI> RecognitionEngines::acquire(const std::string& languages, int& takenIn) {
    holdOpenMPToThisThread();
    std::unique_lock lock(mutex);
    returned.wait(lock, [&] { return busy < limit; });
    ++busy;
    takenIn = generation;
    lastTaken[languages] = ++takings;
    auto& same = idle[languages];
    if (!same.empty()) {
        auto engine = std::move(same.back());
        same.pop_back();
        return engine;
    }
    // The first capture comes while the engines are made ahead: the one in the making is ready
    // sooner than another made now, and a second beside it would cost another load's CPU and its
    // memory at once (the script detection's, 36 MiB, was made twice). One that a release
    // overtakes goes as it is done, and the reader makes its own.
    if (makingAhead[languages] > awaitingAhead[languages]) {
        ++awaitingAhead[languages];
        returned.wait(lock, [&] { return !idle[languages].empty() || makingAhead[languages] == 0; });
        --awaitingAhead[languages];
        if (auto& ready = idle[languages]; !ready.empty()) {
            auto engine = std::move(ready.back());
            ready.pop_back();
            takenIn = generation;
            return engine;
        }
    }
    // Room for one more: the idle engines of the languages taken out longest ago go. Where every
    // other engine is out (or being made), this reader waits for one to come back, and takes it
    // when it is of its languages: a list of large models is read by fewer engines rather than
    // past the bound. Only an engine larger than the whole bound is made beyond it.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> dropped;
    while (made > 0 && heldMiB + engineMiB(languages) > mostMiB) {
        auto oldest = idle.end();
        for (auto entry = idle.begin(); entry != idle.end(); ++entry) {
            if (entry->second.empty()) continue;
            if (oldest == idle.end() || lastTaken[entry->first] < lastTaken[oldest->first]) oldest = entry;
        }
        if (oldest == idle.end()) {
            // Every engine counted is out or being made: each comes back, or goes, with a notice.
            returned.wait(lock);
            if (auto back = idle.find(languages); back != idle.end() && !back->second.empty()) {
                auto engine = std::move(back->second.back());
                back->second.pop_back();
                takenIn = generation;
                lock.unlock();
                if (!dropped.empty()) {
                    dropped.clear();
                    giveDroppedEnginesBack();
                }
                return engine;
            }
            continue;
        }
        dropped.push_back(std::move(oldest->second.back()));
        oldest->second.pop_back();
        counted(oldest->first, -1);
        if (oldest->second.empty()) idle.erase(oldest);
    }
    counted(languages, 1);
    lock.unlock();
    // Destroyed before the new one is made, outside the lock.
    if (!dropped.empty()) {
        dropped.clear();
        giveDroppedEnginesBack();
    }
    try {
        return make(languages);
    } catch (...) {
        std::lock_guard relock(mutex);
        counted(languages, -1);
        --busy;
        returned.notify_all();
        throw;
    }
}

void RecognitionEngines::release(std::unique_ptr<tesseract::TessBaseAPI> engine, const std::string& languages, int takenIn) {
    engine->Clear();
    keepIdle(std::move(engine), languages, takenIn, true);
}

void RecognitionEngines::keepIdle(std::unique_ptr<tesseract::TessBaseAPI> engine, const std::string& languages, int takenIn, bool reading) {
    {
        std::lock_guard lock(mutex);
        if (reading) --busy;
        if (!reading) --makingAhead[languages];
        if (takenIn == generation) {
            idle[languages].push_back(std::move(engine));
        } else {
            counted(languages, -1);
        }
    }
    // Destroyed (when dropped) outside the lock.
    engine.reset();
    // Readers wait here for a free place and for an engine's memory alike.
    returned.notify_all();
}

void RecognitionEngines::dropIdle() {
    std::map<std::string, std::vector<std::unique_ptr<tesseract::TessBaseAPI>>> dropped;
    bool none = false;
    {
        std::lock_guard lock(mutex);
        ++generation;
        dropped.swap(idle);
        for (const auto& entry : dropped) counted(entry.first, -static_cast<int>(entry.second.size()));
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

void RecognitionEngines::finishCapture(const std::set<std::string>& languages, const std::string& script) {
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> dropped;
    {
        std::lock_guard lock(mutex);
        recentScript = script;
        recent.push_back(languages);
        while (recent.size() > kRecentCaptures) recent.pop_front();
        std::set<std::string> keep;
        for (const auto& used : recent) keep.insert(used.begin(), used.end());
        for (auto entry = idle.begin(); entry != idle.end();) {
            if (keep.contains(entry->first)) {
                ++entry;
                continue;
            }
            counted(entry->first, -static_cast<int>(entry->second.size()));
            for (auto& engine : entry->second) dropped.push_back(std::move(engine));
            entry = idle.erase(entry);
        }
    }
    // Destroyed outside the lock.
    dropped.clear();
}

void RecognitionEngines::leaveOtherScripts(const std::string& script, const std::set<std::string>& used) {
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> dropped;
    {
        std::lock_guard lock(mutex);
        if (script == recentScript) return;
        for (auto entry = idle.begin(); entry != idle.end();) {
            // The script detection's looks at the unsure lines of pages of every script.
            if (used.contains(entry->first) || entry->first == kScriptDetection) {
                ++entry;
                continue;
            }
            counted(entry->first, -static_cast<int>(entry->second.size()));
            for (auto& engine : entry->second) dropped.push_back(std::move(engine));
            entry = idle.erase(entry);
        }
    }
    // Destroyed outside the lock, and their pages given back before the page's engines are
    // made: freed amid the heaps the reading threads still use, glibc would keep them resident.
    if (!dropped.empty()) {
        dropped.clear();
        giveDroppedEnginesBack();
    }
}

void RecognitionEngines::prepare(const std::string& languages, std::size_t count) {
    while (!stopPreparing) {
        int takenIn = 0;
        {
            std::lock_guard lock(mutex);
            const auto found = idle.find(languages);
            if ((found == idle.end() ? 0 : found->second.size()) >= count) return;
            // A reading under way makes what it lacks itself, at full priority; engines made
            // beside it would only be more than it asked for.
            if (busy > 0) return;
            if (heldMiB + engineMiB(languages) > mostMiB) return;
            counted(languages, 1);
            ++makingAhead[languages];
            takenIn = generation;
            // As if just used: the bound keeps them over the engines of older captures.
            lastTaken[languages] = ++takings;
        }
        std::unique_ptr<tesseract::TessBaseAPI> engine;
        try {
            engine = make(languages);
        } catch (...) {
            {
                std::lock_guard lock(mutex);
                counted(languages, -1);
                --makingAhead[languages];
            }
            returned.notify_all();
            throw;
        }
        keepIdle(std::move(engine), languages, takenIn, false);
    }
}

void RecognitionEngines::counted(const std::string& languages, int change) {
    made += change;
    heldMiB = change >= 0 ? heldMiB + engineMiB(languages) * static_cast<std::size_t>(change)
                          : heldMiB - std::min(heldMiB, engineMiB(languages) * static_cast<std::size_t>(-change));
    peakHeldMiB = std::max(peakHeldMiB, heldMiB);
}

std::size_t RecognitionEngines::idleOf(const std::string& languages) {
    std::lock_guard lock(mutex);
    const auto found = idle.find(languages);
    return found == idle.end() ? 0 : found->second.size();
}

std::vector<LineBox> RecognitionEngines::layoutIn(const QImage& gray, const std::string& languages, bool enlargedLayout, bool splitHeadlines,
                                                  bool findTables) {
    std::vector<RawLine> raw;
    // What the layout took for pictures: some are words of a text line.
    std::vector<RawLine> pieces;
    // The words of each of `raw`'s lines.
    std::vector<std::vector<RawLine>> words;
    int generation = 0;
    auto engine = acquire(languages, generation);
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    engine->SetVariable(kFindTables, findTables ? "1" : "0");
    // The languages' own setting is back in place for the engine's next use.
    int headlineSplit = 0;
    engine->GetIntVariable(kHeadlineSplit, &headlineSplit);
    const bool split = splitHeadlines && headlineSplit == 0;
    if (split) engine->SetVariable(kHeadlineSplit, "1");
    engine->SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
    std::unique_ptr<tesseract::PageIterator> layout(engine->AnalyseLayout());
    if (layout) {
        layout->Begin();
        do {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!layout->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
            if (right <= left || bottom <= top) continue;
            if (!PTIsTextType(layout->BlockType())) {
                pieces.push_back({left, top, right, bottom});
                continue;
            }
            raw.push_back({left, top, right, bottom});
            // The line's words, the iterator left at its last one.
            std::vector<RawLine>& lineWords = words.emplace_back();
            do {
                int wordLeft = 0, wordTop = 0, wordRight = 0, wordBottom = 0;
                if (layout->BoundingBox(tesseract::RIL_WORD, &wordLeft, &wordTop, &wordRight, &wordBottom) && wordRight > wordLeft &&
                    wordBottom > wordTop) {
                    lineWords.push_back({wordLeft, wordTop, wordRight, wordBottom});
                }
            } while (!layout->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && layout->Next(tesseract::RIL_WORD));
        } while (layout->Next(tesseract::RIL_TEXTLINE));
    }
    layout.reset();
    if (split) engine->SetVariable(kHeadlineSplit, "0");
    release(std::move(engine), languages, generation);
    if (raw.empty() && !enlargedLayout && gray.width() * gray.height() <= kMostEnlargedLayoutPixels) {
        // Small Chinese, Japanese or Korean text is not found at all where it is found at
        // twice the size: the page is laid out again enlarged, and its lines mapped back.
        const QImage twice = gray.scaled(gray.width() * 2, gray.height() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        std::vector<LineBox> found = layoutIn(twice, languages, true, splitHeadlines, findTables);
        for (LineBox& box : found) {
            const int right = std::min(gray.width(), (box.left + box.width + 1) / 2), bottom = std::min(gray.height(), (box.top + box.height + 1) / 2);
            box.left /= 2;
            box.top /= 2;
            box.width = right - box.left;
            box.height = bottom - box.top;
            box.textHeight = std::max(1, box.textHeight / 2);
        }
        std::erase_if(found, [](const LineBox& box) { return box.width <= 0 || box.height <= 0; });
        return found;
    }
    std::vector<LineBox> lines;
    for (const RawLine& line : LineLayout::withSpecksJoined(LineLayout::withWordPiecesJoined(LineLayout::withColumnsApart(raw, words), pieces))) {
        // A little room around the line, as the line reader expects.
        const int pad = std::max(2, line.height() / 4);
        const int left = std::max(0, line.left - pad), top = std::max(0, line.top - pad);
        const int right = std::min(gray.width(), line.right + pad), bottom = std::min(gray.height(), line.bottom + pad);
        if (right > left && bottom > top) lines.push_back({left, top, right - left, bottom - top, line.height()});
    }
    return lines;
}

void RecognitionEngines::reportMissing(const std::string& code) {
    if (code.empty() || !missingLanguage) return;
    bool first = false;
    {
        std::lock_guard lock(mutex);
        first = reportedMissing.insert(code).second;
    }
    if (first) missingLanguage(TesseractRecognizer::languageName(code), ScriptLanguages::packageOf(code));
}

std::string RecognitionEngines::detectScript(const QImage& gray, int lineHeight) {
    // Without the detection's data every capture is read as Latin text.
    if (!LanguageCodes::isInstalled(installed, kScriptDetection)) return {};
    int generation = 0;
    auto engine = acquire(kScriptDetection, generation);
    engine->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    // The detection's shapes are drawn larger than screen text: at 11-16 px it names no script,
    // or a wrong one, where the same lines drawn larger are named right. Only the doubtful lines
    // are enlarged, once.
    const double enlarge = std::clamp(kScriptLineHeight / static_cast<double>(std::max(lineHeight, 1)), 1.0, 3.0);
    const QImage shapes = enlarge > 1.0 ? gray.scaled(static_cast<int>(gray.width() * enlarge), static_cast<int>(gray.height() * enlarge),
                                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        : gray;
    engine->SetImage(shapes.constBits(), shapes.width(), shapes.height(), 1, static_cast<int>(shapes.bytesPerLine()));
    // On the doubtful lines of a page (at most sixteen, enlarged) the quick look names the scripts
    // Tesseract's count names, in half the time, on the one thread the reading waits for, and
    // names the script of a few short lines (Arabic words in a French selection) where that count
    // finds too few shapes to try. But the detection also weighs which way up the shapes stand,
    // and counts the scripts as the shapes read that way up: from the quick look's fewer shapes,
    // a dense page of 11 px Greek came out upside down and Thai, Vietnamese upside down and Greek.
    // A screen stands upright: where the quick look finds it turned, it saw too few shapes to
    // tell, and the detection looks again at Tesseract's count; so too where the quick look's
    // script leads the next by a few shapes only (Hebrew lines among code named Thai, which the
    // count named nothing, and the joined scripts' trial then read as Hebrew). Where that count
    // finds too few shapes, the quick look's script, upright, stands.
    struct Detection {
        bool found = false;
        int orientation = 0;
        std::string script;
        float confidence = 0;
    };
    const auto detect = [&](const char* shapesToTry) {
        engine->SetVariable("min_characters_to_try", shapesToTry);
        Detection detection;
        float orientationConfidence = 0;
        const char* scriptName = nullptr;
        detection.found = engine->DetectOrientationScript(&detection.orientation, &orientationConfidence, &scriptName, &detection.confidence);
        // A script named without confidence is a guess: at small sizes such guesses name scripts
        // that are not on the screen (Devanagari for Korean, Latin for Chinese).
        if (detection.found && scriptName && detection.confidence >= kLeastScriptConfidence) detection.script = scriptName;
        return detection;
    };
    const Detection quick = detect(kQuickShapesToTry);
    std::string script = quick.orientation == 0 ? quick.script : "";
    if (quick.found && (quick.orientation != 0 || quick.confidence < kLeastQuickScriptConfidence)) {
        const Detection counted = detect(kShapesToTry);
        if (counted.found) script = counted.script;
    }
    release(std::move(engine), kScriptDetection, generation);
    return script;
}

}  // namespace nuvlo::capture
