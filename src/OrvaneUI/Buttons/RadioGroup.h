#pragma once

// A set of mutually exclusive choices over the cases of an enumeration, bound to one selected
// value. The group draws nothing of its own: for every case, in order, the caller's content
// builds the item's widget from the case and the item's on state, which is on exactly for the
// selected case. Writing true to an item selects its case (the others read false from then on);
// writing false does nothing.
//
// A value type takes part by declaring its cases where argument-dependent lookup finds them:
//
//     enum class Fruit { apple, pear, plum };
//     constexpr std::array<Fruit, 3> allCases(Fruit) { return {Fruit::apple, Fruit::pear, Fruit::plum}; }

#include <QObject>
#include <QVBoxLayout>
#include <QWidget>

#include <concepts>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <vector>

namespace orvane::ui {

template <class Value>
concept RadioGroupCase = std::equality_comparable<Value> && requires(const Value& value) {
    { allCases(value) } -> std::ranges::random_access_range;
};

template <RadioGroupCase Value>
auto radioGroupCases() {
    return allCases(Value{});
}

// One choice of a group: its on state, and the way to choose it.
class RadioItem : public QObject {
    Q_OBJECT

public:
    RadioItem(std::function<bool()> read, std::function<void()> select, QObject* parent)
        : QObject(parent), read_(std::move(read)), select_(std::move(select)) {}

    bool isOn() const { return read_(); }
    // True selects this item's case; false is ignored.
    void setIsOn(bool isOn) {
        if (isOn) select_();
    }

signals:
    void isOnChanged(bool isOn);

private:
    std::function<bool()> read_;
    std::function<void()> select_;
};

// What a group needs without its value type: the items and the position of the selected one.
class RadioGroupBase : public QWidget {
    Q_OBJECT

public:
    const std::vector<RadioItem*>& items() const noexcept { return items_; }
    int selectedIndex() const noexcept { return selectedIndex_; }

signals:
    void selectedIndexChanged(int index);

protected:
    explicit RadioGroupBase(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
    }

    void addItem(RadioItem* item, QWidget* widget) {
        items_.push_back(item);
        if (widget != nullptr) layout()->addWidget(widget);
    }

    // Selecting the selected case again changes nothing and announces nothing.
    void select(int index) {
        if (index == selectedIndex_) return;
        selectedIndex_ = index;
        for (RadioItem* item : items_) emit item->isOnChanged(item->isOn());
        emit selectedIndexChanged(index);
    }

    int selectedIndex_ = -1;

private:
    std::vector<RadioItem*> items_;
};

template <RadioGroupCase Value>
class RadioGroup : public RadioGroupBase {
public:
    // Builds the widget of one item; it may bind itself to the item (RadioButton::bind).
    using Content = std::function<QWidget*(const Value& value, RadioItem* item)>;

    RadioGroup(const Value& selected, const Content& content, QWidget* parent = nullptr) : RadioGroupBase(parent) {
        const auto cases = radioGroupCases<Value>();
        cases_.assign(std::ranges::begin(cases), std::ranges::end(cases));
        selectedIndex_ = indexOf(selected);
        for (int i = 0; i < static_cast<int>(cases_.size()); ++i) {
            auto* item = new RadioItem([this, i] { return selectedIndex_ == i; }, [this, i] { select(i); }, this);
            addItem(item, content(cases_[static_cast<std::size_t>(i)], item));
        }
    }

    // The selected case; a value that is none of the cases leaves every item off.
    std::optional<Value> selected() const {
        if (selectedIndex_ < 0) return std::nullopt;
        return cases_[static_cast<std::size_t>(selectedIndex_)];
    }
    void setSelected(const Value& value) { select(indexOf(value)); }

private:
    int indexOf(const Value& value) const {
        for (std::size_t i = 0; i < cases_.size(); ++i) {
            if (cases_[i] == value) return static_cast<int>(i);
        }
        return -1;
    }

    std::vector<Value> cases_;
};

// An observable selection: announces every write before it takes effect.
class RadioGroupViewModelBase : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void objectWillChange();
};

template <RadioGroupCase Value>
class RadioGroupViewModel : public RadioGroupViewModelBase {
public:
    explicit RadioGroupViewModel(const Value& selected, QObject* parent = nullptr)
        : RadioGroupViewModelBase(parent), selected_(selected) {}

    const Value& selected() const noexcept { return selected_; }
    void setSelected(const Value& value) {
        emit objectWillChange();
        selected_ = value;
    }

private:
    Value selected_;
};

}  // namespace orvane::ui
