// Rules on the program's own sources that the compiler does not enforce.
//
// GCC 12 destroys class-type temporaries made inside a co_await expression twice, so an awaited
// call never builds its argument inline: the argument is named in a local variable first.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The source text with comments and the contents of string and character literals blanked out,
// line breaks kept, so that only code is matched and line numbers stay right.
std::string codeOnly(std::string_view text) {
    std::string out(text);
    std::size_t i = 0;
    const auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < out.size(); ++k) {
            if (out[k] != '\n') out[k] = ' ';
        }
    };
    while (i < text.size()) {
        if (text.compare(i, 2, "//") == 0) {
            const std::size_t end = std::min(text.find('\n', i), text.size());
            blank(i, end);
            i = end;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t close = text.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 2;
            blank(i, end);
            i = end;
        } else if (text.compare(i, 2, "R\"") == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
            const std::size_t open = text.find('(', i + 2);
            if (open == std::string_view::npos) break;
            const std::string terminator = ")" + std::string(text.substr(i + 2, open - i - 2)) + "\"";
            const std::size_t close = text.find(terminator, open);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + terminator.size();
            blank(i + 2, end - 1);
            i = end;
        } else if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
            // A quote after a hex digit is a digit separator (1'000), not a character literal.
            const char quote = text[i];
            std::size_t k = i + 1;
            while (k < text.size() && text[k] != quote && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The awaited calls of one source text that build a class temporary inside their argument list:
// `co_await f(Type{...})` or `co_await f(Type(...))`. Each finding is "line: expression".
std::vector<std::string> temporariesInsideCoAwait(std::string_view source) {
    static const std::regex braced(R"(co_await\s+[\w:.<>-]+\([^)]*\b[A-Z]\w*\s*\{)");
    static const std::regex called(R"(co_await\s+[\w:.<>-]+\([^)]*\b[A-Z]\w*\()");
    const std::string code = codeOnly(source);
    std::vector<std::string> findings;
    for (std::size_t at = code.find("co_await"); at != std::string::npos; at = code.find("co_await", at + 1)) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
        // The expression ends with its statement at the latest.
        const std::size_t end = std::min(code.find(';', at), code.size());
        const std::string expression = code.substr(at, end - at);
        const auto flags = std::regex_constants::match_continuous;
        if (std::regex_search(expression, braced, flags) || std::regex_search(expression, called, flags)) {
            const auto line = 1 + std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at), '\n');
            std::string shown = expression.substr(0, expression.find('\n'));
            findings.push_back(std::to_string(line) + ": " + shown);
        }
    }
    return findings;
}

TEST(SourceRules, DetectorFindsInlineTemporariesInAwaitedCalls) {
    struct Case {
        std::string_view source;
        bool flagged;
    };
    const Case cases[] = {
        {"co_await send(Request{1, 2});", true},
        {"co_await client->send(endpoint, Request{});", true},
        {"co_await http_.send(QString(\"x\"));", true},
        {"co_await call<std::string>(API::Ack{id});", true},
        {"co_await send(\n    Request{1});", true},
        {"const Request request{1};\nco_await send(request);", false},
        {"co_await std::move(acknowledging);", false},
        {"co_await call<std::string>(endpoint, HTTPCodes::success);", false},
        {"co_await QCoro::sleepFor(delay);", false},
        {"// co_await send(Request{1});", false},
        {"log(\"co_await send(Request{1})\");", false},
        {"/* co_await send(Request{1}); */ co_await ok(x);", false},
        {"my_co_await send(Request{1});", false},
    };
    for (const auto& [source, flagged] : cases) {
        EXPECT_EQ(!temporariesInsideCoAwait(source).empty(), flagged) << source;
    }
    EXPECT_EQ(temporariesInsideCoAwait("int a;\n\nco_await send(Request{1});"),
              std::vector<std::string>{"3: co_await send(Request{1})"});
}

TEST(SourceRules, NoAwaitedCallBuildsAClassTemporaryInline) {
    const fs::path root = fs::path(NUVLO_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    std::vector<std::string> offenders;
    std::size_t scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        ++scanned;
        for (const auto& finding : temporariesInsideCoAwait(text.str())) {
            offenders.push_back(fs::relative(entry.path(), root).string() + ":" + finding);
        }
    }
    EXPECT_GT(scanned, 0u);
    std::string listing;
    for (const auto& offender : offenders) listing += "\n  " + offender;
    EXPECT_TRUE(offenders.empty()) << "Name these arguments in a local variable before co_await:" << listing;
}

}  // namespace
