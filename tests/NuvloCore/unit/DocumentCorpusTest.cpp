/*
 * Sends the JSON posts of the data folder through decoding, encoding and decoding again, and
 * requires equal values, hashes and text. The folder is listed before the tests run, so a new
 * .json file becomes a test case without a code change. Two named posts are then examined more
 * closely, one for how older shapes are rewritten and one for how the walk reaches nested blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DocumentTestSupport.h"
#include "NuvloCore/Document/BlockConversions.h"
#include "NuvloCore/Hasher.h"

namespace {

using namespace nuvlo::core;
using namespace nuvlo::testing;

// NUVLO_SOURCE_DIR has to be defined as the source root when this is compiled.
const std::filesystem::path kPosts = std::filesystem::path(NUVLO_SOURCE_DIR) / "tests/NuvloCore/data/posts";

// Binary mode keeps line endings as stored. A file that cannot be opened gives an empty string,
// not an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::filesystem::path> corpus() {
    std::vector<std::filesystem::path> files;
    // Throws if the folder is missing. The iteration order is unspecified, so the sort below is
    // what keeps the order of the tests stable.
    for (const auto& entry : std::filesystem::directory_iterator(kPosts)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class DocumentCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(DocumentCorpus, SurvivesDecodeEncodeDecode) {
    const auto text = readFile(GetParam());
    const auto blocks = nuvlo::core::coding::decodeJSON<std::vector<NuvloBlock>>(text);
    // An empty list would pass each check below without testing anything.
    ASSERT_FALSE(blocks.empty());

    const auto encoded = nuvlo::core::coding::encodeJSON(blocks);
    const auto again = nuvlo::core::coding::decodeJSON<std::vector<NuvloBlock>>(encoded);
    EXPECT_EQ(again, blocks);
    EXPECT_EQ(hashValues(blocks), hashValues(again));
    // Ids made up during the first decode are part of the encoded text, so the second decode reads
    // them back and the output settles after one pass.
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(again), encoded);

    // Posts in the current wire form come back byte for byte (in compact form); older shapes are
    // rewritten into it.
    if (GetParam().filename().string().rfind("legacy-", 0) != 0) {
        // Searching backwards from position 0 can match at the start alone, so the condition is a
        // prefix test: legacy-shapes.json is skipped, team-vote.json is compared.
        EXPECT_EQ(encoded, canonicalJSON(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Posts, DocumentCorpus, ::testing::ValuesIn(corpus()), [](const auto& info) {
    // GoogleTest does not accept dashes in names, so team-vote becomes team_vote. Two files that
    // differ just in dash and underscore would clash.
    auto name = info.param.stem().string();
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

TEST(DocumentCorpus, OlderShapesAreReadLenientlyAndWrittenInTheCurrentForm) {
    const auto blocks = nuvlo::core::coding::decodeJSON<std::vector<NuvloBlock>>(readFile(kPosts / "legacy-shapes.json"));
    const auto encoded = nuvlo::core::coding::encodeJSON(blocks);
    for (const char* dropped : {"createdAt", "marks", "style", "postId", "wrong key", "ignored text", "480px"}) {
        EXPECT_EQ(encoded.find(dropped), std::string::npos) << dropped;
    }
    // The closing braces in these fragments matter: the one for embed/9 matches only if no height
    // follows the source.
    for (const char* written :
         {R"("userDefinedValue":{"language":"python"})", R"("userDefinedValue":{"language":"plain"})",
          R"("userDefinedValue":{"status":"checked"})", R"("userDefinedValue":{"status":"unchecked"})",
          R"({"src":"https://video.example.com/embed/7","height":400})",
          R"({"src":"https://video.example.com/embed/8","height":480})",
          R"({"src":"https://video.example.com/embed/9"})", R"({"url":"https://example.com/article"})",
          R"("userDefinedValue":{"name":"scan.pdf"})",
          R"({"id":"L0000000-18","type":"rich_texts","indent":2,"elements":[]})"}) {
        EXPECT_NE(encoded.find(written), std::string::npos) << written;
    }
    // "Screenshot owner" has 16 characters and "bold" 4, hence 20. They meet without a line feed,
    // so both belong to one block.
    EXPECT_EQ(plainText(blocks).substr(0, 20),
              "Screenshot owner"
              "bold");
}

TEST(DocumentCorpus, WalkReachesEveryNestedBlock) {
    const auto blocks = nuvlo::core::coding::decodeJSON<std::vector<NuvloBlock>>(readFile(kPosts / "team-vote.json"));
    std::vector<std::string> visited;
    walkBlocks(blocks, [&](const NuvloBlock& block) {
        // Keeps the last two characters of each id, which therefore needs at least two. The
        // expected order 01 to 0C is twelve blocks, parents before their children.
        visited.push_back(block.id().substr(block.id().size() - 2));
        return true;
    });
    EXPECT_EQ(visited,
              (std::vector<std::string>{"01", "02", "03", "04", "05", "06", "07", "08", "09", "0A", "0B", "0C"}));
    // Within one block the nested texts are joined with nothing between them; line feeds appear
    // just between top-level blocks.
    EXPECT_EQ(blocks[2].plainText(), "Book venueFlightsPrefer morning flights.");
}

}  // namespace
