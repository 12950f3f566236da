/*
 * Turns a decoding failure into text: the path's steps are joined into one string, which the
 * error's constructor puts between the kind's name and the description to form its message, and
 * which the dump prints on a line of its own.
 */
#include "NuvloCore/Coding/DecodingError.h"

namespace nuvlo::core::coding {

std::string CodingKey::text() const {
    if (const auto* name = std::get_if<std::string>(&value)) return *name;
    return "[" + std::to_string(std::get<std::size_t>(value)) + "]";
}

std::string describe(const CodingPath& path) {
    std::string text;
    for (const auto& step : path) {
        // Only a key that follows earlier text gets a dot: index 0 and then key id give "[0].id".
        if (!step.isIndex() && !text.empty()) text += '.';
        text += step.text();
    }
    return text;
}

std::string_view toString(DecodingErrorKind kind) noexcept {
    switch (kind) {
        case DecodingErrorKind::keyNotFound: return "keyNotFound";
        case DecodingErrorKind::valueNotFound: return "valueNotFound";
        case DecodingErrorKind::typeMismatch: return "typeMismatch";
        case DecodingErrorKind::dataCorrupted: return "dataCorrupted";
    }
    return "unknown";
}

namespace {
std::string makeMessage(DecodingErrorKind kind, const CodingPath& path, const std::string& description) {
    std::string message(toString(kind));
    message += " at '";
    message += describe(path);
    message += "': ";
    message += description;
    return message;
}
}  // namespace

// The base is initialised first, so makeMessage reads path and debugDescription before they are
// moved from. The enumerator's number is the error code, so reordering the enum changes the codes.
DecodingError::DecodingError(DecodingErrorKind kind, CodingPath path, std::string debugDescription)
    : DomainError("NuvloCore.DecodingError", static_cast<std::int64_t>(kind), makeMessage(kind, path, debugDescription)),
      kind_(kind),
      path_(std::move(path)),
      debugDescription_(std::move(debugDescription)) {}

std::string dump(const DecodingError& error) {
    return "DecodingError." + std::string(toString(error.kind())) + "\n  - codingPath: " + describe(error.codingPath()) +
           "\n  - debugDescription: " + error.debugDescription() + "\n";
}

}  // namespace nuvlo::core::coding
