#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "NuvloRuntime/Redaction.h"

namespace {

// CPU time of this thread, so that a busy machine does not look like a slow input.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Redaction runs on every log line: its time must grow with the length of the text, not with
// its square. The budget is generous for a linear pass under the sanitizers and far below what
// a quadratic pass needs for the tens of kilobytes the seed inputs hold (32 KiB of "a=a=..."
// took seconds).
// Linear, with room for the sanitizers: a text of key=value pairs throughout takes about 9 us a
// byte under them since the names redacted grew (73, 141 and 284 ms for 8, 16 and 32 KB; 4 us
// before), and about 14 in the tests' UTF-8 locale (430-540 ms at 32 KB, the machine busy or
// not), so a budget of 10 us a byte failed every run; a quadratic redaction still takes seconds at
// 32 KB and is caught.
double budgetSeconds(std::size_t size) { return 0.05 + 2.5e-5 * static_cast<double>(size); }

// Every redaction a log line or an error text may go through.
void redactAllWays(std::string_view text) {
    (void)nuvlo::runtime::redactText(text);
    (void)nuvlo::runtime::redactURL(text);
    (void)nuvlo::runtime::redactForLog(text, text.size() / 2);
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        (void)nuvlo::runtime::redactHeader(text.substr(0, colon), text.substr(colon + 1));
    }
}

double secondsToRedact(std::string_view text) {
    const double start = threadSeconds();
    redactAllWays(text);
    return threadSeconds() - start;
}

}  // namespace

// Log text is outside input: whatever it holds, redaction must finish, quickly, without a fault.
// An input over its budget is timed twice more and judged by its fastest run: a slow input is
// slow every time, while a busy machine (or the sanitizers' allocator) slows one run now and then.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double spent = secondsToRedact(text);
    for (int retry = 0; retry < 2 && spent > budgetSeconds(size); ++retry) spent = std::min(spent, secondsToRedact(text));
    if (spent > budgetSeconds(size)) {
        std::fprintf(stderr, "redaction of %zu bytes took %.3f s, beyond its budget of %.3f s\n", size, spent,
                     budgetSeconds(size));
        std::abort();
    }
    return 0;
}
