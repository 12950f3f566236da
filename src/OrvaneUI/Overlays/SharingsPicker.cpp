#include "OrvaneUI/Overlays/SharingsPicker.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QBuffer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <QUrl>

#include "NuvloRuntime/Logging.h"

#include "OrvaneUI/Intake/AtomicFileWriter.h"
#include "OrvaneUI/Overlays/ErrorsView.h"
#include "OrvaneUI/Overlays/KitMenu.h"

namespace orvane::ui {

namespace {

bool isFile(const QVariant& item) { return item.typeId() == QMetaType::QUrl && item.toUrl().isLocalFile(); }

bool isOpenable(const QVariant& item) {
    if (item.typeId() != QMetaType::QUrl) return false;
    const QUrl url = item.toUrl();
    // Links from content open only on the web; local files with their program.
    return url.isLocalFile() || url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

QString lineOf(const QVariant& item) {
    if (item.typeId() == QMetaType::QUrl) return item.toUrl().toString();
    return item.toString();
}

class SharingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Told apart outside the coroutine that asks: GCC 12 has been seen to get exception handling
// inside coroutine bodies wrong.
bool isCancel(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FileSaveError& failure) {
        return failure.kind() == FileSaveError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

// What a save on a worker hands back: only QExceptions cross a QFuture.
struct SaveOutcome {
    std::exception_ptr error;
};

}  // namespace

SharingServices SharingServices::desktop() {
    return {
        [](nuvlo::platformgui::EmailDraft draft) -> QCoro::Task<void> {
            nuvlo::platformgui::PortalEmail portal;
            co_await portal.compose(std::move(draft));
        },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        [](QWidget* parent, const QString& name) { return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), name); },
    };
}

SharingsPicker::SharingsPicker(nuvlo::runtime::Published<bool>& isPresented, QVariantList sharingItems, SharingServices services,
                               QWidget* parent)
    : QWidget(parent), isPresented_(isPresented), items_(std::move(sharingItems)), services_(std::move(services)) {
    setAccessibleName(QStringLiteral("Share"));
    subscription_ = isPresented_.subscribe([this](const bool& presented) { follow(presented); });
    follow(isPresented_.get());
}

nuvlo::platformgui::EmailDraft SharingsPicker::emailDraft(const QVariantList& items) {
    nuvlo::platformgui::EmailDraft draft;
    QStringList lines;
    for (const QVariant& item : items) {
        if (isFile(item)) {
            draft.attachments.append(item.toUrl().toLocalFile());
            if (draft.subject.isEmpty()) draft.subject = item.toUrl().fileName();
        } else if (item.typeId() == QMetaType::QString || item.typeId() == QMetaType::QUrl) {
            lines.append(lineOf(item));
        }
    }
    draft.body = lines.join(u'\n');
    return draft;
}

void SharingsPicker::follow(bool presented) {
    // Opens on the change to true only: the flag staying true opens no second menu.
    const bool opening = presented && !previousIsPresented_;
    previousIsPresented_ = presented;
    if (!opening) return;
    auto* menu = makeKitMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    bool hasFile = false;
    bool hasOpenable = false;
    bool hasImage = false;
    for (const QVariant& item : items_) {
        hasFile = hasFile || isFile(item);
        hasOpenable = hasOpenable || isOpenable(item);
        hasImage = hasImage || item.typeId() == QMetaType::QImage;
    }
    menu->addAction(QString::fromUtf8(kCopy), this, [this] { copy(); })->setEnabled(!items_.isEmpty());
    menu->addAction(QString::fromUtf8(kOpen), this, [this] { open(); })->setEnabled(hasOpenable);
    menu->addAction(QString::fromUtf8(kEmail), this, [this] {
        sendEmail(QPointer<SharingsPicker>(this), emailDraft(items_));
    })->setEnabled(!items_.isEmpty() && !hasImage);
    menu->addAction(QString::fromUtf8(kSaveAs), this, [this] { saveAs(); })->setEnabled(items_.size() == 1);
    // Closed either way: the owner's flag goes back to false on the next turn, after the chosen
    // entry (if any) has run.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(this, [this] { isPresented_.set(false); }, Qt::QueuedConnection);
    });
    menu_ = menu;
    popUpInWindow(menu, this);
}

void SharingsPicker::copy() {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QStringList lines;
    for (const QVariant& item : items_) {
        if (item.typeId() == QMetaType::QUrl) urls.append(item.toUrl());
        if (item.typeId() == QMetaType::QImage) data->setImageData(item);
        if (item.typeId() != QMetaType::QImage) lines.append(lineOf(item));
    }
    if (!urls.isEmpty()) data->setUrls(urls);
    if (!lines.isEmpty()) data->setText(lines.join(u'\n'));
    QApplication::clipboard()->setMimeData(data);
    emit finished(QString::fromUtf8(kCopy));
}

void SharingsPicker::open() {
    for (const QVariant& item : items_) {
        if (!isOpenable(item)) continue;
        if (!services_.openUrl(item.toUrl())) {
            fail(QString::fromUtf8(kOpen),
                 std::make_exception_ptr(SharingError("No program could open " + item.toUrl().toDisplayString().toStdString())));
            return;
        }
    }
    emit finished(QString::fromUtf8(kOpen));
}

void SharingsPicker::saveAs() {
    const QVariant item = items_.value(0);
    const QString suggested = isFile(item) ? item.toUrl().fileName() : item.typeId() == QMetaType::QImage ? QStringLiteral("Picture.png")
                                                                                                           : QStringLiteral("Text.txt");
    const QString target = services_.chooseSaveLocation(this, suggested);
    if (target.isEmpty()) return;
    // A new save starts with its own cancel flag: cancelling an earlier one does not reach it.
    cancelSave_ = std::make_shared<std::atomic<bool>>(false);
    saving_ = true;
    save(QPointer<SharingsPicker>(this), item, target, cancelSave_);
}

void SharingsPicker::cancelSaving() {
    if (cancelSave_) cancelSave_->store(true);
}

// The disk work runs on a worker: a large file's copy would hold the main thread for seconds.
// The picker may go while it runs; the save still ends (or is cancelled) cleanly.
QCoro::Task<void> SharingsPicker::save(QPointer<SharingsPicker> self, QVariant item, QString target,
                                      std::shared_ptr<std::atomic<bool>> cancel) {
    const auto reportProgress = [self](qint64 copied, qint64 total) {
        // Heard on the worker, told on the main thread (the application outlives the picker).
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, copied, total] {
                if (self) emit self->saveProgress(copied, total);
            },
            Qt::QueuedConnection);
    };
    QFuture<SaveOutcome> future = QtConcurrent::run([item, target, cancel, reportProgress] {
        try {
            if (isFile(item)) {
                copyFileAtomically(item.toUrl().toLocalFile(), target, cancel.get(), reportProgress);
            } else if (item.typeId() == QMetaType::QImage) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!item.value<QImage>().save(&buffer, "PNG")) throw FileSaveError(FileSaveError::Kind::cannotWrite, "The picture could not be saved.");
                saveBytesAtomically(target, png);
            } else {
                saveBytesAtomically(target, lineOf(item).toUtf8());
            }
            return SaveOutcome{};
        } catch (...) {
            return SaveOutcome{std::current_exception()};
        }
    });
    SaveOutcome outcome = co_await future;
    if (self == nullptr) co_return;
    self->saving_ = false;
    // The user's own cancel is no failure: the target keeps what it held, as they asked.
    if (outcome.error && !isCancel(outcome.error)) {
        self->fail(QString::fromUtf8(kSaveAs), outcome.error);
        co_return;
    }
    emit self->finished(QString::fromUtf8(kSaveAs));
}

// The work outlives the picker: closing the window does not call back a draft half handed over.
QCoro::Task<void> SharingsPicker::sendEmail(QPointer<SharingsPicker> self, nuvlo::platformgui::EmailDraft draft) {
    auto send = self->services_.sendEmail;
    std::exception_ptr error;
    try {
        co_await send(std::move(draft));
    } catch (...) {
        error = std::current_exception();
    }
    if (self == nullptr) co_return;
    if (error) {
        self->fail(QString::fromUtf8(kEmail), error);
        co_return;
    }
    emit self->finished(QString::fromUtf8(kEmail));
}

void SharingsPicker::fail(const QString& entry, const std::exception_ptr& error) {
    const auto log = nuvlo::runtime::logger("SharingsPicker");
    QString text = QStringLiteral("Unexpected error.");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        text = shownErrorText(failure.what());
        nuvlo::runtime::logError(*log, failure, entry.toStdString() + " failed");
    } catch (...) {
        log->error("{} failed with an error that is not a standard exception", entry.toStdString());
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kAlertTitle), text, QMessageBox::Ok, this);
    alert->setTextFormat(Qt::PlainText);
    connect(alert, &QMessageBox::finished, alert, &QObject::deleteLater);
    alert->open();
    emit finished(entry);
}

}  // namespace orvane::ui
