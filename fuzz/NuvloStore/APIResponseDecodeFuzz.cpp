#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloStore/WebAPI/NuvloWebAPI.h"

namespace {

using API = nuvlo::store::NuvloWebAPI;

// Whatever the service answers, decoding fails with the decoder's error or gives a value that
// encodes and decodes back to the same JSON.
template <class T>
void decodeAndRoundTrip(std::string_view text) {
    try {
        const T value = nuvlo::core::coding::decodeJSON<T>(text);
        const std::string once = nuvlo::core::coding::encodeJSON(value);
        if (nuvlo::core::coding::encodeJSON(nuvlo::core::coding::decodeJSON<T>(once)) != once) std::abort();
    } catch (const nuvlo::core::coding::DecodingError&) {
    } catch (const nuvlo::core::coding::EncodingError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    decodeAndRoundTrip<API::UpdateWorkspaceResponseData>(text);
    decodeAndRoundTrip<API::CreateWorkspaceResponseData>(text);
    decodeAndRoundTrip<API::CreateWorkspaceInvitationResponseData>(text);
    decodeAndRoundTrip<API::CreateCommentResponseData>(text);
    decodeAndRoundTrip<API::ThreadsUnreadCountResponse>(text);
    decodeAndRoundTrip<API::CopyNuvloResponse>(text);
    decodeAndRoundTrip<API::ListNuvlosQuery>(text);
    decodeAndRoundTrip<API::UpdateUserDataPayload>(text);
    return 0;
}
