// Response bytes from the network, fed in pieces as a socket delivers them: status line,
// headers, Content-Length / chunked / until-EOF bodies, gzip and deflate content encoding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NuvloAWS/HTTP/HTTPResponseParser.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the piece size, so every split of the stream gets exercised.
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    nuvlo::aws::HTTPResponseLimits limits;
    limits.maxBodyBytes = 1 << 20;
    limits.maxHeaderBytes = 16 * 1024;
    nuvlo::aws::HTTPResponseParser parser(limits);
    try {
        while (!input.empty() && !parser.isComplete()) {
            const auto consumed = parser.feed(input.substr(0, piece));
            input.remove_prefix(std::min(piece, input.size()));
            (void)consumed;
        }
        parser.finish();
        const auto response = parser.takeResponse();
        (void)response.header("Content-Type");
    } catch (const nuvlo::aws::HTTPTransportError&) {
    }
    return 0;
}
