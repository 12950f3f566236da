#pragma once

// The live web views of embeds, made by the web engine of the loaded module (EmbedWebEngine.h
// says what each view keeps the embed's code from doing).
//
// Web views are heavy, so only a few live at once: when the cap is reached, a view whose block
// is off screen is taken back (its block shows its placeholder again and gets a view when it
// is painted next); when every live view is on screen, the new block waits for one to free.
//
// The web engine module is loaded with the first view asked for. When it cannot be, no view is
// made and loadError() says why.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "NuvloEditor/WebContent/EmbedWebEngineModule.h"
#include "Platform/Runtime/ModuleLoadError.h"

class QWidget;

namespace nuvlo::editor {

class EmbedWebViews : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultMaxLive = 4;

    // `moduleFolder`: where the web engine module is (by default beside the program).
    explicit EmbedWebViews(int maxLive = kDefaultMaxLive, QObject* parent = nullptr,
                           QString moduleFolder = EmbedWebEngineModule::defaultFolder());
    ~EmbedWebViews() override;

    struct Callbacks {
        std::function<void()> loaded;  // the embed's code is in its frame
        std::function<void()> taken;   // the view is about to be deleted to make room for another
    };

    // A web view, child of `owner`, that shows `markup`; null when the cap is reached and every
    // live view is on screen, or when the web engine module cannot be loaded (loadError()).
    QWidget* acquire(QWidget* owner, const QString& markup, Callbacks callbacks);
    // Deletes the view (a view acquired here).
    void release(QWidget* view);

    int liveCount() const noexcept { return static_cast<int>(live_.size()); }
    int maxLive() const noexcept { return maxLive_; }
    // Why the web engine module could not be loaded, once that was tried and failed.
    const std::optional<platform::ModuleLoadError>& loadError() const noexcept { return loadError_; }

signals:
    // A live view went away: a waiting block may get one now.
    void viewFreed();

private:
    struct Entry {
        QPointer<QWidget> owner;
        QWidget* view = nullptr;
        Callbacks callbacks;
    };

    bool makeRoom();
    void forget(QWidget* view);
    bool ensureEngine();

    int maxLive_;
    EmbedWebEngineModule module_;
    std::unique_ptr<EmbedWebEngine> engine_;
    std::optional<platform::ModuleLoadError> loadError_;
    std::vector<Entry> live_;
};

}  // namespace nuvlo::editor
