/*
 * Reads a sort key through its field list but writes it by hand, because the two optionals differ
 * on output: an absent fieldID becomes null, while an absent next is left out. The cursor value is
 * read by the JSON type it arrives in and written by the type the variant holds.
 */
#include "NuvloCore/Workspace/NextQuerySort.h"

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::core::coding {

NextQuerySort Coder<NextQuerySort>::decode(const ValueReader& reader) {
    return RecordCoder<NextQuerySort>::decode(reader);
}

boost::json::value Coder<NextQuerySort>::encode(const NextQuerySort& value) {
    boost::json::object members;
    members.reserve(4);
    members.emplace("type", Coder<std::string>::encode(value.type));
    members.emplace("fieldId", value.fieldID ? Coder<std::string>::encode(*value.fieldID) : boost::json::value());
    members.emplace("isDescent", value.isDescent);
    if (value.next) members.emplace("next", Coder<NextQuerySort::Next>::encode(*value.next));
    return members;
}

using Next = NextQuerySort::Next;

Next Coder<Next>::decode(const ValueReader& reader) {
    const auto& json = reader.json();
    if (json.is_string()) return {std::string(reader.string())};
    if (json.is_number()) {
        // A number that int64 rejects is caught here, so it ends in the same mismatch error as a
        // boolean or an object.
        try {
            return {reader.int64()};
        } catch (const DecodingError&) {
        }
    }
    reader.fail(DecodingErrorKind::typeMismatch, "[AnyQueryStreamable.NextQuery.Sort] Type is not matched");
}

boost::json::value Coder<Next>::encode(const Next& value) {
    return std::visit([](const auto& payload) { return Coder<std::decay_t<decltype(payload)>>::encode(payload); },
                      value.value);
}

}  // namespace nuvlo::core::coding
