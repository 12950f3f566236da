#include "OrvaneUI/Buttons/KitAccessible.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextDocumentFragment>
#include <QWidget>

#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/Contrast.h"

namespace orvane::ui {

namespace {

constexpr const char* kRoleProperty = "orvaneAccessibleRole";
constexpr const char* kCheckProperty = "orvaneAccessibleCheckState";
constexpr const char* kPressableProperty = "orvaneAccessiblePressable";
constexpr const char* kKeyboardFocusProperty = "orvaneKeyboardFocus";

class KitAccessibleWidget final : public QAccessibleWidget {
public:
    explicit KitAccessibleWidget(QWidget* widget)
        : QAccessibleWidget(widget, static_cast<QAccessible::Role>(widget->property(kRoleProperty).toInt())) {}

    // Read at each call: a control made by one style may be given another role by its owner.
    QAccessible::Role role() const override {
        return static_cast<QAccessible::Role>(widget()->property(kRoleProperty).toInt());
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant check = widget()->property(kCheckProperty);
        if (check.isValid()) {
            s.checkable = true;
            s.checked = check.toInt() == Qt::Checked;
            s.checkStateMixed = check.toInt() == Qt::PartiallyChecked;
        }
        return s;
    }

    // Assistive technology presses the control as the keyboard does.
    QStringList actionNames() const override {
        if (!pressable()) return QAccessibleWidget::actionNames();
        return QAccessibleWidget::actionNames() << QAccessibleActionInterface::pressAction();
    }

    void doAction(const QString& name) override {
        if (!pressable() || name != QAccessibleActionInterface::pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (!widget()->isEnabled()) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
        QCoreApplication::sendEvent(widget(), &release);
    }

private:
    bool pressable() const { return widget()->property(kPressableProperty).toBool(); }
};

QAccessibleInterface* kitAccessibleFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType() || !object->property(kRoleProperty).isValid()) return nullptr;
    return new KitAccessibleWidget(static_cast<QWidget*>(object));
}

void installFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(kitAccessibleFactory);
        return true;
    }();
    (void)installed;
}

class FocusRepainter final : public QObject {
public:
    FocusRepainter(QWidget* body, QWidget* holder) : QObject(body), body_(body) { holder->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // Only focus the user moved with the keyboard shows a ring, not the focus a window
            // hands its first control or a click gives. Focus handed back as the window becomes
            // active again or a menu closes is the same focus: it keeps what it showed.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                      reason == Qt::ShortcutFocusReason;
                watched->setProperty(kKeyboardFocusProperty, keyboard);
            }
            body_->update();
        } else if (event->type() == QEvent::FocusOut) {
            body_->update();
        }
        return false;
    }

private:
    QWidget* body_;
};

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name) {
    installFactoryOnce();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    widget->setAccessibleName(name);
}

void setAccessibleControl(QWidget* widget, QAccessible::Role role, const QString& name) {
    widget->setProperty(kPressableProperty, true);
    setAccessibleRole(widget, role, name);
}

void setAccessibleCheckState(QWidget* widget, std::optional<Qt::CheckState> state) {
    const QVariant before = widget->property(kCheckProperty);
    const QVariant after = state ? QVariant(static_cast<int>(*state)) : QVariant();
    if (before == after) return;
    widget->setProperty(kCheckProperty, after);
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.checked = true;
    changed.checkStateMixed = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void repaintOnFocusChange(QWidget* body, QWidget* focusHolder) { new FocusRepainter(body, focusHolder); }

bool showsFocusRing(const QWidget* focusHolder) {
    return focusHolder != nullptr && focusHolder->hasFocus() && focusHolder->property(kKeyboardFocusProperty).toBool();
}

QColor backdropColor(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow()) return w->palette().color(w->backgroundRole());
    }
    return windowBackgroundColor();
}

void drawFocusRing(QPainter& painter, const QPainterPath& shape, const QColor& fill) {
    const auto* widget = dynamic_cast<const QWidget*>(painter.device());
    const QColor behind = widget != nullptr ? backdropColor(widget) : windowBackgroundColor();
    const QColor under = fill.isValid() ? composited(fill, behind) : behind;
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.strokePath(shape, QPen(focusRingColor(accentColor(), under), 4));
    painter.restore();
}

QString shownName(const QWidget* content) {
    if (content == nullptr) return {};
    QList<const QLabel*> labels;
    if (const auto* self = qobject_cast<const QLabel*>(content)) labels.append(self);
    for (const QLabel* label : content->findChildren<QLabel*>()) labels.append(label);
    for (const QLabel* label : labels) {
        QString text = label->text();
        if (text.isEmpty()) continue;
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        }
        text.remove(QRegularExpression(QStringLiteral("&(?!&)"))).replace(QStringLiteral("&&"), QStringLiteral("&"));
        text = text.simplified();
        if (!text.isEmpty()) return text;
    }
    return {};
}

}  // namespace orvane::ui
