#pragma once

#include <QCoroTask>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "NuvloCore/Coding/Fields.h"
#include "OVWebRepositoryProvider/WebRepositoryProvider.h"

namespace nuvlo::store {

struct Services;

// The records of the push-registration API. Their key spellings differ from record to record
// ("userID", "workspaceId", "workspaceID"): they are the service's.
namespace apns {

// The push environment, coded as its name.
enum class Env { dev, test, live };

struct WorkspaceEnableState {
    bool newPost = false;
    bool newComment = false;
    bool mentions = false;
    bool reaction = false;
    bool directMessages = false;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("newPost", &WorkspaceEnableState::newPost),
                          required("newComment", &WorkspaceEnableState::newComment),
                          required("mentions", &WorkspaceEnableState::mentions),
                          required("reaction", &WorkspaceEnableState::reaction),
                          required("directMessages", &WorkspaceEnableState::directMessages)};
    }
    bool operator==(const WorkspaceEnableState&) const = default;
};

struct RegisterAPNsPayload {
    struct WorkspaceInfo {
        std::string memberID;
        WorkspaceEnableState enableStates;

        static constexpr auto codingFields() {
            using namespace core::coding;
            return std::tuple{required("memberID", &WorkspaceInfo::memberID),
                              required("enableStates", &WorkspaceInfo::enableStates)};
        }
        bool operator==(const WorkspaceInfo&) const = default;
    };

    std::string deviceToken;
    std::string userID;
    Env env = Env::dev;
    std::map<std::string, WorkspaceInfo> workspaceEnableStates;  // by workspace ID
    bool isSandbox = false;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("deviceToken", &RegisterAPNsPayload::deviceToken),
                          required("userID", &RegisterAPNsPayload::userID),
                          required("env", &RegisterAPNsPayload::env),
                          required("workspaceEnableStates", &RegisterAPNsPayload::workspaceEnableStates),
                          required("isSandbox", &RegisterAPNsPayload::isSandbox)};
    }
    bool operator==(const RegisterAPNsPayload&) const = default;
};

struct UpdateAPNsPayload {
    std::string workspaceID;
    Env env = Env::dev;
    WorkspaceEnableState enableStates;
    bool isSandbox = false;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &UpdateAPNsPayload::workspaceID),
                          required("env", &UpdateAPNsPayload::env),
                          required("enableStates", &UpdateAPNsPayload::enableStates),
                          required("isSandbox", &UpdateAPNsPayload::isSandbox)};
    }
    bool operator==(const UpdateAPNsPayload&) const = default;
};

struct LogoutAPNsPayload {
    bool isSandbox = false;

    static constexpr auto codingFields() {
        return std::tuple{core::coding::required("isSandbox", &LogoutAPNsPayload::isSandbox)};
    }
    bool operator==(const LogoutAPNsPayload&) const = default;
};

}  // namespace apns

// The client of the service's push-registration API: which device token belongs to which user,
// in which push environment, and which notifications the user wants per workspace. Every
// request is a JSON POST to "https://" + the API host + "/orvane/apns"; the answers come back
// as text. A value that keeps nothing but its configuration.
//
// This desktop has no push service and never obtains a device token, so the application makes
// no calls through it; it stays ready for a platform that has one.
class NuvloAPNsHelper final : public orvane::web::WebRepositoryProvider {
public:
    using Env = apns::Env;
    using WorkspaceEnableState = apns::WorkspaceEnableState;
    using RegisterAPNsPayload = apns::RegisterAPNsPayload;
    using UpdateAPNsPayload = apns::UpdateAPNsPayload;
    using LogoutAPNsPayload = apns::LogoutAPNsPayload;

    // The push environment of a running environment's name: "dev", "test" or "live", else dev.
    static Env envOf(std::string_view environmentName);

    // The endpoint table: one JSON POST per case.
    class API final : public orvane::web::APICall {
    public:
        struct MuteWorkspacePayload {
            std::string deviceToken;
            std::string workspaceID;

            static constexpr auto codingFields() {
                using namespace core::coding;
                return std::tuple{required("deviceToken", &MuteWorkspacePayload::deviceToken),
                                  required("workspaceID", &MuteWorkspacePayload::workspaceID)};
            }
            bool operator==(const MuteWorkspacePayload&) const = default;
        };

        struct APNsWorkspaceInfo {
            std::string workspaceID;
            std::string memberID;

            static constexpr auto codingFields() {
                using namespace core::coding;
                return std::tuple{required("workspaceID", &APNsWorkspaceInfo::workspaceID),
                                  required("memberID", &APNsWorkspaceInfo::memberID)};
            }
            bool operator==(const APNsWorkspaceInfo&) const = default;
        };

        struct UnmuteWorkspacePayload {
            std::string deviceToken;
            APNsWorkspaceInfo workspaceInfo;
            std::string token;  // the signed-in user's bearer token, in the body

            static constexpr auto codingFields() {
                using namespace core::coding;
                return std::tuple{required("deviceToken", &UnmuteWorkspacePayload::deviceToken),
                                  required("workspaceInfo", &UnmuteWorkspacePayload::workspaceInfo),
                                  required("token", &UnmuteWorkspacePayload::token)};
            }
            bool operator==(const UnmuteWorkspacePayload&) const = default;
        };

        struct RegisterAPNs {
            RegisterAPNsPayload payload;
        };
        struct UpdateAPNs {
            std::string deviceToken;
            UpdateAPNsPayload payload;
        };
        struct LogoutAPNs {
            std::string deviceToken;
            LogoutAPNsPayload payload;
        };
        struct MuteWorkspace {
            MuteWorkspacePayload payload;
        };
        struct UnmuteWorkspace {
            UnmuteWorkspacePayload payload;
        };
        using Case = std::variant<RegisterAPNs, UpdateAPNs, LogoutAPNs, MuteWorkspace, UnmuteWorkspace>;

        template <class C>
        API(C value) : value(std::move(value)) {}

        std::string path() const override;
        orvane::web::APIMethod method() const override;
        std::optional<orvane::web::HeaderFields> headers() const override;
        std::optional<orvane::web::Encodable> commonQuery() const override { return std::nullopt; }
        std::optional<orvane::web::Encodable> query() const override { return std::nullopt; }
        std::optional<std::string> body() const override;
        // The unmute body carries the bearer token.
        bool carriesCredentials() const override { return std::holds_alternative<UnmuteWorkspace>(value); }

        Case value;
    };

    // The environment's client over the application's session: "https://" + the API host +
    // "/orvane/apns".
    NuvloAPNsHelper(const Services& services, orvane::web::LogOptions logLevel,
                    std::function<void()> unauthorizeHandler);
    NuvloAPNsHelper(std::shared_ptr<orvane::web::URLSession> session, std::string baseURL,
                    orvane::web::LogOptions logLevel, std::function<void()> unauthorizeHandler);

    // Each sends its case and returns the accepted answer as text; errors are the request
    // layer's, unchanged.
    QCoro::Task<std::string> registerAPNs(RegisterAPNsPayload payload) const;
    QCoro::Task<std::string> updateAPNs(std::string deviceToken, UpdateAPNsPayload payload) const;
    QCoro::Task<std::string> logoutAPNs(std::string deviceToken, LogoutAPNsPayload payload) const;
    QCoro::Task<std::string> muteWorkspace(API::MuteWorkspacePayload payload) const;
    QCoro::Task<std::string> unmuteWorkspace(API::UnmuteWorkspacePayload payload) const;
};

}  // namespace nuvlo::store

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::store::apns::Env> {
    using T = nuvlo::store::apns::Env;
    static constexpr std::string_view typeName = "Env";
    static constexpr std::array cases{std::pair{T::dev, std::string_view("dev")},
                                      std::pair{T::test, std::string_view("test")},
                                      std::pair{T::live, std::string_view("live")}};
};
