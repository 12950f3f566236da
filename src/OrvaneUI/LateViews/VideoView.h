#pragma once

// A muted video that starts over at its end. Qt Multimedia is loaded when the first video view is
// shown; only https addresses and the program's own files (qrc) are played.

#include <QUrl>

#include <memory>

#include "OrvaneUI/LateViews/LateView.h"
#include "OrvaneUI/LateViews/LateViewContract.h"

namespace orvane::ui {

class VideoView : public LateView {
    Q_OBJECT

public:
    explicit VideoView(QUrl source, QWidget* parent = nullptr);
    ~VideoView() override;

    // Whether a video address is one the kit plays.
    static bool isPlayableSource(const QUrl& url);

    // Before the view is shown these are remembered and applied once the player exists.
    void play();
    void rewindAndPause();
    bool wantsToPlay() const noexcept { return playing_; }
    VideoBackend* backend() const noexcept { return backend_.get(); }
    const QUrl& source() const noexcept { return source_; }

protected:
    QWidget* makeInner() override;

private:
    QUrl source_;
    bool playing_ = false;
    std::unique_ptr<VideoBackend> backend_;
};

}  // namespace orvane::ui
