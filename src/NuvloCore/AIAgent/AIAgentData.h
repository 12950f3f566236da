/*
 * Describes an agent, its tools and its decoration as plain value records that convert to and from
 * JSON by declaration. Each record's codingFields() ties wire keys to members and marks them
 * required or optional, and the EnumCases specialisations give the wire text of the enums. The
 * macros at the end declare a coder for each record, nested ones included, and a hash for the
 * agent alone. A new member therefore needs an entry in codingFields(), and a new enumerator one
 * in its EnumCases.
 */
#pragma once

// A published AI assistant agent of the service: prompt and model settings, tools, category and
// decoration. The client reads only the agent configuration ID and the decoration's logo; every
// other field is carried unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/URL.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

struct AIAgentData {
    // The wire texts differ from these names, see EnumCases below. Inside Tool the plain name
    // Category means the tool's own enum, which hides this one.
    enum class Category { normal, simplePrompt, superAgent };

    // How an agent is presented. An unreadable logo is absent rather than an error.
    struct AppDecoration {
        std::optional<URL> logo;
        std::string placeholder;
        // Kept as text so that it is written back as it came; nothing checks at decoding that it
        // is a number.
        std::optional<std::string> sortIndex;  // a base-10 integer as text; orders agents

        // The hand-written decoder in the source file names these keys itself, so a key added or
        // renamed here must be changed there too.
        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("logo", &AppDecoration::logo),
                              required("placeholder", &AppDecoration::placeholder),
                              optional("sortIndex", &AppDecoration::sortIndex)};
        }
        bool operator==(const AppDecoration&) const = default;
    };

    struct Tool {
        enum class Category { basic };

        struct DisplayInfo {
            std::string name;
            std::string description;
            // Read through the ordinary optional field; the special handling of a decoration's
            // logo is written for that field alone.
            std::optional<URL> icon;

            static constexpr auto codingFields() {
                using namespace coding;
                return std::tuple{required("name", &DisplayInfo::name),
                                  required("description", &DisplayInfo::description),
                                  optional("icon", &DisplayInfo::icon)};
            }
            bool operator==(const DisplayInfo&) const = default;
        };

        // An integration a tool requires. No other record holds it.
        struct Intg {
            std::string type;
            // Held as plain text, so it is not checked to be a URL when decoded. The wire key is
            // spelled "oauthUrl".
            std::string oauthURL;
            std::optional<std::string> intgID;

            static constexpr auto codingFields() {
                using namespace coding;
                return std::tuple{required("type", &Intg::type), required("oauthUrl", &Intg::oauthURL),
                                  optional("intgId", &Intg::intgID)};
            }
            bool operator==(const Intg&) const = default;
        };

        std::optional<std::string> toolConfigID;
        std::string tool;
        std::string name;
        std::string description;
        // The defaults here and below serve tools built in code. On the wire these flags are
        // required, except supportMultiTask, so a missing one is not read as false.
        bool returnDirect = false;
        bool supportOutput = false;
        bool supportReturnDirect = false;
        bool supportLLM = false;
        bool supportIntg = false;
        bool supportTxtToImage = false;
        // Has three states: absent is distinct from false, and the two compare unequal.
        std::optional<bool> supportMultiTask;
        bool supportAgent = false;
        bool supportLongTermMemory = false;
        std::int64_t version = 0;
        bool isPublished = false;
        DisplayInfo displayInfo;
        Category category = Category::basic;
        std::optional<std::string> agentConfigID;

        // The service sends the agent configuration second, though it is declared last.
        static constexpr auto codingFields() {
            using namespace coding;
            // A member left out of this list would keep its default after decoding and vanish on
            // encoding, while the defaulted equality would still compare it.
            return std::tuple{optional("toolConfigId", &Tool::toolConfigID),
                              optional("agentConfigId", &Tool::agentConfigID),
                              required("tool", &Tool::tool),
                              required("name", &Tool::name),
                              required("description", &Tool::description),
                              required("returnDirect", &Tool::returnDirect),
                              required("supportOutput", &Tool::supportOutput),
                              required("supportReturnDirect", &Tool::supportReturnDirect),
                              required("supportLLM", &Tool::supportLLM),
                              required("supportIntg", &Tool::supportIntg),
                              required("supportTxtToImage", &Tool::supportTxtToImage),
                              optional("supportMultiTask", &Tool::supportMultiTask),
                              required("supportAgent", &Tool::supportAgent),
                              required("supportLongTermMemory", &Tool::supportLongTermMemory),
                              required("version", &Tool::version),
                              required("isPublished", &Tool::isPublished),
                              required("displayInfo", &Tool::displayInfo),
                              required("category", &Tool::category)};
        }
        bool operator==(const Tool&) const = default;
    };

    std::string agent;
    std::int64_t version = 0;
    bool isPublished = false;
    bool handleParsingError = false;
    std::string workMode;
    std::string displayName;
    std::string role;
    std::string capability;
    std::string constraints;
    bool enableChatHistory = false;
    std::string toolInstruction;
    // Order matters to equality: the same tools in another order make a different agent.
    std::vector<Tool> tools;
    // Compared exactly by the defaulted equality, so 0.7 and 0.70001 make two agents unequal.
    double temperature = 0;
    bool useChatAPI = false;
    std::string model;
    std::string formatInstruction;
    std::string singlePromptFormatInstruction;
    std::string userID;
    std::string appName;
    std::string appDescription;
    // Absence has two levels: no decoration at all, or a decoration without a sort index.
    // sortedByAppDecoration tests both, in that order, before it reads the text.
    std::optional<AppDecoration> appDecoration;
    Category category = Category::normal;
    std::int64_t maxIterations = 0;
    // Absent stays distinct from 0, so code that reads it must handle the empty case itself.
    std::optional<std::int64_t> maxExecutionTime;
    std::string earlyStoppingMethod;
    std::string agentConfigID;

    // Returns a reference into this record: it must not outlive the agent, and it changes when
    // agentConfigID is assigned. Agents built in code without a configuration ID all share the
    // empty identity.
    const std::string& id() const noexcept { return agentConfigID; }

    static constexpr auto codingFields() {
        using namespace coding;
        // The quoted keys are the contract with the service and are matched by spelling, not by
        // member name: userID travels as "userId" and agentConfigID as "agentConfigId". Members
        // can be renamed freely, keys cannot.
        return std::tuple{required("agent", &AIAgentData::agent),
                          required("version", &AIAgentData::version),
                          required("isPublished", &AIAgentData::isPublished),
                          required("handleParsingError", &AIAgentData::handleParsingError),
                          required("workMode", &AIAgentData::workMode),
                          required("displayName", &AIAgentData::displayName),
                          required("role", &AIAgentData::role),
                          required("capability", &AIAgentData::capability),
                          required("constraints", &AIAgentData::constraints),
                          required("enableChatHistory", &AIAgentData::enableChatHistory),
                          required("toolInstruction", &AIAgentData::toolInstruction),
                          required("tools", &AIAgentData::tools),
                          required("temperature", &AIAgentData::temperature),
                          required("useChatAPI", &AIAgentData::useChatAPI),
                          required("model", &AIAgentData::model),
                          required("formatInstruction", &AIAgentData::formatInstruction),
                          required("singlePromptFormatInstruction", &AIAgentData::singlePromptFormatInstruction),
                          required("userId", &AIAgentData::userID),
                          required("appName", &AIAgentData::appName),
                          required("appDescription", &AIAgentData::appDescription),
                          optional("appDecoration", &AIAgentData::appDecoration),
                          required("category", &AIAgentData::category),
                          required("maxIterations", &AIAgentData::maxIterations),
                          optional("maxExecutionTime", &AIAgentData::maxExecutionTime),
                          required("earlyStoppingMethod", &AIAgentData::earlyStoppingMethod),
                          required("agentConfigId", &AIAgentData::agentConfigID)};
    }
    // Compares the whole content, not just the identity: two agents with the same id() but
    // versions 1 and 2 are unequal.
    bool operator==(const AIAgentData&) const = default;
};

// The agents ordered by their decoration's sort index, read as a base-10 integer; a missing or
// unreadable index counts as 99999. Stable: agents with equal keys keep their order.
std::vector<AIAgentData> sortedByAppDecoration(const std::vector<AIAgentData>& agents);

}  // namespace nuvlo::core
// An explicit specialisation has to be declared before anything instantiates the template for this
// enum, so it stays in the header, next to the type.
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::AIAgentData::Category> {
    using T = nuvlo::core::AIAgentData::Category;
    // The tool's enum below uses the same text, so this name alone does not tell the two apart.
    static constexpr std::string_view typeName = "Category";
    // Maps both ways: simplePrompt is written as "single_prompt_agent", and that text reads back
    // as simplePrompt.
    static constexpr std::array cases{std::pair{T::normal, std::string_view("normal_agent")},
                                      std::pair{T::simplePrompt, std::string_view("single_prompt_agent")},
                                      std::pair{T::superAgent, std::string_view("super_agent")}};
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::AIAgentData::Tool::Category> {
    using T = nuvlo::core::AIAgentData::Tool::Category;
    static constexpr std::string_view typeName = "Category";
    // Only "basic" has a case. A card element's type is first read as text and can fall back to an
    // unknown element; a tool's category has no such fallback case.
    static constexpr std::array cases{std::pair{T::basic, std::string_view("basic")}};
};

// These stand outside any namespace and name their types in full. Enums are not listed, as
// EnumCases describes them.
NUVLO_DECLARE_CODER(nuvlo::core::AIAgentData);
NUVLO_DECLARE_CODER(nuvlo::core::AIAgentData::AppDecoration);
NUVLO_DECLARE_CODER(nuvlo::core::AIAgentData::Tool);
NUVLO_DECLARE_CODER(nuvlo::core::AIAgentData::Tool::DisplayInfo);
NUVLO_DECLARE_CODER(nuvlo::core::AIAgentData::Tool::Intg);
// Keys in unordered containers need equal agents to hash equally, so the hash must never depend on
// anything that operator== ignores.
NUVLO_STD_HASH(nuvlo::core::AIAgentData);
