// A library for the resident-pages test: a megabyte of constants (the file's own pages), a table
// of pointers the loader relocates (read-only once loaded, but written by the loader), and data
// the program writes.
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kConstants = 1024 * 1024 / sizeof(std::uint32_t);

constexpr auto makeConstants() {
    struct Table {
        std::uint32_t values[kConstants];
    } table{};
    for (std::size_t i = 0; i < kConstants; ++i) table.values[i] = static_cast<std::uint32_t>(i * 2654435761u);
    return table;
}

constexpr auto kTable = makeConstants();

int one() { return 1; }
int two() { return 2; }
int three() { return 3; }

}  // namespace

extern "C" {

// Relocated at load: its pages are copies the loader wrote, though the table is read-only after.
int (*const fixtureFunctions[])() = {one, two, three};

__attribute__((visibility("default"))) std::uint64_t fixtureWritten[4096] = {1};

__attribute__((visibility("default"))) std::uint64_t fixtureSumOfConstants() {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kConstants; ++i) sum += kTable.values[i];
    return sum;
}

__attribute__((visibility("default"))) int fixtureSumOfFunctions() {
    int sum = 0;
    for (auto* function : fixtureFunctions) sum += function();
    return sum;
}

}
