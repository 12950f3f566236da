// Pages a bookmark card reads its preview from: any bytes, as a hostile server sends them. Each
// input is read twice: as it is, and stretched into one tag with as many attributes as fit in a
// fetched page's cap (its bytes repeated with numbered names), where a reader whose work grows
// with the square of a tag's attributes shows as a run past the time budget.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

void readWithinBudget(const QByteArray& page) {
    const auto start = std::chrono::steady_clock::now();
    const nuvlo::editor::WebPageFacts facts = nuvlo::editor::readWebPageFacts(page);
    (void)facts;
    const auto took = std::chrono::steady_clock::now() - start;
    if (took > kBudget) {
        std::fprintf(stderr, "reading a page of %lld bytes took %lld ms\n", static_cast<long long>(page.size()),
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kPageCap) return 0;
    readWithinBudget(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // The stretched page is the same for inputs that share their first bytes: once per input
    // in eight, to leave the fuzzer time for the rest.
    if (size > 0 && data[0] % 8 == 0) readWithinBudget(stretched(data, size));
    return 0;
}
