/*
 * Reads typed values out of a parsed JSON tree and turns a mismatch into a thrown DecodingError
 * that names the place. A reader holds bare pointers to its JSON value and its parent reader, and
 * a view of its key, so the tree, the parents and the key text must outlive it. Descent goes
 * through at() or child() into the private constructor, which counts the level. The typed reads
 * then check the stored kind, and strings, objects and arrays come back as views or references
 * into the tree, not copies.
 */
#include "NuvloCore/Coding/ValueReader.h"

#include "NuvloCore/Coding/JSONText.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cmath>
#include <limits>

namespace nuvlo::core::coding {

namespace json = boost::json;

ValueReader::ValueReader(const json::value& value, const ValueReader& parent, std::string_view key,
                         std::size_t index, bool isIndex)
    : value_(&value), parent_(&parent), key_(key), index_(index), isIndex_(isIndex), depth_(parent.depth_ + 1) {
    // The root is level 1 and its child level 2, so level 100 is accepted and 101 throws. A scalar
    // takes a level like a container does. The members are already set here, so the error's path
    // includes this key or index.
    if (depth_ > kMaxNestingDepth) {
        fail(DecodingErrorKind::dataCorrupted,
             "Nesting deeper than " + std::to_string(kMaxNestingDepth) + " levels.");
    }
}

CodingPath ValueReader::codingPath() const {
    CodingPath path;
    // Keys are gathered leaf first and reversed at the end: "id" in element 2 of "items" collects
    // id, 2, items and returns items, 2, id. The root adds nothing, so an error there has an empty
    // path.
    for (const ValueReader* reader = this; reader->parent_ != nullptr; reader = reader->parent_) {
        path.push_back(reader->isIndex_ ? CodingKey::index(reader->index_) : CodingKey::key(reader->key_));
    }
    return {path.rbegin(), path.rend()};
}

std::string_view jsonTypeName(const json::value& value) noexcept {
    switch (value.kind()) {
        case json::kind::null: return "null";
        case json::kind::bool_: return "a boolean";
        case json::kind::int64:
        case json::kind::uint64:
        case json::kind::double_: return "a number";
        case json::kind::string: return "a string";
        case json::kind::array: return "an array";
        case json::kind::object: return "a dictionary";
    }
    return "an unknown value";
}

void ValueReader::fail(DecodingErrorKind kind, std::string debugDescription) const {
    throw DecodingError(kind, codingPath(), std::move(debugDescription));
}

void ValueReader::failKeyNotFound(std::string_view key) const {
    // The missing key has no reader of its own, so it is added by hand to the path of the object
    // that lacks it.
    CodingPath path = codingPath();
    path.push_back(CodingKey::key(key));
    throw DecodingError(DecodingErrorKind::keyNotFound, std::move(path),
                        "No value associated with key \"" + std::string(key) + "\".");
}

void ValueReader::failType(std::string_view expected) const {
    if (value_->is_null()) {
        fail(DecodingErrorKind::valueNotFound, "Expected " + std::string(expected) + " value but found null instead.");
    }
    fail(DecodingErrorKind::typeMismatch, "Expected to decode " + std::string(expected) + " but found " +
                                              std::string(jsonTypeName(*value_)) + " instead.");
}

std::string_view ValueReader::string() const {
    if (const auto* text = value_->if_string()) return {text->data(), text->size()};
    failType("String");
}

bool ValueReader::boolean() const {
    if (const auto* flag = value_->if_bool()) return *flag;
    failType("Bool");
}

std::int64_t ValueReader::int64() const {
    switch (value_->kind()) {
        case json::kind::int64: return value_->get_int64();
        case json::kind::uint64:
            // Anything above 9223372036854775807 leaves the switch for the range error below
            // instead of wrapping to a negative number.
            if (value_->get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<std::int64_t>(value_->get_uint64());
            }
            break;
        case json::kind::double_: {
            // The truncation test turns away 1.5 and NaN, the range test the infinities. Both must
            // precede the cast, which is undefined for a value out of range.
            const double number = value_->get_double();
            // 2^63 is the first double beyond the range; every double below it in magnitude is exact.
            if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0) {
                return static_cast<std::int64_t>(number);
            }
            break;
        }
        default: failType("Int");
    }
    fail(DecodingErrorKind::dataCorrupted, "Parsed JSON number <" + serializeJSON(*value_) + "> does not fit in Int.");
}

double ValueReader::number() const {
    switch (value_->kind()) {
        // Integers beyond 2^53 may be rounded here: 9007199254740993 reads as 9007199254740992.
        case json::kind::int64: return static_cast<double>(value_->get_int64());
        case json::kind::uint64: return static_cast<double>(value_->get_uint64());
        case json::kind::double_: {
            // A number beyond the range of a double (1e400) parses as an infinity, which no
            // model can write back.
            const double number = value_->get_double();
            if (!std::isfinite(number)) {
                fail(DecodingErrorKind::dataCorrupted, "Parsed JSON number does not fit in Double.");
            }
            return number;
        }
        default: failType("Double");
    }
}

const json::object& ValueReader::object() const {
    if (const auto* members = value_->if_object()) return *members;
    failType("Dictionary<String, Any>");
}

const json::array& ValueReader::array() const {
    if (const auto* elements = value_->if_array()) return *elements;
    failType("Array<Any>");
}

const json::value* ValueReader::find(std::string_view key) const {
    // object() throws for a non-object, so nullptr means just a missing key; a key holding null
    // gives a pointer to that null.
    return object().if_contains(key);
}

bool ValueReader::contains(std::string_view key) const { return find(key) != nullptr; }

ValueReader ValueReader::at(std::string_view key) const {
    const auto* found = find(key);
    if (found == nullptr) failKeyNotFound(key);
    // The child keeps this reader's address, so it must not be kept after this reader is gone.
    return child(key, *found);
}

ValueReader ValueReader::child(std::string_view key, const json::value& value) const {
    return ValueReader(value, *this, key, 0, false);
}

ValueReader ValueReader::child(std::size_t index, const json::value& value) const {
    return ValueReader(value, *this, {}, index, true);
}

}  // namespace nuvlo::core::coding
