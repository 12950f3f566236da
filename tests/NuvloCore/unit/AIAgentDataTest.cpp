#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "AIAgentTestSupport.h"
#include "NuvloCore/AIAgent/AIAgentData.h"
#include "NuvloCore/AIAgent/ParseDecimalInteger.h"

namespace {

using namespace aiagent_test;
using nuvlo::AIAgentData;
using nuvlo::parseDecimalInteger;
using nuvlo::sortedByAppDecoration;
using nuvlo::coding::decodeJSON;
using nuvlo::coding::encodeJSON;

using AppDecoration = AIAgentData::AppDecoration;
using Tool = AIAgentData::Tool;

// The agent configuration travels second in a tool, though it is declared last.
const std::string kTool =
    R"({"toolConfigId":"t1","agentConfigId":"a1","tool":"post","name":"Post","description":"Posts",)"
    R"("returnDirect":false,"supportOutput":true,"supportReturnDirect":false,"supportLLM":true,"supportIntg":false,)"
    R"("supportTxtToImage":false,"supportMultiTask":true,"supportAgent":false,"supportLongTermMemory":false,)"
    R"("version":1,"isPublished":true,"displayInfo":{"name":"Post","description":"Posts",)"
    R"("icon":"https://cdn.example/post.svg"},"category":"basic"})";

const std::string kOtherTool = edited(kTool, {{"toolConfigId", R"("t2")"}, {"name", R"("Search")"}});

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
    ASSERT_TRUE(agent.appDecoration && agent.appDecoration->logo);
    EXPECT_EQ(agent.appDecoration->logo->text(), "https://cdn.example/logo.png");
    EXPECT_EQ(agent.tools.at(0).agentConfigID, "a1");
    EXPECT_EQ(hashOf(agent), hashOf(decodeJSON<AIAgentData>(kAgent)));

    EXPECT_EQ(decodeJSON<AIAgentData>(edited(kAgent, {{"temperature", "1"}})).temperature, 1.0);
    EXPECT_EQ(decodeJSON<AIAgentData>(edited(kAgent, {{"category", R"("normal_agent")"}})).category,
              AIAgentData::Category::normal);
    EXPECT_EQ(decodeJSON<AIAgentData>(edited(kAgent, {{"category", R"("single_prompt_agent")"}})).category,
              AIAgentData::Category::simplePrompt);
}

TEST(AIAgentData, OptionalFieldsAreLeftOutWhenAbsent) {
    for (const char* absent : {"missing", "null"}) {
        SCOPED_TRACE(absent);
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
    EXPECT_TRUE(decodeJSON<AIAgentData>(edited(kAgent, {{"tools", "[]"}})).tools.empty());

    expectRoundTrip<Tool::Intg>(R"({"type":"slack","oauthUrl":"https://auth.example/slack","intgId":"i1"})");
    expectRoundTrip<Tool::Intg>(R"({"type":"slack","oauthUrl":"not a url either"})");
}

TEST(AIAgentData, AnUnreadableLogoIsAbsent) {
    for (const char* logo : {R"("")", "42", "true", R"({"url":"https://cdn.example/l.png"})", "[]", "null",
                             R"("not a url")", R"("https://cdn.example/%zz")"}) {
        SCOPED_TRACE(logo);
        const auto decoration = decodeJSON<AppDecoration>(R"({"logo":)" + std::string(logo) + R"(,"placeholder":"p"})");
        EXPECT_FALSE(decoration.logo);
        EXPECT_EQ(encodeJSON(decoration), R"({"placeholder":"p"})");
    }
    EXPECT_FALSE(decodeJSON<AppDecoration>(R"({"placeholder":"p"})").logo);
    expectRoundTrip<AppDecoration>(R"({"logo":"https://cdn.example/logo.png?v=2#top","placeholder":"p","sortIndex":"1"})");

    // An unreadable logo still leaves the rest of the decoration to fail on its own.
    expectDecodeFailures<AppDecoration>({
        {"logoAndNoPlaceholder", R"({"logo":5})", keyNotFound, "placeholder"},
        {"notAnObject", R"("decoration")", typeMismatch, ""},
    });
}

TEST(AIAgentData, DecodeFailures) {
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
    withoutMultiTask.tools[0].supportMultiTask.reset();
    EXPECT_NE(agent, withoutMultiTask);
}

TEST(AIAgentData, SortIndexReadsAsABaseTenInteger) {
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"3", 3},
        {"007", 7},
        {"+7", 7},
        {"-2", -2},
        {"0", 0},
        {"-0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"3.0", std::nullopt},
        {"1e3", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"0x1A", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // a digit of another script
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(parseDecimalInteger(text), value) << '"' << text << '"';
    }
}

AIAgentData agentSortedAs(const std::string& id, std::optional<std::string> sortIndex, bool decorated = true) {
    AIAgentData agent;
    agent.agentConfigID = id;
    if (decorated) agent.appDecoration = AppDecoration{std::nullopt, "Ask", std::move(sortIndex)};
    return agent;
}

std::vector<std::string> idsOf(const std::vector<AIAgentData>& agents) {
    std::vector<std::string> ids;
    for (const auto& agent : agents) ids.push_back(agent.id());
    return ids;
}

TEST(AIAgentData, AgentsSortStablyByDecoration) {
    const std::vector<AIAgentData> agents = {
        agentSortedAs("ten", "10"),         agentSortedAs("undecorated", std::nullopt, false),
        agentSortedAs("two", "2"),          agentSortedAs("unreadable", "abc"),
        agentSortedAs("last", "99999"),     agentSortedAs("noIndex", std::nullopt),
        agentSortedAs("negative", "-2"),    agentSortedAs("beyond", "100000"),
    };
    const auto before = agents;
    EXPECT_EQ(idsOf(sortedByAppDecoration(agents)),
              (std::vector<std::string>{"negative", "two", "ten", "undecorated", "unreadable", "last", "noIndex",
                                        "beyond"}));
    EXPECT_EQ(agents, before);
    EXPECT_TRUE(sortedByAppDecoration({}).empty());
}

}  // namespace
