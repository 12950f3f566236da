#pragma once

// The editor's text view: reports when it gains focus and when editing ends, paints the
// paragraphs' fragment backgrounds behind the text, shows "Tooltip" over text that carries a
// tool tip. Copies and drags carry the editor's own form (chips and pictures kept), HTML and
// plain text; it takes pasted or dropped content as its own form, plain text or pictures only,
// at the caret or the drop point. Encoded pictures and dropped picture files are read and
// decoded off the main thread within the kit's byte and pixel limits; pasted text is capped.

#include <QList>
#include <QImage>
#include <QSizeF>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "NuvloCore/Document/NuvloBlock.h"

namespace orvane::ui {
class ImageLoadError;
}

namespace nuvlo::editor {

class HiddenTextKeeper;

class TTextView : public QTextEdit {
    Q_OBJECT

public:
    static constexpr qreal kDefaultMinHeight = 14;
    // The most a paste or drop takes: text beyond it is left out, and an editor form larger
    // than it is refused; either is said through noticeRaised.
    static constexpr qsizetype kMaxPastedCharacters = 128 * 1024;
    static constexpr qsizetype kMaxEditorFormBytes = 64LL * 1024 * 1024;
    // The longest stretch of pasted text without a place to wrap; longer ones get a line break.
    static constexpr qsizetype kLongestUnbrokenRun = 256;
    // Picture files taken from one drop.
    static constexpr qsizetype kMaxInsertedImages = 20;

    explicit TTextView(QWidget* parent = nullptr);

    // Run each time the view takes focus.
    std::function<void()> didFocused;
    // Images pasted or dropped into the view, to go in at `at` (the caret or the drop point);
    // `at` ends after them.
    std::function<void(const QList<QImage>&, QTextCursor& at)> onImagesInserted;
    qreal minHeight = kDefaultMinHeight;

    // Space around the text, on each side.
    QSizeF textContainerInset() const { return inset_; }
    void setTextContainerInset(QSizeF inset);

    // The tool tip shown over the character at `viewportPoint`: "Tooltip" over text that carries
    // one, else none.
    QString toolTipAt(QPoint viewportPoint) const;

signals:
    void editingEnded();
    // The text's width changed, and with it where lines wrap.
    void widthChanged();
    // Something the person should know: part of a paste was left out, a picture refused.
    void noticeRaised(const QString& message);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    // A picture to insert: a local file's path, or else encoded bytes.
    struct PictureSource {
        QString file;
        QByteArray encoded;
    };

    // The encoded picture among the pasted formats, if any.
    static std::optional<QByteArray> encodedImageIn(const QMimeData& source);
    // The local files among dropped addresses.
    static QStringList localFilesIn(const QMimeData& source);
    static QCoro::Task<QImage> decodePicture(PictureSource source);
    void insertPlainText(QString text);
    void insertMimeData(const QMimeData& source);
    // Cuts pasted blocks to the cap and tells the person when it did.
    void capPastedForm(std::vector<core::NuvloBlock>& blocks);
    void keepChipsWhole();
    void followTextDirection();
    static QString withLongRunsBroken(QString text);
    // False when the form does not decode (the plain text beside it is taken instead).
    bool insertForeignEditorForm(const QMimeData& source);
    void insertImageFiles(const QStringList& files);
    void insertEncodedImages(std::vector<QByteArray> encoded);
    void insertPictures(std::vector<PictureSource> sources);
    void refuseImage(const orvane::ui::ImageLoadError& error);

    QSizeF inset_{0, 0};
    HiddenTextKeeper* hiddenText_ = nullptr;
};

}  // namespace nuvlo::editor
