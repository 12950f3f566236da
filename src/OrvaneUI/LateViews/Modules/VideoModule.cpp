// kit-video: the module that holds the kit's use of Qt Multimedia, loaded when the first video
// page is shown (LateViewContract.h says why). Videos play muted and start over at their end.
#include <QMediaPlayer>
#include <QVideoWidget>

#include "OrvaneUI/LateViews/LateViewContract.h"

namespace orvane::ui {
namespace {

class Backend final : public VideoBackend {
public:
    explicit Backend(QWidget* parent) : widget_(new QVideoWidget(parent)) {
        // Owned by the view, so it goes with it. Muted by having no audio output at all: the
        // sound is never decoded, and a machine without an audio sink plays the picture all the same.
        player_ = new QMediaPlayer(widget_);
        player_->setVideoOutput(widget_);
        player_->setLoops(QMediaPlayer::Infinite);
        widget_->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    }

    QWidget* widget() override { return widget_; }
    void setSource(const QUrl& url) override { player_->setSource(url); }
    void play() override { player_->play(); }
    void rewindAndPause() override {
        player_->setPosition(0);
        player_->pause();
    }
    bool isPlaying() const override { return player_->playbackState() == QMediaPlayer::PlayingState; }
    bool isMuted() const override { return player_->audioOutput() == nullptr; }
    bool loops() const override { return player_->loops() == QMediaPlayer::Infinite; }

private:
    QVideoWidget* widget_;
    QMediaPlayer* player_;
};

VideoBackend* create(QWidget* parent) { return new Backend(parent); }

const VideoEntry kEntry{kLateViewInterfaceVersion, &create};

}  // namespace
}  // namespace orvane::ui

extern "C" Q_DECL_EXPORT const orvane::ui::VideoEntry* orvaneLateVideoEntry() { return &orvane::ui::kEntry; }
