/*
 * Pins the JSON form of agent configurations with their tools and app decoration, and the order in
 * which agents are listed. The decoding tests start from one complete agent and change or remove
 * keys by dotted path, then check values, exact output or the reported error. They mark a
 * deliberate contrast: a bad logo in the decoration is dropped quietly, while a bad tool icon
 * fails the whole agent. The sorting tests build bare agents in memory and compare only the
 * resulting sequence of identifiers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AIAgentTestSupport.h"
#include "NuvloCore/AIAgent/AIAgentData.h"

namespace {

using namespace aiagent_test;
using nuvlo::core::AIAgentData;
using nuvlo::core::sortedByAppDecoration;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

using AppDecoration = AIAgentData::AppDecoration;
using Tool = AIAgentData::Tool;

// The agent configuration travels second in a tool, though it is declared last.
const std::string kTool =
    R"({"toolConfigId":"t1","agentConfigId":"a1","tool":"post","name":"Post","description":"Posts",)"
    R"("returnDirect":false,"supportOutput":true,"supportReturnDirect":false,"supportLLM":true,"supportIntg":false,)"
    R"("supportTxtToImage":false,"supportMultiTask":true,"supportAgent":false,"supportLongTermMemory":false,)"
    R"("version":1,"isPublished":true,"displayInfo":{"name":"Post","description":"Posts",)"
    R"("icon":"https://cdn.example/post.svg"},"category":"basic"})";

// Must stay below kTool, from which it is derived. Only the top-level name changes, since the one
// inside displayInfo has its own path. The difference between the tools is what makes swapping
// them visible in the equality test.
const std::string kOtherTool = edited(kTool, {{"toolConfigId", R"("t2")"}, {"name", R"("Search")"}});

// Keys stand in the order the encoder writes them, because output is compared as text. Note that
// "sortIndex" is a string holding a number, unlike "version" or "maxIterations".
const std::string kAgent =
    R"({"agent":"capture","version":3,"isPublished":true,"handleParsingError":false,"workMode":"react",)"
    R"("displayName":"Capture","role":"helper","capability":"posts","constraints":"none","enableChatHistory":true,)"
    R"("toolInstruction":"use tools","tools":[)" + kTool + "," + kOtherTool +
    R"(],"temperature":0.7,"useChatAPI":true,"model":"m1",)"
    R"("formatInstruction":"f","singlePromptFormatInstruction":"s","userId":"u1","appName":"Capture",)"
    R"("appDescription":"Turns captures into posts","appDecoration":{"logo":"https://cdn.example/logo.png",)"
    R"("placeholder":"Ask me","sortIndex":"2"},"category":"super_agent","maxIterations":5,"maxExecutionTime":60,)"
    R"("earlyStoppingMethod":"force","agentConfigId":"a1"})";

TEST(AIAgentData, FullAgentRoundTripsInWireOrder) {
    expectRoundTrip<AIAgentData>(kAgent);
    const auto agent = decodeJSON<AIAgentData>(kAgent);
    EXPECT_EQ(agent.id(), "a1");
    EXPECT_EQ(agent.category, AIAgentData::Category::superAgent);
    // Stops the test before the next line dereferences the decoration and its logo.
    ASSERT_TRUE(agent.appDecoration && agent.appDecoration->logo);
    EXPECT_EQ(agent.appDecoration->logo->string(), "https://cdn.example/logo.png");
    EXPECT_EQ(agent.tools.at(0).agentConfigID, "a1");
    EXPECT_EQ(hashOf(agent), hashOf(decodeJSON<AIAgentData>(kAgent)));

    // A whole number is accepted for a floating-point field. The reverse does not hold: a version
    // of 1.5 is rejected in the failure table.
    EXPECT_EQ(decodeJSON<AIAgentData>(edited(kAgent, {{"temperature", "1"}})).temperature, 1.0);
    // The wire strings do not match the enumerators: "normal_agent" is normal and
    // "single_prompt_agent" is simplePrompt. Renaming an enumerator must leave the wire strings
    // alone.
    EXPECT_EQ(decodeJSON<AIAgentData>(edited(kAgent, {{"category", R"("normal_agent")"}})).category,
              AIAgentData::Category::normal);
    EXPECT_EQ(decodeJSON<AIAgentData>(edited(kAgent, {{"category", R"("single_prompt_agent")"}})).category,
              AIAgentData::Category::simplePrompt);
}

TEST(AIAgentData, OptionalFieldsAreLeftOutWhenAbsent) {
    // Both ways of leaving a value out must decode alike. Encoding then omits the keys in either
    // case, so an explicit null does not come back as null.
    for (const char* absent : {"missing", "null"}) {
        SCOPED_TRACE(absent);
        // Wrapping the pointer in std::string makes this compare characters. Two plain char
        // pointers would be compared by address.
        const std::string bare = std::string(absent) == "null"
                                     ? edited(kAgent, {{"appDecoration", "null"}, {"maxExecutionTime", "null"}})
                                     : without(kAgent, {"appDecoration", "maxExecutionTime"});
        const auto agent = decodeJSON<AIAgentData>(bare);
        EXPECT_FALSE(agent.appDecoration || agent.maxExecutionTime);
        EXPECT_EQ(encodeJSON(agent), without(kAgent, {"appDecoration", "maxExecutionTime"}));
    }

    const std::string bareTool = without(kTool, {"toolConfigId", "agentConfigId", "supportMultiTask"});
    const auto tool = decodeJSON<Tool>(bareTool);
    EXPECT_FALSE(tool.toolConfigID || tool.agentConfigID || tool.supportMultiTask);
    EXPECT_EQ(encodeJSON(tool), bareTool);

    expectRoundTrip<Tool::DisplayInfo>(R"({"name":"Post","description":"Posts"})");
    // An empty tool list is valid, whereas a missing "tools" key is a decoding error.
    EXPECT_TRUE(decodeJSON<AIAgentData>(edited(kAgent, {{"tools", "[]"}})).tools.empty());

    // The OAuth address is held as plain text, so the second line keeps a string that is no URL,
    // where a tool icon would be rejected. "intgId" may be missing.
    expectRoundTrip<Tool::Intg>(R"({"type":"slack","oauthUrl":"https://auth.example/slack","intgId":"i1"})");
    expectRoundTrip<Tool::Intg>(R"({"type":"slack","oauthUrl":"not a url either"})");
}

TEST(AIAgentData, AnUnreadableLogoIsAbsent) {
    // Covers wrong JSON types as well as strings that do not parse as a URL. In the last one, %zz
    // is no valid percent escape because z is not a hexadecimal digit.
    for (const char* logo : {R"("")", "42", "true", R"({"url":"https://cdn.example/l.png"})", "[]", "null",
                             R"("not a url")", R"("https://cdn.example/%zz")"}) {
        SCOPED_TRACE(logo);
        const auto decoration = decodeJSON<AppDecoration>(R"({"logo":)" + std::string(logo) + R"(,"placeholder":"p"})");
        EXPECT_FALSE(decoration.logo);
        // The unreadable value is not kept anywhere: writing the decoration back leaves the logo
        // key out.
        EXPECT_EQ(encodeJSON(decoration), R"({"placeholder":"p"})");
    }
    EXPECT_FALSE(decodeJSON<AppDecoration>(R"({"placeholder":"p"})").logo);
    // A query and a fragment belong to the logo and must come back unchanged, without being
    // normalised.
    expectRoundTrip<AppDecoration>(R"({"logo":"https://cdn.example/logo.png?v=2#top","placeholder":"p","sortIndex":"1"})");

    // An unreadable logo still leaves the rest of the decoration to fail on its own.
    expectDecodeFailures<AppDecoration>({
        {"logoAndNoPlaceholder", R"({"logo":5})", keyNotFound, "placeholder"},
        {"notAnObject", R"("decoration")", typeMismatch, ""},
    });
}

TEST(AIAgentData, DecodeFailures) {
    // Icons are strict: a string that is no URL, even an empty one, is dataCorrupted, and a number
    // is typeMismatch. Values are not converted between types, so "5", "0.7" and "true" in quotes
    // fail for number and boolean fields. The version 1.5 is a number but not a whole one, which
    // makes it dataCorrupted and not typeMismatch. A tool variant is first edited on its own and
    // then placed in the list, and its position there gives the index in the path.
    expectDecodeFailures<AIAgentData>({
        {"iconNotURL", edited(kAgent, {{"tools", "[" + edited(kTool, {{"displayInfo.icon", R"("not a url")"}}) + "]"}}),
         dataCorrupted, "tools[0].displayInfo.icon", "Invalid URL string."},
        {"iconEmpty", edited(kAgent, {{"tools", "[" + edited(kTool, {{"displayInfo.icon", R"("")"}}) + "]"}}),
         dataCorrupted, "tools[0].displayInfo.icon"},
        {"iconNumber", edited(kAgent, {{"tools", "[" + edited(kTool, {{"displayInfo.icon", "5"}}) + "]"}}),
         typeMismatch, "tools[0].displayInfo.icon"},
        {"sortIndexNumber", edited(kAgent, {{"appDecoration.sortIndex", "3"}}), typeMismatch, "appDecoration.sortIndex"},
        {"decorationWithoutPlaceholder", without(kAgent, {"appDecoration.placeholder"}), keyNotFound,
         "appDecoration.placeholder"},
        {"toolWithoutSupportAgent", edited(kAgent, {{"tools", "[" + kTool + "," + without(kTool, {"supportAgent"}) + "]"}}),
         keyNotFound, "tools[1].supportAgent"},
        {"toolCategoryOther", edited(kAgent, {{"tools", "[" + edited(kTool, {{"category", R"("advanced")"}}) + "]"}}),
         dataCorrupted, "tools[0].category"},
        {"toolsMissing", without(kAgent, {"tools"}), keyNotFound, "tools"},
        {"categoryOther", edited(kAgent, {{"category", R"("normal")"}}), dataCorrupted, "category"},
        {"temperatureText", edited(kAgent, {{"temperature", R"("0.7")"}}), typeMismatch, "temperature"},
        {"versionFraction", edited(kAgent, {{"version", "1.5"}}), dataCorrupted, "version"},
        {"publishedText", edited(kAgent, {{"isPublished", R"("true")"}}), typeMismatch, "isPublished"},
        {"maxIterationsText", edited(kAgent, {{"maxIterations", R"("5")"}}), typeMismatch, "maxIterations"},
        {"withoutAgentConfig", without(kAgent, {"agentConfigId"}), keyNotFound, "agentConfigId"},
    });
}

TEST(AIAgentData, EqualityFollowsEveryFieldAndTheToolOrder) {
    const auto agent = decodeJSON<AIAgentData>(kAgent);
    auto reordered = agent;
    std::swap(reordered.tools[0], reordered.tools[1]);
    EXPECT_NE(agent, reordered);

    auto withoutMultiTask = agent;
    // The tool had this flag set to true. Clearing it leaves no value, which must count as a
    // difference.
    withoutMultiTask.tools[0].supportMultiTask.reset();
    EXPECT_NE(agent, withoutMultiTask);
}

// Builds an agent with just what sorting needs. The identifier serves as a label in the expected
// order and takes no part in the ranking. With decorated false there is no decoration at all and
// sortIndex is ignored, which is a different case from a decoration without an index.
AIAgentData agentSortedAs(const std::string& id, std::optional<std::string> sortIndex, bool decorated = true) {
    AIAgentData agent;
    agent.agentConfigID = id;
    if (decorated) agent.appDecoration = AppDecoration{std::nullopt, "Ask", std::move(sortIndex)};
    return agent;
}

// Reduces agents to their identifiers, so that a failed comparison prints a readable sequence.
std::vector<std::string> idsOf(const std::vector<AIAgentData>& agents) {
    std::vector<std::string> ids;
    for (const auto& agent : agents) ids.push_back(agent.id());
    return ids;
}

// Indexes rank as whole numbers, with unreadable ones placed at 99999. "007" and "+7" both read as
// 7 and keep their input order, between 3 and 99998. A leading space, a decimal point, an
// exponent, a lone sign or an empty string makes an index unreadable, and so do twenty nines,
// which exceed a 64-bit integer. Hence " 3" comes after 99998, not beside "3", and only 100000
// sorts behind the whole group.
TEST(AIAgentData, AgentsSortStablyByDecoration) {
    // Named after their sort index; "-" has no decoration, "none" a decoration without index.
    const std::vector<AIAgentData> agents = {
        agentSortedAs("100000", "100000"), agentSortedAs("3", "3"),       agentSortedAs(" 3", " 3"),
        agentSortedAs("007", "007"),       agentSortedAs("-", std::nullopt, false),
        agentSortedAs("3.0", "3.0"),       agentSortedAs("+7", "+7"),     agentSortedAs("1e3", "1e3"),
        agentSortedAs("+", "+"),           agentSortedAs("-2", "-2"),     agentSortedAs("abc", "abc"),
        agentSortedAs("", ""),             agentSortedAs("99999", "99999"),
        agentSortedAs("20 nines", "99999999999999999999"),               agentSortedAs("none", std::nullopt),
        agentSortedAs("99998", "99998"),
    };
    // Kept to show that sorting returns a new list and leaves its argument in the original order.
    const auto before = agents;
    // Unreadable and missing indexes tie with "99999" and keep their input order.
    EXPECT_EQ(idsOf(sortedByAppDecoration(agents)),
              (std::vector<std::string>{"-2", "3", "007", "+7", "99998", " 3", "-", "3.0", "1e3", "+", "abc", "",
                                        "99999", "20 nines", "none", "100000"}));
    EXPECT_EQ(agents, before);

    // Compared as text, "10" would come before "2"; as numbers it follows. The agent without
    // decoration, the unreadable "abc" and the real "99999" tie and stay in input order.
    const std::vector<AIAgentData> fromTheService = {agentSortedAs("10", "10"), agentSortedAs("-", std::nullopt, false),
                                                      agentSortedAs("2", "2"), agentSortedAs("abc", "abc"),
                                                      agentSortedAs("99999", "99999")};
    EXPECT_EQ(idsOf(sortedByAppDecoration(fromTheService)),
              (std::vector<std::string>{"2", "10", "-", "abc", "99999"}));
    EXPECT_TRUE(sortedByAppDecoration({}).empty());
}

}  // namespace
