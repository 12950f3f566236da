#pragma once

// The live web views of embeds. Every embed page runs in one off-the-record profile (nothing
// reaches the disk), without access to local files, and shows the embed's code inside a
// sandboxed frame of a page of ours: the code is handed to that frame as data and runs in an
// opaque origin, so it can reach neither our page nor the program. The page never navigates
// away and links followed inside it go nowhere; links that ask for a new window go to the
// desktop's browser, web addresses only; other windows, dialogs, permissions and file choosers
// are refused.
//
// Web views are heavy, so only a few live at once: when the cap is reached, a view whose block
// is off screen is taken back (its block shows its placeholder again and gets a view when it
// is painted next); when every live view is on screen, the new block waits for one to free.
//
// The header keeps Qt WebEngine out of the files that include it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace nuvlo::editor {

class EmbedWebViews : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultMaxLive = 4;

    explicit EmbedWebViews(int maxLive = kDefaultMaxLive, QObject* parent = nullptr);
    ~EmbedWebViews() override;

    struct Callbacks {
        std::function<void()> loaded;  // the embed's code is in its frame
        std::function<void()> taken;   // the view is about to be deleted to make room for another
    };

    // A web view, child of `owner`, that shows `markup`; null when the cap is reached and every
    // live view is on screen.
    QWidget* acquire(QWidget* owner, const QString& markup, Callbacks callbacks);
    // Deletes the view (a view acquired here).
    void release(QWidget* view);

    int liveCount() const noexcept { return static_cast<int>(live_.size()); }
    int maxLive() const noexcept { return maxLive_; }

signals:
    // A live view went away: a waiting block may get one now.
    void viewFreed();

private:
    struct Entry {
        QPointer<QWidget> owner;
        QWidget* view = nullptr;
        Callbacks callbacks;
    };
    struct Engine;

    bool makeRoom();
    void forget(QWidget* view);

    int maxLive_;
    std::unique_ptr<Engine> engine_;
    std::vector<Entry> live_;
};

}  // namespace nuvlo::editor
