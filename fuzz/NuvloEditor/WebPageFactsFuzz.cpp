// Pages a bookmark card reads its preview from: any bytes, as a hostile server sends them, each
// read within a time budget. Once per run an input is also stretched into one tag with as many
// attributes as fit in a fetched page's cap (its bytes repeated with numbered names), where a
// reader whose work grows with the square of a tag's attributes shows as a run past the budget.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <QByteArray>

#include "NuvloEditor/WebContent/WebPageFacts.h"

namespace {

// A fetched page is cut at 1 MiB.
constexpr std::size_t kPageCap = 1024 * 1024;
// Far beyond what reading a page of the cap takes (a few milliseconds), far below what a reader
// quadratic in a tag's attributes takes (seconds).
constexpr auto kBudget = std::chrono::milliseconds(3000);

QByteArray stretched(const std::uint8_t* data, std::size_t size) {
    // The input's first bytes, kept short, as the value of each numbered attribute.
    std::string value;
    for (std::size_t i = 0; i < size && value.size() < 8; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c != '>' && c != '"' && c != '\0') value += c;
    }
    std::string page = "<meta property=\"og:title\"";
    for (std::size_t i = 0; page.size() + value.size() + 24 < kPageCap; ++i) {
        page += " a" + std::to_string(i) + "=\"" + value + "\"";
    }
    page += " content=\"t\">";
    return QByteArray::fromStdString(page);
}

// Reads the page; a read still running when the budget is spent ends the run at once (a
// quadratic read of a large tag would otherwise run for many minutes under the sanitizers).
void readWithinBudget(const QByteArray& page) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, kBudget, [&] { return done; })) {
            std::fprintf(stderr, "reading a page of %lld bytes took longer than %lld ms\n",
                         static_cast<long long>(page.size()), static_cast<long long>(kBudget.count()));
            std::abort();
        }
    });
    const nuvlo::editor::WebPageFacts facts = nuvlo::editor::readWebPageFacts(page);
    (void)facts;
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kPageCap) return 0;
    readWithinBudget(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // The stretched page takes a while to build and read: once per run, for the first input that
    // starts with a zero byte (as a seed of the corpus does; run alone, such an input is always
    // stretched), to leave the fuzzer its time for the rest.
    static bool stretchedOnce = false;
    if (!stretchedOnce && size > 0 && data[0] == 0) {
        stretchedOnce = true;
        readWithinBudget(stretched(data + 1, size - 1));
    }
    return 0;
}
