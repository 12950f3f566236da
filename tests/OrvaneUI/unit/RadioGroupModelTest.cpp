#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OrvaneUI/Buttons/RadioGroupModel.h"

namespace {

using namespace orvane::ui;

// Three flags in the group and one outside it; every setter call is recorded.
struct Choices {
    bool a() const { return a_; }
    bool b() const { return b_; }
    bool c() const { return c_; }
    bool extra() const { return extra_; }
    void setA(bool v) { write("a", a_, v); }
    void setB(bool v) { write("b", b_, v); }
    void setC(bool v) { write("c", c_, v); }
    void setExtra(bool v) { write("extra", extra_, v); }

    void write(const std::string& name, bool& flag, bool value) {
        writes.push_back(name + (value ? "+" : "-"));
        flag = value;
    }

    std::vector<FlagKeyPath<Choices>> keyPaths{{&Choices::a, &Choices::setA},
                                               {&Choices::b, &Choices::setB},
                                               {&Choices::c, &Choices::setC}};
    bool a_ = false, b_ = false, c_ = false, extra_ = false;
    std::vector<std::string> writes;
};

const FlagKeyPath<Choices> kA{&Choices::a, &Choices::setA};
const FlagKeyPath<Choices> kC{&Choices::c, &Choices::setC};
const FlagKeyPath<Choices> kExtra{&Choices::extra, &Choices::setExtra};

TEST(RadioGroupModel, ExclusiveBindingFlagsBeforeAndAfter) {
    struct Case {
        const char* name;
        std::array<bool, 4> before;  // a, b, c, extra
        FlagKeyPath<Choices> flag;
        bool value;
        bool listed;
        std::array<bool, 4> after;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {"c on, a was on", {true, false, false, false}, kC, true, true, {false, false, true, false},
         {"a-", "b-", "c-", "c+"}},
        {"a off while on: nothing", {true, false, false, false}, kA, false, true, {true, false, false, false}, {}},
        {"a on again", {true, false, false, false}, kA, true, true, {true, false, false, false},
         {"a-", "b-", "c-", "a+"}},
        {"unlisted flag on", {false, true, false, false}, kExtra, true, true, {false, false, false, true},
         {"a-", "b-", "c-", "extra+"}},
        {"empty list", {true, false, true, false}, kExtra, true, false, {true, false, true, true}, {"extra+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_shared<Choices>();
        std::tie(model->a_, model->b_, model->c_, model->extra_) =
            std::tuple(c.before[0], c.before[1], c.before[2], c.before[3]);
        if (!c.listed) model->keyPaths.clear();
        const Binding<bool> binding = exclusiveBinding(model, c.flag);
        binding.set(c.value);
        EXPECT_EQ((std::array{model->a_, model->b_, model->c_, model->extra_}), c.after);
        EXPECT_EQ(model->writes, c.writes);
        EXPECT_EQ(binding.get(), (model.get()->*(c.flag.get))());
    }
}

TEST(RadioGroupModel, BindingKeepsTheModelAlive) {
    auto model = std::make_shared<Choices>();
    const Binding<bool> binding = exclusiveBinding(model, kA);
    std::weak_ptr<Choices> watched = model;
    model.reset();
    EXPECT_FALSE(watched.expired());
    binding.set(true);
    EXPECT_TRUE(binding.get());
}

}  // namespace
