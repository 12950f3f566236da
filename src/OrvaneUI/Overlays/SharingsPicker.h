#pragma once

// Offers a list of items to what the desktop can do with them, from a menu that opens beside
// this (otherwise empty) widget when the owner's flag turns true:
//   "Copy"                          the items on the clipboard (text, links, files, a picture);
//   "Open With Default Application" each link or file with the program the desktop picks;
//   "Send by Email…"                a draft for the mail program through the desktop portal, with
//                                   the files attached and texts and links in its body;
//   "Save As…"                      the item written where the user chooses, on a worker thread;
//                                   a file there is replaced only once the new one is complete
//                                   and on the disk (a full disk leaves it as it was and says
//                                   so), and a file item is never saved over itself.
// Linux desktops have no sharing sheet of their own: these are the ways they do offer. The flag
// turns false when the menu closes, whether something was chosen or not. A failure (no portal,
// a file that cannot be written) shows in an alert titled "Error", as plain text.
//
// Items are QString (text), QUrl (a link, or a local file) and QImage (a picture).

#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <QCoroTask>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include "NuvloRuntime/Published.h"
#include "PlatformGui/Sharing/PortalEmail.h"

#include <QMenu>

namespace orvane::ui {

// What the menu's entries do; the desktop's own services unless a caller (a test) sets others.
struct SharingServices {
    std::function<QCoro::Task<void>(nuvlo::platformgui::EmailDraft)> sendEmail;
    std::function<bool(const QUrl&)> openUrl;
    // Where to save an item suggested as `name`; empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& name)> chooseSaveLocation;

    static SharingServices desktop();
};

class SharingsPicker final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kCopy = "Copy";
    static constexpr const char* kOpen = "Open With Default Application";
    static constexpr const char* kEmail = "Send by Email…";
    static constexpr const char* kSaveAs = "Save As…";
    static constexpr const char* kAlertTitle = "Error";

    // `isPresented` belongs to the owner and outlives the picker.
    SharingsPicker(nuvlo::runtime::Published<bool>& isPresented, QVariantList sharingItems,
                   SharingServices services = SharingServices::desktop(), QWidget* parent = nullptr);

    QSize sizeHint() const override { return {0, 0}; }
    // The open menu; null while closed.
    QMenu* menu() const noexcept { return menu_; }

    // The draft an e-mail of `items` carries: files attached, the rest one line each in the body.
    static nuvlo::platformgui::EmailDraft emailDraft(const QVariantList& items);

    // A save is being written.
    bool isSaving() const noexcept { return saving_; }
    // Stops the save being written; the target keeps what it held.
    void cancelSaving();

signals:
    // Bytes of a file item written so far, of `total`.
    void saveProgress(qint64 copied, qint64 total);
    // An entry's work ended, well or not (an alert shows a failure).
    void finished(const QString& entry);

private:
    void follow(bool presented);
    void copy();
    void open();
    void saveAs();
    static QCoro::Task<void> save(QPointer<SharingsPicker> self, QVariant item, QString target,
                                  std::shared_ptr<std::atomic<bool>> cancel);
    QCoro::Task<void> sendEmail(QPointer<SharingsPicker> self, nuvlo::platformgui::EmailDraft draft);
    void fail(const QString& entry, const std::exception_ptr& error);

    nuvlo::runtime::Published<bool>& isPresented_;
    QVariantList items_;
    SharingServices services_;
    bool previousIsPresented_ = false;
    bool saving_ = false;
    std::shared_ptr<std::atomic<bool>> cancelSave_;
    QPointer<QMenu> menu_;
    nuvlo::runtime::Subscription subscription_;
};

}  // namespace orvane::ui
