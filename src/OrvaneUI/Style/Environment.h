#pragma once

// Values handed down the widget tree: a value set on a widget is seen by the widget and every
// widget inside it, unless a widget nearer to the reader sets its own; a reader outside every
// setter sees the key's default. Keys are small types:
//
//     struct ContainerWidthKey {
//         using Value = qreal;
//         static constexpr const char* name = "containerWidth";
//         static Value defaultValue() { return 0; }
//     };
//
// Setting a value tells the widget and everything inside it with an EnvironmentChangeEvent, so
// readers that keep derived state can refresh it.

#include <QEvent>
#include <QVariant>

#include <functional>

class QObject;
class QWidget;

namespace orvane::ui {

namespace detail {
QVariant lookUpEnvironment(const QWidget* widget, const char* name);
void storeEnvironment(QWidget* widget, const char* name, const QVariant& value);
}  // namespace detail

// The event sent to a widget whose environment changed (also to every widget inside it).
QEvent::Type environmentChangeEventType();

template <class Key>
typename Key::Value environment(const QWidget* widget) {
    const QVariant value = detail::lookUpEnvironment(widget, Key::name);
    return value.isValid() ? value.template value<typename Key::Value>() : Key::defaultValue();
}

template <class Key>
void setEnvironment(QWidget* widget, const typename Key::Value& value) {
    detail::storeEnvironment(widget, Key::name, QVariant::fromValue(value));
}

// Removes the widget's own value, so it reads what its ancestors set again.
template <class Key>
void clearEnvironment(QWidget* widget) {
    detail::storeEnvironment(widget, Key::name, QVariant());
}

// Runs `action` after every change of the environment of `widget` (a value set on it or on an
// ancestor). The returned object belongs to `widget`; deleting it ends the watch.
QObject* onEnvironmentChange(QWidget* widget, std::function<void()> action);

}  // namespace orvane::ui
