/*
 * Checks a text with Boost.URL but keeps the text itself, not the parsed form, so encoding writes
 * back the characters that decoding accepted.
 */
#include "NuvloCore/URL.h"

#include <boost/url/parse.hpp>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

std::optional<URL> URL::parse(std::string_view text) {
    // The URI grammar accepts an empty text as a relative reference, so it has to be turned away
    // separately.
    if (text.empty() || !boost::urls::parse_uri_reference(text)) return std::nullopt;
    return URL(std::string(text));
}

void URL::hashInto(Hasher& hasher) const { hasher.combine(text_); }

}  // namespace nuvlo::core
nuvlo::core::URL nuvlo::core::coding::Coder<nuvlo::core::URL>::decode(const ValueReader& reader) {
    auto url = nuvlo::core::URL::parse(reader.string());
    if (!url) reader.fail(DecodingErrorKind::dataCorrupted, "Invalid URL string.");
    return std::move(*url);
}

boost::json::value nuvlo::core::coding::Coder<nuvlo::core::URL>::encode(const nuvlo::core::URL& value) {
    return boost::json::string(value.string());
}
