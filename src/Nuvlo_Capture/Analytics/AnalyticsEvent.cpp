/*
 * Looks events up by name and codes their payloads to and from JSON. The capture source and the
 * minimum payload have hand-written coders, while the other payloads use the record coder macro.
 */
#include "Nuvlo_Capture/Analytics/AnalyticsEvent.h"

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::capture {

namespace {

// The table is indexed by the enumeration's value.
constexpr bool tableInOrder() {
    // Runs at compile time: a row out of place stops the build, where analyticsEventRow() would
    // otherwise return another event's name and payload kind.
    for (std::size_t i = 0; i < kAnalyticsEvents.size(); ++i) {
        if (kAnalyticsEvents[i].event != static_cast<AnalyticsEvent>(i)) return false;
    }
    return true;
}
static_assert(tableInOrder());

// Must stay in the order of CaptureSource, because decode() and encode() index it with the case's
// value.
constexpr std::array<std::pair<CaptureSource, std::string_view>, 2> kCaptureSources{{
    {CaptureSource::mouseClick, "mouseClick"},
    {CaptureSource::shortcut, "shortcut"},
}};

}  // namespace

// Compares exactly, including case: "LOG_IN" is found, "log_in" gives nothing.
std::optional<AnalyticsEvent> analyticsEventNamed(std::string_view name) {
    for (const auto& row : kAnalyticsEvents) {
        if (row.name == name) return row.event;
    }
    return std::nullopt;
}

}  // namespace nuvlo::capture

using nuvlo::core::coding::DecodingErrorKind;
using nuvlo::core::coding::ValueReader;

nuvlo::capture::CaptureSource nuvlo::core::coding::Coder<nuvlo::capture::CaptureSource>::decode(const ValueReader& reader) {
    const auto& object = reader.object();
    std::optional<capture::CaptureSource> found;
    std::size_t matches = 0;
    // Counts just the known names: {"mouseClick":{}} gives 1, while {} gives 0 and an object with
    // both cases gives 2, which are refused. Other keys are not counted.
    for (const auto& [source, name] : capture::kCaptureSources) {
        if (object.contains(name)) {
            found = source;
            ++matches;
        }
    }
    if (matches != 1) reader.fail(DecodingErrorKind::typeMismatch, "Invalid number of keys found, expected one.");
    // The case's value is its (empty) list of associated values.
    const auto name = capture::kCaptureSources[static_cast<std::size_t>(*found)].second;
    // Read for its type check alone; whatever the object contains is ignored.
    reader.at(name).object();
    return *found;
}

boost::json::value nuvlo::core::coding::Coder<nuvlo::capture::CaptureSource>::encode(const capture::CaptureSource& value) {
    boost::json::object object;
    object[capture::kCaptureSources[static_cast<std::size_t>(value)].second] = boost::json::object();
    return object;
}

nuvlo::capture::MinimumAnalyticsPayload nuvlo::core::coding::Coder<nuvlo::capture::MinimumAnalyticsPayload>::decode(
    const ValueReader& reader) {
    // Called for the check that the value is an object; its result is not needed.
    reader.object();
    return {reader.required<std::string>("username")};
}

boost::json::value nuvlo::core::coding::Coder<nuvlo::capture::MinimumAnalyticsPayload>::encode(
    const capture::MinimumAnalyticsPayload& value) {
    boost::json::object object;
    object["username"] = value.username;
    return object;
}

// These payloads take their properties from codingFields() in the header, so a new property is
// added there.
NUVLO_DEFINE_RECORD_CODER(nuvlo::capture::CaptureSourceAnalyticsPayload)
NUVLO_DEFINE_RECORD_CODER(nuvlo::capture::ChangeWorkspaceAnalyticsPayload)
NUVLO_DEFINE_RECORD_CODER(nuvlo::capture::ChangeHotKeyAnalyticsPayload)
NUVLO_DEFINE_RECORD_CODER(nuvlo::capture::ChangeAutoLaunchAnalyticsPayload)
