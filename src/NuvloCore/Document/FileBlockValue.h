#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/URL.h"

namespace nuvlo {
class Hasher;
}

namespace nuvlo::block {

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

}  // namespace nuvlo::block

template <>
struct nuvlo::coding::EnumCases<nuvlo::block::FileBlockValue::Status> {
    using S = nuvlo::block::FileBlockValue::Status;
    static constexpr std::string_view typeName = "Status";
    static constexpr std::array cases{std::pair{S::uploaded, std::string_view("uploaded")}};
};

NUVLO_DECLARE_CODER(nuvlo::block::FileBlockValue);
