/*
 * Keeps the source and the wish to play until makeInner() creates the backend; later calls act on
 * it at once and still update the wish.
 */
#include "OrvaneUI/LateViews/VideoView.h"

namespace orvane::ui {

VideoView::VideoView(QUrl source, QWidget* parent) : LateView(parent), source_(std::move(source)) {}

VideoView::~VideoView() = default;

bool VideoView::isPlayableSource(const QUrl& url) {
    // A host decides which scheme counts: with one only https passes, without one only qrc.
    return url.isValid() && !url.host().isEmpty() ? url.scheme() == u"https" : url.scheme() == u"qrc";
}

QWidget* VideoView::makeInner() {
    const auto& entry = videoModule().entry<VideoEntry>();
    backend_.reset(entry.create(this));
    if (isPlayableSource(source_)) backend_->setSource(source_);
    if (playing_) backend_->play();
    return backend_->widget();
}

void VideoView::play() {
    playing_ = true;
    if (backend_ && isPlayableSource(source_)) backend_->play();
}

void VideoView::rewindAndPause() {
    playing_ = false;
    if (backend_) backend_->rewindAndPause();
}

}  // namespace orvane::ui
