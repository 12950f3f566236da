#pragma once

// A block's inline elements flattened into one run of text with character formats (never
// through HTML: the text is shown as given), and the links inside it.

#include <QList>
#include <QString>
#include <QTextLayout>

#include <vector>

namespace nuvlo::core {
class NuvloElement;
}

namespace nuvlo::editor {

struct StyledText {
    struct Link {
        int start = 0;
        int length = 0;
        QString target;  // as the element carries it; opened only when it is an http(s) URL
    };

    QString text;
    QList<QTextLayout::FormatRange> formats;  // in order, not overlapping
    QList<Link> links;

    // The format at a position (an empty format where no range covers it).
    QTextCharFormat formatAt(int position) const;
    // The link under a position, or nullptr.
    const Link* linkAt(int position) const;
};

// The colour of links and of mentions.
QColor linkColor();

// Every element in order; a container's style is laid over the styles of its children.
StyledText renderElements(const std::vector<core::NuvloElement>& elements);

}  // namespace nuvlo::editor
