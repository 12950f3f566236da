#include "NuvloCore/URL.h"

#include <boost/url/parse.hpp>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo {

std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty() || !boost::urls::parse_uri_reference(text)) return std::nullopt;
    return URL(std::string(text));
}

void URL::hashInto(Hasher& hasher) const { hasher.combine(text_); }

}  // namespace nuvlo

nuvlo::URL nuvlo::coding::Coder<nuvlo::URL>::decode(const ValueReader& reader) {
    auto url = nuvlo::URL::parse(reader.string());
    if (!url) reader.fail(DecodingErrorKind::dataCorrupted, "Invalid URL string.");
    return std::move(*url);
}

boost::json::value nuvlo::coding::Coder<nuvlo::URL>::encode(const nuvlo::URL& value) {
    return boost::json::string(value.string());
}
