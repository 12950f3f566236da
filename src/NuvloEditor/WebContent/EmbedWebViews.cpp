/*
 * Hands out a limited number of live web views. acquire() starts the engine, makes room under the
 * cap, has the engine build the view and records it in live_, oldest first. However a view is
 * deleted, its destroyed signal runs forget() and then emits viewFreed(), so the count is already
 * lower when a waiting block asks again.
 */
#include "NuvloEditor/WebContent/EmbedWebViews.h"

#include <QApplication>
#include <QChildEvent>
#include <QWheelEvent>
#include <QWidget>

#include "NuvloEditor/LinkOpening.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::editor {

namespace {

// The embed does not scroll: the wheel scrolls the post around it.
class WheelPassOn : public QObject {
public:
    WheelPassOn(QWidget* owner, QObject* parent) : QObject(parent), owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // Following each added widget also brings that widget's own ChildAdded events here, so
            // widgets nested deeper are covered as they appear.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
        } else if (event->type() == QEvent::Wheel && owner_ && owner_->parentWidget()) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            QWidget* target = owner_->parentWidget();
            const QPointF position = target->mapFromGlobal(wheel->globalPosition());
            // The local position is recomputed for the receiving widget; the global position and
            // the deltas stay as they were.
            QWheelEvent passed(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                               wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
            QApplication::sendEvent(target, &passed);
            (void)watched;
            // Stops the event here, so the view does not scroll as well.
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> owner_;
};

}  // namespace

// The cap is at least 1: with 0, makeRoom() would find nothing to take back and no view could be
// made.
EmbedWebViews::EmbedWebViews(int maxLive, QObject* parent, QString moduleFolder)
    : QObject(parent), maxLive_(std::max(1, maxLive)), module_(std::move(moduleFolder)) {}

EmbedWebViews::~EmbedWebViews() {
    // The pages go before the engine that holds their profile.
    while (!live_.empty()) {
        // Popped before the delete, because the delete runs forget(); popping afterwards would
        // remove a second entry.
        QWidget* view = live_.back().view;
        live_.pop_back();
        delete view;
    }
}

void EmbedWebViews::forget(QWidget* view) {
    std::erase_if(live_, [view](const Entry& entry) { return entry.view == view; });
}

bool EmbedWebViews::makeRoom() {
    if (liveCount() < maxLive_) return true;
    for (auto it = live_.begin(); it != live_.end(); ++it) {
        const QWidget* owner = it->owner;
        const bool offScreen = !owner || !owner->isVisible() || owner->visibleRegion().isEmpty();
        if (!offScreen) continue;
        // Taken out of live_ first for the same reason: forget() must not change the vector while
        // this iterator is in use. The callback then runs while the view still exists.
        Entry taken = std::move(*it);
        live_.erase(it);
        if (taken.callbacks.taken) taken.callbacks.taken();
        delete taken.view;
        return true;
    }
    return false;
}

// The web engine starts with the first embed shown, not with the program: it is large, and most
// posts embed nothing.
bool EmbedWebViews::ensureEngine() {
    if (engine_) return true;
    if (loadError_) return false;
    try {
        engine_ = module_.makeEngine(EmbedWebEngineHost{
            .openLink = [](const QUrl& url) { openLink(url.toString()); },
        });
        return true;
    } catch (const platform::ModuleLoadError& error) {
        loadError_ = error;
        runtime::logError(*runtime::logger("NuvloEditor"), error, "embeds show no web content");
        return false;
    }
}

QWidget* EmbedWebViews::acquire(QWidget* owner, const QString& markup, Callbacks callbacks) {
    // The engine comes first, so a failed load never costs another block its view.
    if (!ensureEngine() || !makeRoom()) return nullptr;
    QWidget* view = engine_->makeView(owner, markup, callbacks.loaded);
    view->installEventFilter(new WheelPassOn(owner, view));
    connect(view, &QObject::destroyed, this, [this, view] {
        forget(view);
        emit viewFreed();
    });
    live_.push_back(Entry{owner, view, std::move(callbacks)});
    return view;
}

// The destroyed connection made in acquire() does the bookkeeping; the taken callback is not run.
void EmbedWebViews::release(QWidget* view) { delete view; }

}  // namespace nuvlo::editor
