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
#include <QSaveFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>

#include "NuvloRuntime/Logging.h"

#include "OrvaneUI/Overlays/ErrorsView.h"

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

// Copies the file at `source` to `target` through a temporary file beside the target that
// replaces it only once complete: a failed copy leaves whatever the target held untouched, and
// saving a file onto itself (by any path) is refused before anything is written.
void saveFileCopy(const QString& source, const QString& target) {
    // Opened without waiting on a pipe, and only a regular file is copied.
    const int descriptor = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) throw SharingError("The file could not be saved: " + QFileInfo(source).fileName().toStdString() + " cannot be read.");
    QFile input;
    input.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat sourceStatus {};
    if (::fstat(descriptor, &sourceStatus) != 0 || !S_ISREG(sourceStatus.st_mode)) {
        throw SharingError("The file could not be saved: it is no regular file.");
    }
    struct stat targetStatus {};
    if (::stat(QFile::encodeName(target).constData(), &targetStatus) == 0 && targetStatus.st_dev == sourceStatus.st_dev &&
        targetStatus.st_ino == sourceStatus.st_ino) {
        throw SharingError("The file cannot be saved over itself; choose another name or folder.");
    }
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly)) throw SharingError("The file could not be saved: " + output.errorString().toStdString());
    constexpr qint64 kChunk = 1 << 20;
    while (true) {
        const QByteArray chunk = input.read(kChunk);
        if (input.error() != QFileDevice::NoError) {
            output.cancelWriting();
            throw SharingError("The file could not be saved: " + input.errorString().toStdString());
        }
        if (chunk.isEmpty()) break;
        if (output.write(chunk) != chunk.size()) {
            output.cancelWriting();
            throw SharingError("The file could not be saved: " + output.errorString().toStdString());
        }
    }
    if (!output.commit()) throw SharingError("The file could not be saved: " + output.errorString().toStdString());
}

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
    auto* menu = new QMenu(this);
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
    menu->popup(mapToGlobal(QPoint(0, height())));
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
    try {
        if (isFile(item)) {
            saveFileCopy(item.toUrl().toLocalFile(), target);
        } else {
            QSaveFile file(target);
            QByteArray bytes = item.typeId() == QMetaType::QImage ? QByteArray() : lineOf(item).toUtf8();
            if (!file.open(QIODevice::WriteOnly)) throw SharingError("The file could not be saved: " + file.errorString().toStdString());
            if (item.typeId() == QMetaType::QImage) {
                if (!item.value<QImage>().save(&file, "PNG")) throw SharingError("The picture could not be saved.");
            } else {
                file.write(bytes);
            }
            if (!file.commit()) throw SharingError("The file could not be saved: " + file.errorString().toStdString());
        }
    } catch (...) {
        fail(QString::fromUtf8(kSaveAs), std::current_exception());
        return;
    }
    emit finished(QString::fromUtf8(kSaveAs));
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
