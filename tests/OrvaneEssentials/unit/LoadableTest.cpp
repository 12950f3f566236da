#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneEssentials/DomainError.h"
#include "OrvaneEssentials/Loadable.h"

namespace {

using orvane::essentials::DomainError;
using orvane::essentials::Loadable;
using orvane::essentials::LoadableError;
using orvane::essentials::LoadableState;
using Names = Loadable<std::vector<std::string>>;
using Number = Loadable<int>;

std::string descriptionOf(const Number& value) { return value.error() ? value.error()->description() : "<none>"; }

TEST(Loadable, DataAndErrorOfEachCase) {
    EXPECT_EQ(Number().state(), LoadableState::notRequested);
    EXPECT_EQ(Number::notRequested().data(), std::nullopt);
    EXPECT_EQ(Number::isLoading().data(), std::nullopt);
    EXPECT_EQ(Number::isLoading(4).data(), 4);
    EXPECT_EQ(Number::loaded(5).data(), 5);
    EXPECT_EQ(Number::loaded(5).error().has_value(), false);
    const auto failed = Number::failed(6, LoadableError::notFound());
    EXPECT_EQ(failed.data(), 6);
    EXPECT_EQ(failed.error()->kind(), LoadableError::Kind::notFound);
}

TEST(LoadableError, DescriptionTexts) {
    EXPECT_EQ(LoadableError::cancelled().description(), "Canceled by user.");
    EXPECT_EQ(LoadableError::notFound().description(), "Entity not found.");
    EXPECT_EQ(LoadableError::parameterError().description(), "Parameter error.");
    EXPECT_STREQ(LoadableError::unexpected(std::runtime_error("disk full")).what(), "disk full");
    EXPECT_EQ(LoadableError::unexpected(std::make_exception_ptr(42)).description(), "Unexpected");
}

TEST(Loadable, SetFailedKeepsTheDataAndStoresALoadableErrorAsItIs) {
    Number value = Number::loaded(1);
    value.setFailed(LoadableError::cancelled());
    EXPECT_EQ(value.state(), LoadableState::failed);
    EXPECT_EQ(value.data(), 1);
    EXPECT_EQ(value.error()->kind(), LoadableError::Kind::cancelled);

    Number fresh;
    fresh.setFailed(std::runtime_error("offline"));
    EXPECT_EQ(fresh.data(), std::nullopt);
    EXPECT_EQ(fresh.error()->kind(), LoadableError::Kind::unexpected);
    EXPECT_EQ(descriptionOf(fresh), "offline");

    Number fromPointer;
    fromPointer.setFailed(std::make_exception_ptr(LoadableError::parameterError()));
    EXPECT_EQ(fromPointer.error()->kind(), LoadableError::Kind::parameterError);
}

TEST(Loadable, LoadingKeepsTheLastValue) {
    Number value = Number::failed(3, LoadableError::notFound());
    value.setIsLoading();
    EXPECT_EQ(value, Number::isLoading(3));
    value.setLoaded(4);
    EXPECT_EQ(value, Number::loaded(4));
}

struct UpdateCase {
    const char* name;
    Number start;
    std::function<void(std::optional<int>&)> change;
    Number expected;
};

TEST(Loadable, UpdateTable) {
    const std::vector<UpdateCase> cases{
        {"sets a value from notRequested", Number(), [](auto& v) { v = 7; }, Number::loaded(7)},
        {"edits the last value while loading", Number::isLoading(1), [](auto& v) { *v += 1; }, Number::loaded(2)},
        {"recovers from failed", Number::failed(1, LoadableError::cancelled()), [](auto& v) { *v = 9; },
         Number::loaded(9)},
        {"leaves no value", Number(), [](auto&) {}, Number::failed(std::nullopt, LoadableError::notFound())},
        {"clears the value", Number::loaded(3), [](auto& v) { v.reset(); },
         Number::failed(3, LoadableError::notFound())},
        {"throws after editing", Number::loaded(3),
         [](auto& v) {
             v = 100;
             throw std::runtime_error("bad");
         },
         Number::failed(3, LoadableError::unexpected(std::runtime_error("bad")))},
    };
    for (const auto& c : cases) {
        Number value = c.start;
        value.update(c.change);
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST(Loadable, UpdateStoresAThrownLoadableErrorUnchanged) {
    Number value = Number::loaded(1);
    value.update([](std::optional<int>&) { throw LoadableError::parameterError(); });
    EXPECT_EQ(value.error()->kind(), LoadableError::Kind::parameterError);
}

TEST(Loadable, MapKeepsTheCaseAndSkipsAbsentData) {
    int calls = 0;
    const auto twice = [&](const int& v) {
        ++calls;
        return std::to_string(v * 2);
    };
    using Text = Loadable<std::string>;
    EXPECT_EQ(Number().map(twice), Text());
    EXPECT_EQ(Number::isLoading().map(twice), Text::isLoading());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Number::isLoading(2).map(twice), Text::isLoading("4"));
    EXPECT_EQ(Number::loaded(3).map(twice), Text::loaded("6"));
    const auto failed = Number::failed(4, LoadableError::cancelled()).map(twice);
    EXPECT_EQ(failed.data(), "8");
    EXPECT_EQ(failed.error()->kind(), LoadableError::Kind::cancelled);
}

TEST(Loadable, MapThatThrowsDropsDataAndWrapsEvenALoadableError) {
    const auto mapped = Number::failed(1, LoadableError::notFound()).map([](const int&) -> int {
        throw LoadableError::cancelled();
    });
    EXPECT_EQ(mapped.state(), LoadableState::failed);
    EXPECT_EQ(mapped.data(), std::nullopt);
    EXPECT_EQ(mapped.error()->kind(), LoadableError::Kind::unexpected);
    EXPECT_EQ(mapped.error()->description(), "Canceled by user.");
}

TEST(Loadable, MutateDataEditsInPlaceAndKeepsTheError) {
    Names names = Names::failed(std::vector<std::string>{"a"}, LoadableError::notFound());
    names.mutateData([](auto& list) { list.push_back("b"); });
    EXPECT_EQ(names.data(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(names.error()->kind(), LoadableError::Kind::notFound);

    int calls = 0;
    Names loadingWithout = Names::isLoading();
    loadingWithout.mutateData([&](auto&) { ++calls; });
    Names notRequested;
    notRequested.mutateData([&](auto&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(loadingWithout, Names::isLoading());

    Names throwing = Names::loaded({"x"});
    throwing.mutateData([](auto& list) {
        list.clear();
        throw std::runtime_error("no");
    });
    EXPECT_EQ(throwing, Names::failed(std::nullopt, LoadableError::unexpected(std::runtime_error("no"))));
}

TEST(Loadable, CancelLoading) {
    Number withLast = Number::isLoading(5);
    withLast.cancelLoading();
    EXPECT_EQ(withLast, Number::loaded(5));

    Number without = Number::isLoading();
    without.cancelLoading();
    ASSERT_EQ(without.state(), LoadableState::failed);
    EXPECT_EQ(without.error()->kind(), LoadableError::Kind::unexpected);
    EXPECT_EQ(without.error()->description(), "Canceled by user");  // the cancellation error's own text, no full stop
    try {
        std::rethrow_exception(without.error()->underlyingError());
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(error.code(), 3072);
    }

    for (Number other : {Number(), Number::loaded(1), Number::failed(2, LoadableError::notFound())}) {
        const Number before = other;
        other.cancelLoading();
        EXPECT_EQ(other, before);
    }
}

TEST(Loadable, EqualityComparesFailuresByDescription) {
    EXPECT_EQ(Number::failed(1, LoadableError::notFound()),
              Number::failed(1, LoadableError::unexpected(std::runtime_error("Entity not found."))));
    EXPECT_NE(Number::failed(1, LoadableError::notFound()), Number::failed(1, LoadableError::cancelled()));
    EXPECT_NE(Number::failed(1, LoadableError::notFound()), Number::failed(2, LoadableError::notFound()));
    EXPECT_NE(Number::failed(std::nullopt, LoadableError::notFound()), Number::failed(1, LoadableError::notFound()));
    EXPECT_NE(Number::isLoading(), Number::isLoading(1));
    EXPECT_EQ(Number::isLoading(), Number::isLoading());
    EXPECT_NE(Number::loaded(1), Number::isLoading(1));
    EXPECT_EQ(Number(), Number::notRequested());
}

}  // namespace
