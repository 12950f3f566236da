#include "NuvloCore/Document/AttributedText.h"

namespace nuvlo::core {

AttributedText::AttributedText(std::string_view text, TextAttributes attributes) { append(text, attributes); }

void AttributedText::append(std::string_view text, const TextAttributes& attributes) {
    if (text.empty()) return;
    if (!runs_.empty() && runs_.back().attributes == attributes) {
        runs_.back().text += text;
    } else {
        runs_.push_back(TextRun{std::string(text), attributes});
    }
}

void AttributedText::append(const AttributedText& other) {
    for (const auto& run : other.runs_) append(run.text, run.attributes);
}

void AttributedText::modifyAttributes(const std::function<void(TextAttributes&)>& change) {
    std::vector<TextRun> runs;
    runs.swap(runs_);
    for (auto& run : runs) {
        change(run.attributes);
        append(run.text, run.attributes);
    }
}

void AttributedText::setPresentationIntent(const std::optional<PresentationIntent>& intent) {
    modifyAttributes([&](TextAttributes& attributes) { attributes.presentationIntent = intent; });
}

std::string AttributedText::string() const {
    std::string text;
    for (const auto& run : runs_) text += run.text;
    return text;
}

}  // namespace nuvlo::core