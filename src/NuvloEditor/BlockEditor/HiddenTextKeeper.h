#pragma once

// Keeps the text of empty fragments hidden in a text view (their paragraphs keep their place):
// the view's extra selections cover those paragraphs. After the first look at a document only
// the paragraphs each change touched are looked at again, so typing in a long document costs
// the same as in a short one.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextEdit>

namespace nuvlo::editor {

class HiddenTextKeeper : public QObject {
    Q_OBJECT

public:
    // Owned by `view`; the view's other extra selections are replaced.
    explicit HiddenTextKeeper(QTextEdit& view);

    // Starts over when the view shows another document than the one followed; cheap otherwise.
    void follow();
    int hiddenParagraphs() const { return static_cast<int>(hidden_.size()); }

private:
    void contentsChange(int from, int removed, int added);
    void publish();

    QTextEdit& view_;
    QPointer<QTextDocument> document_;
    QMetaObject::Connection changes_;
    QList<QTextEdit::ExtraSelection> hidden_;
};

}  // namespace nuvlo::editor
