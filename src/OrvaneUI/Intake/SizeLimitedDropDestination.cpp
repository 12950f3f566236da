#include "OrvaneUI/Intake/SizeLimitedDropDestination.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QWidget>

#include <algorithm>

#include "OrvaneUI/Intake/FileSizeLimit.h"
#include "OrvaneUI/Intake/IntakeAlert.h"

namespace orvane::ui {

bool DropSizeCheck::operator()(std::int64_t size) const {
    if (!destination_ || !destination_->maxSize_ || isWithinSizeLimit(size, *destination_->maxSize_)) return true;
    destination_->refuseForSize();
    return false;
}

bool DropSizeCheck::files(const QList<QUrl>& urls) const {
    const bool allWithin = std::all_of(urls.begin(), urls.end(), [this](const QUrl& url) {
        if (!url.isLocalFile()) return false;
        const auto size = openedRegularFileSize(url.toLocalFile());
        if (!size) return false;
        return !destination_ || !destination_->maxSize_ || isWithinSizeLimit(*size, *destination_->maxSize_);
    });
    if (!allWithin && destination_) destination_->refuseForSize();
    return allWithin;
}

SizeLimitedDropDestination::SizeLimitedDropDestination(QWidget* target, QStringList supportedMimeTypes,
                                                       std::optional<std::int64_t> maxSize, Action action)
    : QObject(target),
      target_(target),
      supportedMimeTypes_(std::move(supportedMimeTypes)),
      maxSize_(maxSize),
      action_(std::move(action)) {
    target_->setAcceptDrops(true);
    target_->installEventFilter(this);
}

QMessageBox* SizeLimitedDropDestination::alert() const { return alert_.data(); }

QList<QUrl> SizeLimitedDropDestination::droppedFiles(const QMimeData& data) {
    QList<QUrl> files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) files << url;
    }
    return files;
}

bool SizeLimitedDropDestination::accepts(const QMimeData* data) const {
    if (!data) return false;
    return std::any_of(supportedMimeTypes_.begin(), supportedMimeTypes_.end(),
                       [data](const QString& type) { return data->hasFormat(type); });
}

void SizeLimitedDropDestination::setTargeted(bool targeted) {
    if (targeted == targeted_) return;
    targeted_ = targeted;
    emit targetedChanged(targeted_);
}

void SizeLimitedDropDestination::refuseForSize() {
    if (!alert_) alert_ = openIntakeAlert(target_, sizeLimitAlertText(maxSize_));
    emit alertShown();
}

namespace {

// What is dropped here is copied, never moved: answering Move to a source that offers it would
// have a file manager delete the user's file. A drag that offers no copy is not taken.
bool acceptAsCopy(QDropEvent* event) {
    if (!event->possibleActions().testFlag(Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

bool SizeLimitedDropDestination::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (!accepts(enter->mimeData())) return false;
        if (!acceptAsCopy(enter)) return true;
        setTargeted(true);
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        if (!accepts(move->mimeData())) return false;
        acceptAsCopy(move);
        return true;
    }
    case QEvent::DragLeave:
        setTargeted(false);
        return false;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        setTargeted(false);
        if (!accepts(drop->mimeData())) return false;
        if (!drop->possibleActions().testFlag(Qt::CopyAction)) {
            drop->ignore();
            return true;
        }
        const bool accepted =
            action_ && action_(*drop->mimeData(), drop->position().toPoint(), DropSizeCheck(QPointer(this)));
        if (accepted) {
            acceptAsCopy(drop);
        } else {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

}  // namespace orvane::ui
