#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NuvloRuntime/Date.h"

namespace nuvlo::aws {

// What a stored file is, which decides where in the bucket it goes.
class FileType {
public:
    enum class Kind { userAvatar, userCover, workspaceLogo, groupCover, resource };

    static FileType userAvatar(std::string userID);
    static FileType userCover(std::string userID);
    static FileType workspaceLogo(std::string workspaceID);
    static FileType groupCover(std::string workspaceID, std::string groupID);
    // `name` is the file name without extension.
    static FileType resource(std::string userID, std::string workspaceID, std::string name);

    // The same file type with its key's time fixed: a file stored again under it (an upload
    // repeated after a crash) replaces the earlier copy instead of adding another object.
    FileType keyedAt(runtime::Date time) const {
        FileType fixed = *this;
        fixed.keyTime_ = time;
        return fixed;
    }

    Kind kind() const noexcept { return kind_; }
    const std::vector<std::string>& values() const noexcept { return values_; }

    // The object key, "." and the extension. Every call makes a new key: a fresh UUID, or the
    // time `now` (the fixed time of keyedAt() when there is one) in milliseconds for resources. The IDs and the name go in as they are, each one
    // key segment; one that cannot be (empty, ".", "..", a '/', a control character, not UTF-8),
    // an extension with a '/' or control character, or a key longer than S3 allows throws
    // URLError (badURL).
    std::string objectKey(runtime::Date now, std::string_view fileExtension) const;

private:
    FileType(Kind kind, std::vector<std::string> values) : kind_(kind), values_(std::move(values)) {}

    Kind kind_;
    std::vector<std::string> values_;
    std::optional<runtime::Date> keyTime_;
};

}  // namespace nuvlo::aws
