#pragma once

// A named layer over a view in which views can be shown later by the layer's name, from
// anywhere inside the view: OverlayContainer::named(widget, "teleport") finds the nearest
// layer of that name around `widget`. The layer itself is transparent to the mouse; only the
// views shown in it take clicks. teleportContainer() installs the kit's "teleport" layer: views
// stacked on one another, centred, all admitted at once, over the whole view.

#include <QPointer>
#include <QWidget>

#include <vector>

namespace orvane::ui {

struct TeleportConfiguration {
    // How several views shown at once are laid out.
    enum class DisplayType { horizontal, vertical, stacked };
    // How views are admitted: one at a time (a new one replaces the shown one), one at a time
    // after the previous one went, or several at once.
    enum class QueueType { oneByOne, oneByOneWaitFinish, multiple };
    enum class IgnoresSafeArea { custom, disabled, all };

    DisplayType displayType = DisplayType::stacked;
    QueueType queueType = QueueType::multiple;
    IgnoresSafeArea ignoresSafeArea = IgnoresSafeArea::all;
    friend bool operator==(const TeleportConfiguration&, const TeleportConfiguration&) = default;
};

class OverlayContainer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpacing = 8;

    OverlayContainer(QWidget* view, QString name, TeleportConfiguration configuration, Qt::Alignment alignment);

    const QString& name() const noexcept { return name_; }
    const TeleportConfiguration& configuration() const noexcept { return configuration_; }
    Qt::Alignment alignment() const noexcept { return alignment_; }

    // Shows `view` in the layer (which takes it). Under oneByOneWaitFinish it waits until the
    // views shown before it are dismissed.
    void present(QWidget* view);
    // Takes `view` away (and deletes it); the next waiting one shows.
    void dismiss(QWidget* view);
    std::vector<QWidget*> shownViews() const;

    // The nearest layer called `name` on `widget` or around it; null when there is none.
    static OverlayContainer* named(const QWidget* widget, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();

    QString name_;
    TeleportConfiguration configuration_;
    Qt::Alignment alignment_;
    std::vector<QPointer<QWidget>> shown_;
    std::vector<QPointer<QWidget>> waiting_;
};

inline constexpr const char* kTeleportContainerName = "teleport";

// Installs the "teleport" layer over `view` and returns `view`.
QWidget* teleportContainer(QWidget* view);

}  // namespace orvane::ui
