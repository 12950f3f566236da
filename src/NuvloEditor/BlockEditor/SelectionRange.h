#pragma once

// A text view's selection as a location and a length, in the document's positions.

#include <QString>
#include <QTextCursor>

namespace nuvlo::editor {

struct SelectionRange {
    int location = 0;
    int length = 0;

    static SelectionRange of(const QTextCursor& cursor) {
        return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    }
    QString description() const { return QStringLiteral("{%1, %2}").arg(location).arg(length); }
    friend bool operator==(const SelectionRange&, const SelectionRange&) = default;
};

}  // namespace nuvlo::editor
