/*
 * Reads and writes a list order as the integer 1 or -1, and refuses any other number on reading.
 */
#include "NuvloStore/WebAPI/ListQueries.h"

#include "NuvloCore/Coding/Coder.h"

using nuvlo::store::ListOrder;

ListOrder nuvlo::core::coding::Coder<ListOrder>::decode(const ValueReader& reader) {
    const std::int64_t raw = reader.int64();
    if (raw == 1) return ListOrder::asc;
    if (raw == -1) return ListOrder::desc;
    reader.fail(core::coding::DecodingErrorKind::dataCorrupted, "Cannot initialize Order from invalid Int value " + std::to_string(raw));
}

boost::json::value nuvlo::core::coding::Coder<ListOrder>::encode(const ListOrder& value) {
    // The enumerators' own values are the wire values, so renumbering them changes the requests.
    return static_cast<std::int64_t>(value);
}
