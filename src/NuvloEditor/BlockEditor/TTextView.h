#pragma once

// The editor's text view: reports when it gains focus and when editing ends, paints the
// paragraphs' fragment backgrounds behind the text, shows "Tooltip" over text that carries a
// tool tip, and takes pasted or dropped content as plain text or images only; encoded pictures
// are decoded off the main thread within the kit's byte and pixel limits.

#include <QList>
#include <QImage>
#include <QSizeF>
#include <QTextEdit>

#include <functional>
#include <optional>

namespace nuvlo::editor {

class TTextView : public QTextEdit {
    Q_OBJECT

public:
    static constexpr qreal kDefaultMinHeight = 14;

    explicit TTextView(QWidget* parent = nullptr);

    // Run each time the view takes focus.
    std::function<void()> didFocused;
    // Images pasted or dropped into the view.
    std::function<void(const QList<QImage>&)> onImagesInserted;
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

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    // The encoded picture among the pasted formats, if any.
    static std::optional<QByteArray> encodedImageIn(const QMimeData& source);
    void insertEncodedImage(QByteArray bytes);

    QSizeF inset_{0, 0};
};

}  // namespace nuvlo::editor
