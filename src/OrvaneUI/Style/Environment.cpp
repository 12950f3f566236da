#include "OrvaneUI/Style/Environment.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <string>

namespace orvane::ui {

namespace {

std::string propertyName(const char* name) { return std::string("orvane.environment.") + name; }

class EnvironmentWatcher final : public QObject {
public:
    EnvironmentWatcher(QWidget* widget, std::function<void()> action) : QObject(widget), action_(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == environmentChangeEventType() && watched == parent()) action_();
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

QEvent::Type environmentChangeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace detail {

QVariant lookUpEnvironment(const QWidget* widget, const char* name) {
    const std::string property = propertyName(name);
    for (const QWidget* node = widget; node != nullptr; node = node->parentWidget()) {
        QVariant value = node->property(property.c_str());
        if (value.isValid()) return value;
    }
    return {};
}

void storeEnvironment(QWidget* widget, const char* name, const QVariant& value) {
    widget->setProperty(propertyName(name).c_str(), value);
    // A handler may create or delete widgets: collect guarded pointers first.
    QList<QPointer<QWidget>> receivers{widget};
    for (QWidget* inner : widget->findChildren<QWidget*>()) receivers.append(inner);
    for (const QPointer<QWidget>& receiver : receivers) {
        if (receiver.isNull()) continue;
        QEvent event(environmentChangeEventType());
        QCoreApplication::sendEvent(receiver.data(), &event);
    }
}

}  // namespace detail

QObject* onEnvironmentChange(QWidget* widget, std::function<void()> action) {
    return new EnvironmentWatcher(widget, std::move(action));
}

}  // namespace orvane::ui
