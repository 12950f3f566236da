// Two decoders read the same text: straight from the parser's events, and through the value tree.
// Whatever the events decode, the tree must decode to an equal value; and decodeJSON, which
// tries the events first, must end exactly as the tree does, with the same value or the same
// error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Document/NuvloElement.h"

namespace {

using namespace nuvlo::core::coding;

enum class Shade { light, dark, other };

struct Spelled {
    static bool decode(const ValueReader& reader) {
        const auto text = reader.string();
        if (text != "yes" && text != "no") reader.fail(DecodingErrorKind::dataCorrupted, "not yes or no");
        return text == "yes";
    }
    static boost::json::value encode(bool value) { return value ? "yes" : "no"; }
};

struct Leaf {
    std::int8_t small = 0;
    std::uint32_t medium = 0;
    std::optional<float> weight;
    std::optional<Shade> shade;
    static constexpr auto codingFields() {
        return std::tuple{required("s", &Leaf::small), required("m", &Leaf::medium), optional("w", &Leaf::weight),
                          optional("c", &Leaf::shade)};
    }
    bool operator==(const Leaf&) const = default;
};

struct Node {
    std::string name;
    std::optional<std::int64_t> count;
    double ratio = 0;
    std::optional<bool> flag;
    std::optional<nuvlo::runtime::Date> when;
    std::vector<Leaf> leaves;
    std::optional<std::map<std::string, std::vector<std::optional<std::string>>>> labels;
    std::optional<std::unordered_map<std::string, Leaf>> byName;
    std::optional<boost::json::value> extra;
    std::optional<bool> spelled;
    std::optional<std::vector<nuvlo::core::NuvloElement>> elements;
    std::vector<Node> children;
    static constexpr auto codingFields() {
        return std::tuple{required("n", &Node::name),          optional("c", &Node::count),
                          required("r", &Node::ratio),         optional("f", &Node::flag),
                          optional("d", &Node::when),          required("l", &Node::leaves),
                          optional("t", &Node::labels),        optional("b", &Node::byName),
                          optional("x", &Node::extra),         optional<Spelled>("y", &Node::spelled),
                          optional("e", &Node::elements),      required("k", &Node::children)};
    }
    bool operator==(const Node&) const = default;
};

}  // namespace

template <>
struct nuvlo::core::coding::EnumCases<Shade> {
    static constexpr std::string_view typeName = "Shade";
    static constexpr std::array cases{std::pair{Shade::light, std::string_view("light")},
                                      std::pair{Shade::dark, std::string_view("dark")},
                                      std::pair{Shade::other, std::string_view("other")}};
};

namespace {

template <class T>
void compare(std::string_view text) {
    std::optional<T> tree;
    std::optional<DecodingError> treeError;
    try {
        tree = decodeValue<T>(parseJSON(text));
    } catch (const DecodingError& error) {
        treeError = error;
    }
    T events{};
    if (decodeFromEvents(text, events) && !(tree && *tree == events)) __builtin_trap();
    try {
        const T decoded = decodeJSON<T>(text);
        if (!tree || !(*tree == decoded)) __builtin_trap();
    } catch (const DecodingError& error) {
        if (!treeError || error.codingPath() != treeError->codingPath() ||
            std::string_view(error.what()) != treeError->what()) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    compare<Node>(text);
    compare<std::vector<std::optional<Leaf>>>(text);
    return 0;
}
