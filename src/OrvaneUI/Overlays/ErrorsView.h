#pragma once

// The errors a screen has collected. ErrorsView lists them, one row each in the owner's order;
// ErrorsViewToolbarButton shows only while there is at least one and opens the list in a
// popover. Both read the owner's array and never change it; they follow every change of it.
// Error texts come from outside (services, files): they are shown as plain text, with tokens
// and credentials taken out as the log does.

#include <QStringList>
#include <QWidget>

#include <concepts>
#include <string>
#include <vector>

#include "NuvloRuntime/Published.h"
#include "OrvaneUI/Layout/Decorations.h"
#include "OrvaneUI/Overlays/Popover.h"

class QVBoxLayout;

namespace orvane::ui {

// The text of an error: its errorDescription() when it has one that is set, else its
// localizedDescription(), else what().
template <class E>
std::string errorDescriptionText(const E& error) {
    if constexpr (requires { error.errorDescription(); }) {
        if (const auto description = error.errorDescription()) return std::string(*description);
    }
    if constexpr (requires { error.localizedDescription(); }) {
        return std::string(error.localizedDescription());
    } else {
        return std::string(error.what());
    }
}

// As shown to a person: redacted and as plain text.
QString shownErrorText(const std::string& description);

template <class E>
QStringList shownErrorTexts(const std::vector<E>& errors) {
    QStringList texts;
    for (const auto& error : errors) texts.append(shownErrorText(errorDescriptionText(error)));
    return texts;
}

// The circled exclamation mark of the errors list (filled) and of its button (outlined).
class ErrorSymbol final : public QWidget {
public:
    ErrorSymbol(bool filled, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool filled_;
    int size_;
};

class ErrorsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 400;

    template <class E>
    explicit ErrorsView(nuvlo::runtime::Published<std::vector<E>>& errors, QWidget* parent = nullptr) : ErrorsView(parent) {
        setRows(shownErrorTexts(errors.get()));
        subscription_ = errors.subscribe([this](const std::vector<E>& now) { setRows(shownErrorTexts(now)); });
    }

    // The rows' texts, row 0 first.
    QStringList rowTexts() const { return rows_; }

private:
    explicit ErrorsView(QWidget* parent);
    void setRows(const QStringList& texts);

    QStringList rows_;
    QVBoxLayout* list_;
    nuvlo::runtime::Subscription subscription_;
};

class ErrorsViewToolbarButton final : public PopoverButton {
    Q_OBJECT

public:
    template <class E>
    ErrorsViewToolbarButton(nuvlo::runtime::Published<std::vector<E>>& errors, Edge preferredEdge, QWidget* parent = nullptr)
        : ErrorsViewToolbarButton(preferredEdge, [&errors] { return new ErrorsView(errors); }, parent) {
        follow(errors.get().size());
        subscription_ = errors.subscribe([this](const std::vector<E>& now) { follow(now.size()); });
    }

protected:
    QWidget* makeContent() override { return makeList_(); }
    Edge openingSide() const override;

private:
    ErrorsViewToolbarButton(Edge preferredEdge, ViewBuilder makeList, QWidget* parent);
    // Shown with one error or more; without any, the button and its popover go.
    void follow(std::size_t count);

    Edge preferredEdge_;
    ViewBuilder makeList_;
    nuvlo::runtime::Subscription subscription_;
};

}  // namespace orvane::ui
