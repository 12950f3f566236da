#pragma once

// A clickable label that opens a grid of emoji in a popover and reports the one the user picks.
// The grid is grouped as the system's Unicode data groups emoji; a search field above it
// narrows it by name as one types (Return picks the first match, Down moves into the grid).
// A click, or Return on the current cell, reports that emoji once and closes the popover.

#include <QAbstractListModel>
#include <QWidget>

#include <functional>
#include <vector>

#include "OrvaneUI/Overlays/EmojiCatalogue.h"
#include "OrvaneUI/Overlays/Popover.h"

class QLineEdit;
class QListView;

namespace orvane::ui {

// The emoji matching the search, as a list model for the grid.
class EmojiListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit EmojiListModel(const EmojiCatalogue& catalogue, QObject* parent = nullptr);

    void setQuery(const QString& query);
    const EmojiEntry& entry(int row) const { return *shown_.at(static_cast<std::size_t>(row)); }
    // The first row of `group`, or -1 when the search left none of it.
    int firstRowOfGroup(int group) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const EmojiCatalogue& catalogue_;
    std::vector<const EmojiEntry*> shown_;
};

// What the popover holds: the search field, the group bar and the grid.
class EmojiPickerPanel final : public QWidget {
    Q_OBJECT

public:
    explicit EmojiPickerPanel(std::function<void(const QString&)> onPicked, QWidget* parent = nullptr);

    QLineEdit* searchField() const noexcept { return search_; }
    QListView* grid() const noexcept { return grid_; }
    EmojiListModel* model() const noexcept { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick(int row);

    std::function<void(const QString&)> onPicked_;
    QLineEdit* search_;
    QListView* grid_;
    EmojiListModel* model_;
};

class EmojiPicker final : public PopoverButton {
    Q_OBJECT

public:
    EmojiPicker(std::function<void(const QString&)> onSelected, ViewBuilder content, QWidget* parent = nullptr);

protected:
    QWidget* makeContent() override;
    Edge openingSide() const override { return Edge::bottom; }

private:
    std::function<void(const QString&)> onSelected_;
};

}  // namespace orvane::ui
