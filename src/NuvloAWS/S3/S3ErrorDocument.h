#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nuvlo::aws {

// The fields of an S3 error body: <Error><Code/><Message/><Resource/><RequestId/></Error>.
struct S3ErrorDocument {
    std::string code;
    std::string message;
    std::string resource;
    std::string requestID;

    // Reads the document with expat; nullopt when the text is not such a document. Document
    // type declarations (and with them entity expansion) are refused; each field is capped.
    static std::optional<S3ErrorDocument> parse(std::string_view xml);
};

}  // namespace nuvlo::aws
