#pragma once

// The post document's attributed text written into, and read out of, the editor's
// QTextDocument. Each run keeps its attributes on its char format, and each line feed its own on
// the block format of the paragraph it opens, so reading gives back the runs that were written.

#include <QMetaType>

#include "NuvloCore/Document/AttributedText.h"

class QTextDocument;

Q_DECLARE_METATYPE(nuvlo::core::TextAttributes)

namespace nuvlo::editor {

// Replaces the whole content of `document` with `text`; the undo history starts afresh.
void writeAttributedText(QTextDocument& document, const core::AttributedText& text);

// The document's text as runs: inline-code chips give their code back, every other character
// itself; text without recorded attributes comes back without attributes.
core::AttributedText readAttributedText(const QTextDocument& document);

}  // namespace nuvlo::editor
