#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/URL.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::block {

// An attached file. A link that is no URL is dropped, not an error.
struct FileBlockValue {
    enum class Status { uploaded };

    std::optional<URL> url;
    std::optional<std::string> name;
    std::optional<std::string> size;  // as the service words it
    std::optional<Status> status;

    // A file that has been uploaded to `url`.
    static FileBlockValue uploadedFile(URL url, std::string name, std::string size);

    bool operator==(const FileBlockValue&) const = default;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::core::block

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::block::FileBlockValue::Status> {
    using S = nuvlo::core::block::FileBlockValue::Status;
    static constexpr std::string_view typeName = "Status";
    static constexpr std::array cases{std::pair{S::uploaded, std::string_view("uploaded")}};
};

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::FileBlockValue);
