// Error bodies from the storage service, read with expat into the typed error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NuvloAWS/S3/S3Error.h"
#include "NuvloAWS/S3/S3ErrorDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (const auto document = nuvlo::aws::S3ErrorDocument::parse(body)) {
        (void)nuvlo::aws::s3ErrorCodeNamed(document->code);
    }
    nuvlo::aws::HTTPResponse response;
    response.status = 403;
    response.body = body;
    const auto error = nuvlo::aws::S3Error::fromResponse(response);
    (void)error.what();
    return 0;
}
