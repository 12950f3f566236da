#include "NuvloCore/URL.h"

#include <boost/url/parse.hpp>

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo {

std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty() || !boost::urls::parse_uri_reference(text)) return std::nullopt;
    return URL(std::string(text));
}

}  // namespace nuvlo

namespace nuvlo::coding {

URL Coder<URL>::decode(const ValueReader& reader) {
    auto url = URL::parse(reader.string());
    if (!url) reader.fail(DecodingErrorKind::dataCorrupted, "Invalid URL string.");
    return *std::move(url);
}

boost::json::value Coder<URL>::encode(const URL& url) { return boost::json::string(url.text()); }

}  // namespace nuvlo::coding
