#pragma once

// Inline code in the editor: one attachment character per run, whose format carries the code
// as UTF-8 bytes, drawn as a small chip. The document keeps one character where the code
// stood; reading the text back gives the code's characters again.

#include <QByteArray>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTextObjectInterface>

#include <optional>

class QPainter;

namespace nuvlo::editor {

// The attachment of one inline-code run: its contents and the format of its character.
class InlineCodeAttachment {
public:
    // An attachment without contents shows an empty chip.
    explicit InlineCodeAttachment(std::optional<QByteArray> contents = std::nullopt) : contents_(std::move(contents)) {}

    static InlineCodeAttachment fromCode(const QString& code) { return InlineCodeAttachment(code.toUtf8()); }
    // The attachment a character's format describes; none when it is not an inline-code one.
    static std::optional<InlineCodeAttachment> of(const QTextFormat& format);

    const std::optional<QByteArray>& contents() const noexcept { return contents_; }
    // Its character's format: an object of the inline-code type holding the contents, on top of
    // `base` (the run's own format).
    QTextCharFormat charFormat(QTextCharFormat base = {}) const;

private:
    std::optional<QByteArray> contents_;
};

// The chip of one attachment: measured and drawn afresh on every use.
class AttachmentView {
public:
    static constexpr qreal kWidth = 66;
    static constexpr qreal kCornerRadius = 3;

    explicit AttachmentView(const InlineCodeAttachment* attachment) : attachment_(attachment) {}

    // The code as text; empty without contents or when they are not UTF-8.
    QString attributedText() const;
    QSizeF intrinsicContentSize() const;
    void draw(QPainter& painter, const QRectF& bounds) const;

private:
    const InlineCodeAttachment* attachment_;
};

// Lays out and draws the inline-code characters of a document (registered on its layout).
class AttachmentViewProvider : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

// The stored text of a fragment: its inline-code characters replaced by their code.
QString visibleTextToStored(const QString& fragmentText, const QTextFormat& format);

}  // namespace nuvlo::editor
