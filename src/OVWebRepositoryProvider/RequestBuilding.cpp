#include "OVWebRepositoryProvider/RequestBuilding.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <utility>
#include <vector>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Coding/JSONText.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/EncodableValue.h"

namespace orvane::web {

namespace json = boost::json;

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

void appendItems(std::vector<std::pair<std::string, std::string>>& items, const Encodable& queryObject) {
    for (const auto& member : toDictionary(queryObject)) {
        items.emplace_back(std::string(member.key()), queryValueText(member.value()));
    }
}

}  // namespace

std::string pathSegment(std::string_view id) {
    // An empty ID would make "a//b", which names another resource or none.
    if (id.empty() || id == "." || id == "..") throw APIError::invalidURL();
    return percentEncoded(id);
}

std::string queryComponent(std::string_view text) { return percentEncoded(text); }

std::string queryValueText(const json::value& value) {
    switch (value.kind()) {
        case json::kind::string: return std::string(value.get_string());
        case json::kind::bool_: return value.get_bool() ? "1" : "0";
        default: return nuvlo::core::coding::serializeJSON(value);
    }
}

json::object toDictionary(const Encodable& value) {
    nuvlo::core::coding::DateEncodingScope dates(nuvlo::core::coding::DateEncoding::wholeSecondsSince1970);
    json::value encoded = value.encode();
    if (!encoded.is_object()) throw NotDictionaryError();
    return std::move(encoded.get_object());
}

std::string encodeBody(const Encodable& value) {
    nuvlo::core::coding::DateEncodingScope dates(nuvlo::core::coding::DateEncoding::wholeSecondsSince1970);
    return nuvlo::core::coding::serializeJSON(value.encode());
}

std::string encodeMultipartBody(const Encodable& value, std::string_view boundary) {
    const json::object fields = toDictionary(value);
    std::string body;
    for (const auto& field : fields) {
        body += "\r\n--";
        body += boundary;
        body += "\r\nContent-Disposition: form-data; name=\"";
        body += field.key();
        body += "\"\r\n\r\n";
        if (field.value().is_string()) body += field.value().get_string();
    }
    body += "\r\n--";
    body += boundary;
    body += "--\r\n";
    return body;
}

URLRequest urlRequest(const APICall& call, std::string_view baseURL) {
    const std::string text = std::string(baseURL) + call.path();
    auto parsed = boost::urls::parse_uri(text);
    if (!parsed || parsed->host().empty()) throw APIError::invalidURL();
    boost::urls::url url(*parsed);

    std::vector<std::pair<std::string, std::string>> items;
    if (const auto common = call.commonQuery()) appendItems(items, *common);
    if (const auto query = call.query()) appendItems(items, *query);
    auto params = url.encoded_params();
    for (const auto& [name, itemValue] : items) {
        const std::string encodedName = queryComponent(name);
        const std::string encodedValue = queryComponent(itemValue);
        params.append({encodedName, encodedValue});
    }
    if (url.encoded_query().empty()) url.remove_query();

    URLRequest request;
    request.url = std::string(url.buffer());
    request.method = std::string(rawValue(call.method()));
    request.headers = call.headers().value_or(HeaderFields{});
    request.body = call.body();
    request.carriesCredentials = call.carriesCredentials();
    return request;
}

}  // namespace orvane::web
