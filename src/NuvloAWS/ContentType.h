#pragma once

#include <optional>
#include <string_view>

namespace nuvlo::aws {

// The MIME type stored with an object, from its file extension (compared without case);
// nullopt for an extension this table does not know.
std::optional<std::string_view> contentTypeForExtension(std::string_view extension);

}  // namespace nuvlo::aws
