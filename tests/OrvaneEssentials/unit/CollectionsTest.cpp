#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "OrvaneEssentials/Collections.h"

namespace {

using namespace orvane::essentials;

struct Post {
    std::string id;
    int version = 0;
    friend bool operator==(const Post&, const Post&) = default;
};

// A record whose identity is a function, as some models have.
struct Member {
    int number;
    int id() const { return number / 10; }
    friend bool operator==(const Member&, const Member&) = default;
};

const std::vector<Post> kPosts{{"a", 1}, {"b", 1}, {"a", 2}, {"c", 1}};

TEST(Collections, SafeElement) {
    EXPECT_EQ(safeElement(kPosts, 3)->id, "c");
    EXPECT_EQ(safeElement(kPosts, 4), nullptr);
    EXPECT_EQ(safeElement(kPosts, -1), nullptr);
    EXPECT_EQ(safeElement(std::vector<int>{}, 0), nullptr);
}

TEST(Collections, UpdatingReplacesOnlyTheFirstRecordWithTheIDAndNeverAppends) {
    EXPECT_EQ(updatingElement(kPosts, Post{"a", 9}),
              (std::vector<Post>{{"a", 9}, {"b", 1}, {"a", 2}, {"c", 1}}));
    EXPECT_EQ(updatingElement(kPosts, Post{"z", 9}), kPosts);
    const std::vector<Member> members{{11}, {25}};
    EXPECT_EQ(updatingElement(members, Member{12}), (std::vector<Member>{{12}, {25}}));
}

TEST(Collections, ReplacingInsertingAndRemovingLeaveTheArgumentAlone) {
    const std::vector<int> numbers{1, 2, 1, 3};
    EXPECT_EQ(replacingElement(numbers, 1, 7), (std::vector<int>{7, 2, 1, 3}));
    EXPECT_EQ(replacingElement(numbers, 9, 7), numbers);
    EXPECT_EQ(replacingElementAt(numbers, 3, 0), (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(insertingElement(numbers, 5, 0), (std::vector<int>{5, 1, 2, 1, 3}));
    EXPECT_EQ(insertingElement(numbers, 5, 4), (std::vector<int>{1, 2, 1, 3, 5}));
    EXPECT_EQ(removingElement(numbers, 1), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(removingElement(numbers, 8), numbers);
    EXPECT_EQ(removingFirst(numbers, [](int n) { return n > 1; }), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(removingElementWithIDOf(kPosts, Post{"a", 0}), (std::vector<Post>{{"b", 1}, {"a", 2}, {"c", 1}}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 1, 3}));
}

TEST(Collections, RemovingDuplicatesKeepsFirstInPlaceOrMovesLastToTheEnd) {
    // Keys a, b, a, c, b.
    const std::vector<Post> joined{{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}, {"b", 5}};
    EXPECT_EQ(removingDuplicateIDs(joined), (std::vector<Post>{{"a", 1}, {"b", 2}, {"c", 4}}));
    EXPECT_EQ(removingDuplicateIDs(joined, true), (std::vector<Post>{{"a", 3}, {"c", 4}, {"b", 5}}));
    EXPECT_EQ(removingDuplicates(joined, &Post::version), joined);
    EXPECT_EQ(removingDuplicates(std::vector<Post>{{"a", 1}, {"b", 2}, {"a", 3}}, &Post::id, true),
              (std::vector<Post>{{"b", 2}, {"a", 3}}));
    EXPECT_EQ(removingDuplicates(std::vector<int>{3, 1, 3, 2, 1}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(removingDuplicates(std::vector<int>{3, 1, 3, 2, 1}, true), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(removingDuplicates(std::vector<int>{}).empty());
}

TEST(Collections, MergedDictionaryLetsLaterMapsWinAndUnionTheFirst) {
    using Map = std::map<std::string, int>;
    const Map first{{"a", 1}};
    const Map second{{"a", 2}, {"b", 3}};
    EXPECT_EQ(mergedDictionary(std::vector<Map>{first, second}), (Map{{"a", 2}, {"b", 3}}));
    EXPECT_EQ(mergedDictionary(std::vector<Map>{second, first}), (Map{{"a", 1}, {"b", 3}}));
    EXPECT_TRUE(mergedDictionary(std::vector<Map>{}).empty());
    EXPECT_EQ(dictionaryUnion(first, second), (Map{{"a", 1}, {"b", 3}}));
    using Hashed = std::unordered_map<std::string, int>;
    EXPECT_EQ(dictionaryUnion(Hashed{{"x", 1}}, Hashed{{"x", 2}}).at("x"), 1);
}

}  // namespace
