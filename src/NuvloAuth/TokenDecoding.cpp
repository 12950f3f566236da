// Reading a token's claims. The token is a JSON Web Token (RFC 7519) read as if its algorithm
// were "none": the header must be a JSON object but is not used, and neither the signature nor
// any time claim is checked.

#include <boost/json/value.hpp>

#include "NuvloAuth/Base64URL.h"
#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Coding/JSONCoding.h"

namespace nuvlo::auth {

namespace {

// The claims this program reads; other claims are ignored.
struct Payload {
    std::string sub;
    std::string scope;
    std::int64_t iat = 0;
    std::int64_t exp = 0;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("sub", &Payload::sub), required("scope", &Payload::scope),
                          required("iat", &Payload::iat), required("exp", &Payload::exp)};
    }
};

}  // namespace

std::optional<core::TokenInfo> NuvloAuthHelper::decodeToken(std::string_view token) {
    const std::size_t firstDot = token.find('.');
    if (firstDot == std::string_view::npos) return std::nullopt;
    const std::size_t secondDot = token.find('.', firstDot + 1);
    const std::string_view headerPart = token.substr(0, firstDot);
    const std::string_view claimsPart =
        token.substr(firstDot + 1, secondDot == std::string_view::npos ? std::string_view::npos : secondDot - firstDot - 1);

    const auto header = decodeBase64URL(headerPart);
    const auto claims = decodeBase64URL(claimsPart);
    if (!header || !claims) return std::nullopt;
    try {
        if (!core::coding::parseJSON(*header).is_object()) return std::nullopt;
        const Payload payload = core::coding::decodeJSON<Payload>(*claims);
        return core::TokenInfo{payload.sub, payload.iat, payload.exp, payload.scope, std::string(token)};
    } catch (const core::coding::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace nuvlo::auth
