/*
 * Computes AWS Signature Version 4 for a request and returns the headers to add to it. sign brings
 * path, query and headers into canonical form, hashes the result into a string to sign, and signs
 * that with a key derived from the secret, date, region and service. The signer holds only its
 * configuration, so each call depends on its arguments alone. The payload hash is taken as given,
 * so the caller must compute it over the body it sends.
 */
#include "NuvloAWS/Signing/SigV4Signer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "NuvloAWS/Signing/Crypto.h"
#include "NuvloAWS/Signing/URIEncoding.h"

namespace nuvlo::aws {

namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowercase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// Line breaks of folded values become spaces, runs of blanks one space, and the ends are trimmed.
std::string canonicalHeaderValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    bool pendingSpace = false;
    for (const char c : value) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // A space is only noted here and written before the next visible character, which
            // drops blanks at both ends: "  a \t b " becomes "a b".
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out.push_back(' ');
        pendingSpace = false;
        out.push_back(c);
    }
    return out;
}

}  // namespace

SigV4Signer::SigV4Signer(SigningConfiguration configuration) : configuration_(std::move(configuration)) {}

std::string SigV4Signer::amzDate(runtime::Date time) {
    // Floor rather than truncation keeps times before 1970 in the right second: -0.5 becomes -1,
    // which is 19691231T235959Z.
    const auto seconds = static_cast<std::time_t>(std::floor(time.secondsSince1970()));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[20];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// With normalize, "/a/./b//../c/" keeps a, drops b at the "..", and gives "/a/c/". Without it, dot
// and empty segments stay as they are. An empty path gives "/" either way.
std::string SigV4Signer::canonicalPath(std::string_view path, bool normalize) {
    if (!normalize) return uriEncodePath(path.empty() ? std::string_view("/") : path);
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    // The bound includes path.size() so that the empty piece after a final slash ends the loop
    // normally; start then passes the size.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto segment = path.substr(start, end - start);
        if (segment == "..") {
            // A ".." at the root has nothing to remove and is ignored.
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string normalized = "/";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) normalized += '/';
        normalized += segments[i];
    }
    // The check for segments keeps a bare "/" from becoming "//".
    if (!segments.empty() && path.ends_with('/')) normalized += '/';
    return uriEncodePath(normalized);
}

std::string SigV4Signer::canonicalQuery(const std::vector<std::pair<std::string, std::string>>& query) {
    std::vector<std::pair<std::string, std::string>> encoded;
    encoded.reserve(query.size());
    for (const auto& [name, value] : query) encoded.emplace_back(uriEncode(name), uriEncode(value));
    // Sorted after encoding, because the order has to be that of the encoded bytes. Equal names
    // are ordered by value: a=2 and a=1 give "a=1&a=2".
    std::sort(encoded.begin(), encoded.end());
    std::string out;
    for (const auto& [name, value] : encoded) {
        if (!out.empty()) out += '&';
        out += name;
        out += '=';
        out += value;
    }
    return out;
}

SignedHeaders SigV4Signer::sign(const SignableRequest& request, const AWSCredentials& credentials,
                                runtime::Date signingTime) const {
    SignedHeaders result;
    // Formatted once, so that the header, the scope and the string to sign carry the same time.
    const std::string date = amzDate(signingTime);
    result.headers.emplace_back("X-Amz-Date", date);
    if (!credentials.sessionToken.empty()) result.headers.emplace_back("X-Amz-Security-Token", credentials.sessionToken);
    if (configuration_.signPayloadHashHeader) result.headers.emplace_back("x-amz-content-sha256", request.payloadHash);

    // Names in order, each with its values in the order given (repeated headers join with ',').
    std::map<std::string, std::string> canonicalHeaders;
    auto addHeader = [&](std::string_view name, std::string_view value) {
        auto [entry, inserted] = canonicalHeaders.try_emplace(lowercase(name));
        if (!inserted) entry->second += ',';
        entry->second += canonicalHeaderValue(value);
    };
    for (const auto& [name, value] : request.headers) addHeader(name, value);
    // The headers added above are signed too, so they must be in result.headers by now;
    // Authorization holds the signature and can only follow at the end.
    for (const auto& [name, value] : result.headers) addHeader(name, value);

    std::string headerBlock;
    std::string signedHeaderNames;
    for (const auto& [name, value] : canonicalHeaders) {
        headerBlock += name + ':' + value + '\n';
        if (!signedHeaderNames.empty()) signedHeaderNames += ';';
        signedHeaderNames += name;
    }

    // Each line of headerBlock already ends in a line break, so the one added after it makes the
    // blank line that the format requires.
    result.canonicalRequest = request.method + '\n' + canonicalPath(request.path, configuration_.normalizePath) + '\n' +
                              canonicalQuery(request.query) + '\n' + headerBlock + '\n' + signedHeaderNames + '\n' +
                              request.payloadHash;

    const std::string shortDate = date.substr(0, 8);
    const std::string scope = shortDate + '/' + configuration_.region + '/' + configuration_.service + "/aws4_request";
    result.stringToSign =
        std::string(kAlgorithm) + '\n' + date + '\n' + scope + '\n' + sha256Hex(result.canonicalRequest);

    // Each digest is the key of the next step, and the parts must follow the same order as in
    // scope.
    auto key = hmacSHA256("AWS4" + credentials.secretAccessKey, shortDate);
    key = hmacSHA256(asText(key), configuration_.region);
    key = hmacSHA256(asText(key), configuration_.service);
    key = hmacSHA256(asText(key), "aws4_request");
    result.signature = hexEncode(hmacSHA256(asText(key), result.stringToSign));

    result.headers.emplace_back("Authorization", std::string(kAlgorithm) + " Credential=" + credentials.accessKeyID +
                                                     '/' + scope + ", SignedHeaders=" + signedHeaderNames +
                                                     ", Signature=" + result.signature);
    return result;
}

}  // namespace nuvlo::aws
