#pragma once

// A radio choice: the label, then a radio button drawn with the kit's circle, `spacing` points apart. A click on the
// label or the radio button (or Space on the focused radio button) turns it on; only choosing
// another one of its group turns it off. Standalone it keeps its state and reports a change;
// bound to a group's item it shows the item's state and writes the user's choice to it.

#include <QPointer>
#include <QWidget>

class QRadioButton;

namespace orvane::ui {

class RadioItem;

class RadioButton : public QWidget {
    Q_OBJECT

public:
    // `label` is the leading widget; a label's text becomes the radio button's accessible name.
    RadioButton(bool isOn, qreal spacing, QWidget* label, QWidget* parent = nullptr);
    RadioButton(bool isOn, qreal spacing, const QString& title, QWidget* parent = nullptr);

    bool isOn() const;
    // Shows `isOn` without reporting it.
    void setIsOn(bool isOn);
    // From now on shows `item`'s state and writes to it.
    void bind(RadioItem* item);
    QRadioButton* control() const noexcept { return radio_; }
    QWidget* label() const noexcept { return label_; }

signals:
    // The user turned the radio button on (standalone only; a bound one writes to its item).
    void isOnChanged(bool isOn);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write(bool isOn);

    QWidget* label_;
    QRadioButton* radio_;
    QPointer<RadioItem> item_;
    bool reported_ = false;  // the state last shown or reported
};

}  // namespace orvane::ui
