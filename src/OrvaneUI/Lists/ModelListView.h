#pragma once

// A scrolling column of models, each drawn by the owner's cell. Clicking a cell selects its model:
// the model's detail opens as a card over the blurred list, growing out of the cell's frame,
// while the cell's place stays blank (a gap as tall as the first row); a click outside the card,
// or Escape, closes it back into the cell. The selection is the list's own, or the owner's
// published value, which the list then follows (an owner's change is shown at once, without the
// card's animation). An optional refresh action is offered to the rows (RefreshActionKey) and can
// run each time the list is shown, with a spinner above the rows while it runs.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Style/KitSupport.h"

class QGraphicsBlurEffect;
class QScrollArea;
class QVBoxLayout;

namespace orvane::ui {

class CircularProgressView;

using ModelSelection = nuvlo::runtime::Published<std::optional<QString>>;

class ModelListView : public QWidget {
    Q_OBJECT

public:
    using Config = ModelListViewConfig;
    using ViewBuilder = std::function<QWidget*(const QString& id)>;

    static constexpr qreal kBlurRadius = 10;
    static constexpr std::chrono::milliseconds kCardAnimation{350};
    static constexpr int kCardPadding = 16;

    // The list owns its selection.
    ModelListView(QStringList ids, ViewBuilder cellView, ViewBuilder detailView, QWidget* parent = nullptr);
    // The owner's `selection` decides what is shown; the list writes it on clicks.
    ModelListView(QStringList ids, ModelSelection* selection, ViewBuilder cellView, ViewBuilder detailView,
                  QWidget* parent = nullptr);

    ModelListView& refreshable(std::function<QCoro::Task<void>()> action);
    ModelListView& refreshOnAppear(bool value);
    const std::shared_ptr<Config>& config() const noexcept { return config_; }

    std::optional<QString> selection() const;
    // What a click does: selects `id` (none closes the card), animated.
    void select(std::optional<QString> id);

    // The drawn cell of `id` (null while its card is open or for an unknown id), the blank gap
    // in its place, the open card, and the first row's measured height.
    QWidget* cell(const QString& id) const;
    QWidget* placeholder(const QString& id) const;
    QWidget* card() const noexcept { return card_; }
    int cellHeight() const noexcept { return cellHeight_; }
    bool isRefreshing() const noexcept { return initialRefresh_; }
    qreal blurRadius() const;
    QScrollArea* scrollArea() const noexcept { return area_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        QWidget* slot = nullptr;
        QWidget* cell = nullptr;
        QWidget* gap = nullptr;
    };

    void build(QStringList ids);
    void present(std::optional<QString> id, bool animated);
    void placeCard();
    QRect cardTarget() const;
    QRect sourceFrame() const;
    void finishClosing();
    void setRefreshing(bool refreshing);
    static QCoro::Task<void> runRefresh(QPointer<ModelListView> self, std::function<QCoro::Task<void>()> action);

    std::shared_ptr<Config> config_ = std::make_shared<Config>();
    ModelSelection* bound_ = nullptr;
    std::optional<QString> current_;  // the list's own selection, and what it last wrote
    bool writing_ = false;  // the list is writing the owner's selection itself
    nuvlo::runtime::Subscription subscription_;
    ViewBuilder cellView_;
    ViewBuilder detailView_;
    QStringList ids_;
    std::map<QString, Row> rows_;
    QScrollArea* area_;
    QWidget* column_;
    CircularProgressView* progress_;
    QGraphicsBlurEffect* blur_;
    QWidget* backdrop_;
    QWidget* card_ = nullptr;
    std::optional<QString> shown_;  // the model whose card is open (or closing)
    bool closing_ = false;
    int cellHeight_ = 0;
    bool initialRefresh_ = false;
    AnimatedValue opened_{0};
    nuvlo::runtime::TimerHandle frames_;
};

}  // namespace orvane::ui
