/*
 * Lays a container over a view and shows in it the widgets handed to present(). Depending on the
 * queue type, a new widget joins those on show, replaces them or waits in waiting_ until dismiss()
 * has emptied shown_. Both lists hold guarded pointers, so a widget deleted elsewhere reads as
 * null and is skipped. Changes to shown_ end in arrange(), which recomputes frames, mask and
 * visibility.
 */
#include "OrvaneUI/Overlays/OverlayContainer.h"

#include <QEvent>
#include <QRegion>
#include <QStyle>

#include <algorithm>

namespace orvane::ui {

// The view is the parent, so it owns the container, and the event filter on it keeps the container
// at the view's size.
OverlayContainer::OverlayContainer(QWidget* view, QString name, TeleportConfiguration configuration, Qt::Alignment alignment)
    : QWidget(view), name_(std::move(name)), configuration_(configuration), alignment_(alignment) {
    setObjectName(QStringLiteral("OverlayContainer:") + name_);
    view->installEventFilter(this);
    setGeometry(view->rect());
    arrange();
    show();
    raise();
}

void OverlayContainer::present(QWidget* view) {
    // Reparenting hands ownership to the container and hides the widget, hence the show() below.
    view->setParent(this);
    const bool waits = configuration_.queueType == TeleportConfiguration::QueueType::oneByOneWaitFinish && !shownViews().empty();
    if (waits) {
        // Hidden explicitly, since a child without that mark would appear when the container
        // itself is next shown.
        view->hide();
        waiting_.emplace_back(view);
        return;
    }
    if (configuration_.queueType == TeleportConfiguration::QueueType::oneByOne) {
        // deleteLater() leaves the old widgets alive until the event loop runs, so the list is
        // cleared for arrange() to ignore them.
        for (QWidget* old : shownViews()) old->deleteLater();
        shown_.clear();
    }
    shown_.emplace_back(view);
    view->show();
    arrange();
}

void OverlayContainer::dismiss(QWidget* view) {
    std::erase_if(shown_, [view](const QPointer<QWidget>& shown) { return shown == view || shown == nullptr; });
    std::erase_if(waiting_, [view](const QPointer<QWidget>& waiting) { return waiting == view || waiting == nullptr; });
    view->hide();
    view->deleteLater();
    // Dead pointers were purged above, so the front of the queue is alive. With shown_ empty,
    // present() shows it instead of queueing it again, and arranges too.
    if (shown_.empty() && !waiting_.empty()) {
        QWidget* next = waiting_.front();
        waiting_.erase(waiting_.begin());
        present(next);
        return;
    }
    arrange();
}

std::vector<QWidget*> OverlayContainer::shownViews() const {
    std::vector<QWidget*> views;
    for (const auto& view : shown_) {
        if (view != nullptr) views.push_back(view);
    }
    return views;
}

// Climbs from the widget through its parents, looking at direct children only, so the nearest
// container of that name wins; null when there is none.
OverlayContainer* OverlayContainer::named(const QWidget* widget, const QString& name) {
    for (const QWidget* around = widget; around != nullptr; around = around->parentWidget()) {
        for (auto* container : around->findChildren<OverlayContainer*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (container->name() == name) return container;
        }
    }
    return nullptr;
}

bool OverlayContainer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        arrange();
    }
    // The base returns false, so the view still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Sizes come from sizeHint(), so a changed hint takes effect only at the next call. The first pass
// measures the group, the second places the views in it.
void OverlayContainer::arrange() {
    const std::vector<QWidget*> views = shownViews();
    // Each view at its own size; stacked ones share the aligned spot, rows and columns put the
    // views side by side and align the whole group.
    QSize group;
    for (QWidget* view : views) {
        const QSize size = view->sizeHint().boundedTo(this->size());
        switch (configuration_.displayType) {
        case TeleportConfiguration::DisplayType::stacked: group = group.expandedTo(size); break;
        case TeleportConfiguration::DisplayType::horizontal:
            // An empty group adds no spacing before the first view: 100x40 and then 60x20 give a
            // group 160 + kSpacing wide and 40 high.
            group = QSize(group.width() + size.width() + (group.isEmpty() ? 0 : kSpacing), std::max(group.height(), size.height()));
            break;
        case TeleportConfiguration::DisplayType::vertical:
            group = QSize(std::max(group.width(), size.width()), group.height() + size.height() + (group.isEmpty() ? 0 : kSpacing));
            break;
        }
    }
    const QRect area = QStyle::alignedRect(layoutDirection(), alignment_, group, rect());
    QPoint next = area.topLeft();
    QRegion taken;
    for (QWidget* view : views) {
        const QSize size = view->sizeHint().boundedTo(this->size());
        QRect frame;
        switch (configuration_.displayType) {
        case TeleportConfiguration::DisplayType::stacked: frame = QStyle::alignedRect(layoutDirection(), alignment_, size, area); break;
        case TeleportConfiguration::DisplayType::horizontal:
            frame = QRect(next, size);
            next.rx() += size.width() + kSpacing;
            break;
        case TeleportConfiguration::DisplayType::vertical:
            frame = QRect(next, size);
            next.ry() += size.height() + kSpacing;
            break;
        }
        view->setGeometry(frame);
        view->raise();
        taken += frame;
    }
    // Clicks anywhere else go to the view beneath.
    if (!taken.isEmpty()) setMask(taken);
    setVisible(!views.empty());
}

// Returns the same view for chaining; the container is found again through named().
QWidget* teleportContainer(QWidget* view) {
    const TeleportConfiguration configuration{TeleportConfiguration::DisplayType::stacked, TeleportConfiguration::QueueType::multiple,
                                              TeleportConfiguration::IgnoresSafeArea::all};
    new OverlayContainer(view, QString::fromLatin1(kTeleportContainerName), configuration, Qt::AlignCenter);
    return view;
}

}  // namespace orvane::ui
