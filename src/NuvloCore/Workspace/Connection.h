/*
 * Describes one supported integration as plain data, with a codingFields() table that ties each
 * member to its JSON key. All keys are required, down to both languages of the description.
 */
#pragma once

#include <string>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

// One kind of integration the workspace service supports.
struct Connection {
    // Both languages must be present, unlike CommentData::Text, where either may be missing.
    struct Description {
        std::string en;
        std::string zh;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("en", &Description::en), required("zh", &Description::zh)};
        }
        bool operator==(const Description&) const = default;
    };

    std::string supportedConnectionID;
    std::string name;
    std::string type;
    std::string icon;
    std::string helpDocURL;
    Description description;
    Date createAt;
    Date updateAt;

    const std::string& id() const noexcept { return supportedConnectionID; }

    // The wire spells the endings "Id" and "Url" where the members have ID and URL, so renaming a
    // member must leave these strings as they are.
    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("supportedConnectionId", &Connection::supportedConnectionID),
                          required("name", &Connection::name),
                          required("type", &Connection::type),
                          required("icon", &Connection::icon),
                          required("helpDocUrl", &Connection::helpDocURL),
                          required("description", &Connection::description),
                          required("createAt", &Connection::createAt),
                          required("updateAt", &Connection::updateAt)};
    }
    // Includes createAt and updateAt, so a newer copy of the same integration with a later update
    // date is unequal.
    bool operator==(const Connection&) const = default;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::Connection);
NUVLO_STD_HASH(nuvlo::core::Connection);
