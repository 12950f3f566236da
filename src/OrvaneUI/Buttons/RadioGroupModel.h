#pragma once

// Models that keep a set of mutually exclusive choices as separate on/off flags, one property
// per choice, list the flags of the group; exclusiveBinding() hands out, for one flag, a binding
// that acts like a radio button: turning it on turns every listed flag off first (in list
// order) and then this one on; turning it off does nothing. Every write goes through the
// model's own setter, so a model that announces its changes announces each of them.

#include <functional>
#include <memory>
#include <vector>

namespace orvane::ui {

// A readable and writable flag of a `Model`, through the model's getter and setter.
template <class Model>
struct FlagKeyPath {
    bool (Model::*get)() const;
    void (Model::*set)(bool);
    friend bool operator==(const FlagKeyPath&, const FlagKeyPath&) = default;
};

template <class Model>
concept RadioGroupModel = requires(Model& model) {
    { model.keyPaths } -> std::convertible_to<std::vector<FlagKeyPath<Model>>>;
};

// A value read and written through two functions.
template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// The binding keeps the model alive.
template <RadioGroupModel Model>
Binding<bool> exclusiveBinding(std::shared_ptr<Model> model, FlagKeyPath<Model> flag) {
    return {[model, flag] { return ((*model).*(flag.get))(); },
            [model, flag](const bool& isOn) {
                if (!isOn) return;
                // A copy: a setter may change the list.
                const std::vector<FlagKeyPath<Model>> listed = model->keyPaths;
                for (const FlagKeyPath<Model>& other : listed) ((*model).*(other.set))(false);
                ((*model).*(flag.set))(true);
            }};
}

}  // namespace orvane::ui
