#include "OrvaneUI/Overlays/EmojiPicker.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "OrvaneEssentials/Emoji.h"

namespace orvane::ui {

namespace {

constexpr int kCell = 36;
constexpr int kColumns = 9;
constexpr int kRows = 7;
constexpr int kGroupButton = kCell - 4;

// `base` scaled by `scale`, asking for the colour emoji font first. The font matcher would take
// the first installed font with a glyph for the character, often a symbol font that draws emoji
// as outlines; the package depends on the Noto font, and "emoji" is fontconfig's name for
// whichever colour emoji font the system prefers.
QFont emojiFont(QFont base, qreal scale) {
    base.setPointSizeF(base.pointSizeF() * scale);
    QStringList families{QStringLiteral("Noto Color Emoji"), QStringLiteral("emoji")};
    families += base.families().isEmpty() ? QStringList{base.family()} : base.families();
    base.setFamilies(families);
    return base;
}

}  // namespace

EmojiListModel::EmojiListModel(const EmojiCatalogue& catalogue, QObject* parent)
    : QAbstractListModel(parent), catalogue_(catalogue), shown_(catalogue.matching({})) {}

void EmojiListModel::setQuery(const QString& query) {
    beginResetModel();
    shown_ = catalogue_.matching(query);
    endResetModel();
}

int EmojiListModel::firstRowOfGroup(int group) const {
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        if (shown_[row]->group == group) return static_cast<int>(row);
    }
    return -1;
}

int EmojiListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(shown_.size()); }

QVariant EmojiListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const EmojiEntry& shown = entry(index.row());
    switch (role) {
    case Qt::DisplayRole: return shown.emoji;
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return shown.name;
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignCenter);
    default: return {};
    }
}

EmojiPickerPanel::EmojiPickerPanel(std::function<void(const QString&)> onPicked, QWidget* parent)
    : QWidget(parent), onPicked_(std::move(onPicked)) {
    const EmojiCatalogue& catalogue = EmojiCatalogue::system();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(QStringLiteral("Search emoji"));
    search_->setMaxLength(EmojiCatalogue::kMaxQueryLength);
    layout->addWidget(search_);

    model_ = new EmojiListModel(catalogue, this);
    grid_ = new QListView;
    grid_->setAccessibleName(QStringLiteral("Emoji"));
    grid_->setModel(model_);
    grid_->setViewMode(QListView::IconMode);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setUniformItemSizes(true);
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->setGridSize(QSize(kCell, kCell));
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->viewport()->setAutoFillBackground(false);
    grid_->setFont(emojiFont(grid_->font(), 1.6));
    const int scrollBar = grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    grid_->setFixedSize(kColumns * kCell + scrollBar + 4, kRows * kCell);

    // One button per group, showing its first emoji: a click scrolls the grid there.
    auto* groupBar = new QHBoxLayout;
    groupBar->setSpacing(0);
    for (int group = 0; group < catalogue.groups().size(); ++group) {
        const auto first = std::find_if(catalogue.entries().begin(), catalogue.entries().end(),
                                        [group](const EmojiEntry& entry) { return entry.group == group; });
        if (first == catalogue.entries().end()) continue;
        auto* button = new QToolButton;
        button->setAutoRaise(true);
        button->setText(first->emoji);
        button->setFont(emojiFont(button->font(), 1));
        // The colour font's generous line height and advance would make the bar wider than the grid.
        button->setFixedSize(kGroupButton, kGroupButton);
        button->setToolTip(catalogue.groups()[group]);
        button->setAccessibleName(catalogue.groups()[group]);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, group] {
            const int row = model_->firstRowOfGroup(group);
            if (row < 0) return;
            grid_->scrollTo(model_->index(row), QAbstractItemView::PositionAtTop);
            grid_->setCurrentIndex(model_->index(row));
        });
        groupBar->addWidget(button);
    }
    groupBar->addStretch(1);
    layout->addLayout(groupBar);
    layout->addWidget(grid_);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->setQuery(text);
        if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0));
    });
    // Where one click activates a cell (a desktop setting), the view reports that click as
    // `activated` too: the click is then left to `activated`, so the pick is reported once.
    connect(grid_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!grid_->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, grid_)) pick(index.row());
    });
    connect(grid_, &QListView::activated, this, [this](const QModelIndex& index) { pick(index.row()); });
    search_->installEventFilter(this);
    setFocusProxy(search_);
}

void EmojiPickerPanel::pick(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const QString emoji = model_->entry(row).emoji;
    // Only an emoji is reported, never a plain symbol that merely may be drawn as one.
    if (!orvane::essentials::isEmoji(emoji.toStdString())) return;
    onPicked_(emoji);
}

bool EmojiPickerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && model_->rowCount() > 0) {
            if (!grid_->currentIndex().isValid()) grid_->setCurrentIndex(model_->index(0));
            grid_->setFocus(Qt::TabFocusReason);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && model_->rowCount() > 0) {
            pick(grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

EmojiPicker::EmojiPicker(std::function<void(const QString&)> onSelected, ViewBuilder content, QWidget* parent)
    : PopoverButton(content(), false, parent), onSelected_(std::move(onSelected)) {
    if (accessibleName().isEmpty()) setAccessibleName(QStringLiteral("Emoji"));
}

QWidget* EmojiPicker::makeContent() {
    return new EmojiPickerPanel([this](const QString& emoji) {
        // Closed first: the caller may move the focus or take this picker away when told.
        setShown(false);
        onSelected_(emoji);
    });
}

}  // namespace orvane::ui
