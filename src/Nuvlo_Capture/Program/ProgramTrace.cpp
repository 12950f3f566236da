/*
 * Writes trace lines with elapsed milliseconds to stderr when NUVLO_CAPTURE_TRACE is exactly "1".
 * The first call of enabled() fixes the answer for the run and starts the clock; write and
 * watchMenu both ask it first. A watched menu reports its visible entries through write.
 */
#include "Nuvlo_Capture/Program/ProgramTrace.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace nuvlo::capture {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point startTime() {
    static const Clock::time_point start = Clock::now();
    return start;
}

// An enabled Open with Ctrl+O and a disabled Quit give "Open (Ctrl+O) | [Quit]".
QString describe(const QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        QString text = action->text();
        if (!action->shortcut().isEmpty()) text += " (" + action->shortcut().toString(QKeySequence::PortableText) + ")";
        items << (action->isEnabled() ? text : "[" + text + "]");
    }
    return items.join(" | ");
}

// Coalesces the burst of action events of one rebuild into one line.
class MenuWatcher final : public QObject {
public:
    explicit MenuWatcher(QMenu& menu) : QObject(&menu), menu_(&menu) { menu.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::ActionAdded || type == QEvent::ActionChanged || type == QEvent::ActionRemoved) schedule();
        // False lets the menu handle the event as usual.
        return false;
    }

private:
    void schedule() {
        if (scheduled_) return;
        scheduled_ = true;
        // A zero timer runs once control is back in the event loop, when the actions changed in
        // one go are all in place.
        QTimer::singleShot(0, this, [this] {
            scheduled_ = false;
            if (!menu_) return;
            const QString text = describe(*menu_);
            // A rebuild that ends with the same entries writes nothing, nor does a menu that
            // starts out empty.
            if (text == last_) return;
            last_ = text;
            ProgramTrace::write("menu", text.toStdString());
        });
    }

    QPointer<QMenu> menu_;
    QString last_;
    bool scheduled_ = false;
};

}  // namespace

bool ProgramTrace::enabled() {
    static const bool on = [] {
        startTime();
        const char* value = std::getenv("NUVLO_CAPTURE_TRACE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return on;
}

void ProgramTrace::write(std::string_view event, std::string_view details) {
    if (!enabled()) return;
    // An event "ready" without details after 1250 ms gives "trace 1250 ready".
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startTime()).count();
    std::string line = "trace " + std::to_string(elapsed) + " " + std::string(event);
    if (!details.empty()) line += " " + std::string(details);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void ProgramTrace::watchMenu(QMenu& menu) {
    // The menu is the watcher's parent and deletes it.
    if (enabled()) new MenuWatcher(menu);
}

}  // namespace nuvlo::capture
