/*
 * Keeps the settings in memory and mirrors them to a file. The constructor reads the file once;
 * getters then look only at values_, while setters change values_ first and have write() put out
 * the whole object. Two flags steer write(): writable_, cleared when an existing file could be
 * neither read nor moved aside, stops writing for the run, and writeOwed_ makes the next set or
 * remove retry after a failure. load() hands a file with unusable contents to
 * keepCorruptFileAside(), which renames it and prunes older copies.
 */
#include "Platform/Runtime/UserDefaults.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/string.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

#include "NuvloCore/Coding/JSONText.h"
#include "NuvloDeployment.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::platform {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static const auto instance = runtime::logger("UserDefaults");
    return instance;
}

// Every field is zero-padded to a fixed width, so comparing two stamps as text also orders them by
// time; corruptCopies() sorts by this.
std::string utcTimestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string errnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// write() may take fewer bytes than offered: if it takes 6 of 10, the loop goes on with the last
// 4. An interrupted call is retried; after any other error errno is left for the caller to report.
bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The rename is durable only once the folder's entry is on disk too.
void syncDirectory(const fs::path& directory) {
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the rename has taken effect, so a folder that cannot be opened does not turn the
    // write into a failure.
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

namespace {

// A kept copy of an unreadable settings file: "<file>.corrupt-<UTC time>[-<n>]".
struct CorruptCopy {
    std::string stamp;
    // Zero for a name without a number, the first copy made in its second.
    long attempt = 0;
    fs::path path;
};

// The kept copies in the folder, oldest first.
std::vector<CorruptCopy> corruptCopies(const fs::path& directory, const std::string& prefix) {
    std::vector<CorruptCopy> copies;
    std::error_code error;
    // A folder that cannot be opened yields no entries, and so an empty list.
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        CorruptCopy copy{name.substr(prefix.size()), 0, entry.path()};
        // The stamp itself holds no dash, so the first one starts the number: "<stamp>-2" gives
        // attempt 2. The number is read before resize() cuts it off.
        if (const auto dash = copy.stamp.find('-'); dash != std::string::npos) {
            copy.attempt = std::strtol(copy.stamp.c_str() + dash + 1, nullptr, 10);
            copy.stamp.resize(dash);
        }
        copies.push_back(std::move(copy));
    }
    // Attempts compare as numbers, so 10 comes after 9, which plain text order would reverse.
    std::sort(copies.begin(), copies.end(), [](const CorruptCopy& a, const CorruptCopy& b) {
        return std::tie(a.stamp, a.attempt) < std::tie(b.stamp, b.attempt);
    });
    return copies;
}

}  // namespace

UserDefaults::UserDefaults(fs::path directory) : directory_(std::move(directory)) { load(); }

fs::path UserDefaults::standardDirectory() {
    fs::path base;
    // The XDG base directory rules have relative paths ignored; asking for a leading slash also
    // rejects an empty value.
    if (const char* configured = std::getenv("XDG_CONFIG_HOME"); configured != nullptr && *configured == '/') {
        base = configured;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = fs::path(home) / ".config";
    } else {
        base = fs::current_path() / ".config";
    }
    return base / deployment::applicationID;
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults instance(standardDirectory());
    return instance;
}

void UserDefaults::load() {
    const fs::path path = filePath();
    std::error_code error;
    const auto status = fs::status(path, error);
    // A missing file is the normal first run and leaves the store writable, so the first change
    // creates it. Other errors may hide existing settings, which a write would replace.
    if (error && error != std::errc::no_such_file_or_directory) {
        writable_ = false;
        log()->error("Cannot read the settings at {} ({}); changes are kept for this run only.", path.string(),
                     error.message());
        return;
    }
    if (!fs::exists(status)) return;
    if (!fs::is_regular_file(status)) {
        writable_ = false;
        log()->error("The settings at {} are not a regular file; changes are kept for this run only.", path.string());
        return;
    }
    std::ifstream input(path, std::ios::binary);
    std::ostringstream contents;
    contents << input.rdbuf();
    if (!input.good() && !input.eof()) {
        writable_ = false;
        log()->error("Cannot read the settings at {}; changes are kept for this run only.", path.string());
        return;
    }
    boost::system::error_code parseError;
    // Empty text is a parse error too, so a file of zero bytes is moved aside rather than taken as
    // a store without settings.
    json::value parsed = json::parse(contents.str(), parseError);
    if (parseError) {
        keepCorruptFileAside("it is not valid JSON (" + parseError.message() + ")");
    } else if (!parsed.is_object()) {
        keepCorruptFileAside("it does not hold a JSON object");
    } else {
        values_ = std::move(parsed.get_object());
    }
}

void UserDefaults::keepCorruptFileAside(const std::string& reason) {
    const fs::path path = filePath();
    const std::string stamp = utcTimestamp();
    const std::string stem = path.string() + ".corrupt-" + stamp;
    // Within one second the copies are numbered on from the newest, so that names sort by age.
    long attempt = 0;
    // With copies 0 and 1 already there for this second, attempt becomes 2. Counting from the
    // highest, not from how many exist, avoids reusing a name after older copies were pruned.
    for (const auto& copy : corruptCopies(directory_, std::string(kFileName) + ".corrupt-")) {
        if (copy.stamp == stamp) attempt = std::max(attempt, copy.attempt + 1);
    }
    fs::path aside = attempt == 0 ? fs::path(stem) : fs::path(stem + "-" + std::to_string(attempt));
    std::error_code error;
    fs::rename(path, aside, error);
    if (error) {
        // The unreadable file is still in place, and the rename at the end of a write would
        // replace it.
        writable_ = false;
        log()->error("The settings at {} are unreadable because {}, and could not be moved aside ({}); defaults are "
                     "used and changes are kept for this run only.",
                     path.string(), reason, error.message());
        return;
    }
    // The copy may hold what the live file held: it is as private as the live file.
    fs::permissions(aside, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
    log()->error("The settings at {} are unreadable because {}; kept them as {} and use defaults.", path.string(),
                 reason, aside.string());
    pruneCorruptCopies();
}


void UserDefaults::pruneCorruptCopies() {
    // A file that keeps turning corrupt must not fill the folder: the newest copies are enough
    // to find out why.
    const auto copies = corruptCopies(directory_, std::string(kFileName) + ".corrupt-");
    std::error_code error;
    // With 5 copies and 3 to keep, indexes 0 and 1 go, the oldest. The sum stands on the left
    // because copies.size() - 3 would wrap around for fewer than 3 copies.
    for (std::size_t i = 0; i + kKeptCorruptCopies < copies.size(); ++i) fs::remove(copies[i].path, error);
}

bool UserDefaults::contains(std::string_view key) const { return values_.contains(key); }

// The pointer leads into values_, so a later set or remove may invalidate it.
const json::value* UserDefaults::value(std::string_view key) const { return values_.if_contains(key); }

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    const auto* found = value(key);
    if (found == nullptr || !found->is_string()) return std::nullopt;
    return std::string(found->get_string());
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    const auto* found = value(key);
    if (found == nullptr || !found->is_bool()) return std::nullopt;
    return found->get_bool();
}

// Nothing is converted: a number held as a double or a string gives nothing. An unsigned value
// counts only up to INT64_MAX, since a larger one would turn negative in the cast.
std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    const auto* found = value(key);
    if (found == nullptr) return std::nullopt;
    if (found->is_int64()) return found->get_int64();
    if (found->is_uint64() && found->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(found->get_uint64());
    }
    return std::nullopt;
}

void UserDefaults::set(std::string_view key, json::value value) {
    if (const auto* held = values_.if_contains(key); held != nullptr && *held == value) {
        if (writeOwed_) write();
        return;
    }
    // Memory changes before the write, so the new value can be read in this run even if the write
    // fails or is switched off.
    values_.insert_or_assign(key, std::move(value));
    write();
}

// Merges into the store: keys not named in `values` keep what they hold.
void UserDefaults::set(const json::object& values) {
    bool changed = false;
    for (const auto& [key, value] : values) {
        if (const auto* held = values_.if_contains(key); held != nullptr && *held == value) continue;
        values_.insert_or_assign(key, value);
        changed = true;
    }
    if (changed || writeOwed_) write();
}

void UserDefaults::setString(std::string_view key, std::string_view value) { set(key, json::string(value)); }
void UserDefaults::setBoolean(std::string_view key, bool value) { set(key, value); }
void UserDefaults::setInteger(std::string_view key, std::int64_t value) { set(key, value); }

void UserDefaults::remove(std::string_view key) {
    // Removing a key that is not there touches the disk only to make up for a failed write.
    if (values_.erase(key) > 0 || writeOwed_) write();
}

void UserDefaults::write() {
    if (!writable_) return;
    const fs::path path = filePath();
    std::error_code error;
    fs::create_directories(directory_, error);
    if (error) {
        log()->error("Cannot create the settings folder {} ({}); the change holds for this run only.",
                     directory_.string(), error.message());
        writeOwed_ = true;
        return;
    }
    std::string temporary = (directory_ / (std::string(kFileName) + ".tmp-XXXXXX")).string();
    // mkostemp() replaces the X characters in `temporary` itself, so the string then holds the
    // real name that rename and unlink need. The file is created with mode 0600.
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        log()->error("Cannot write the settings in {} ({}); the change holds for this run only.", directory_.string(),
                     errnoText(errno));
        writeOwed_ = true;
        return;
    }
    const std::string contents = core::coding::serializeJSON(values_);
    // The data must reach the disk before the rename; otherwise a crash could leave the settings
    // name on a file with missing contents.
    bool written = writeAll(descriptor, contents) && ::fsync(descriptor) == 0;
    // Saved here because close() may change errno.
    const int writeError = errno;
    // close() stands first so that it runs even after a failed write, and the descriptor is not
    // leaked.
    written = (::close(descriptor) == 0) && written;
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0) {
        syncDirectory(directory_);
        writeOwed_ = false;
        return;
    }
    // If `written` is still true, the rename was tried and failed, so errno is its own. It is read
    // before unlink() can change it.
    const int failure = written ? errno : writeError;
    ::unlink(temporary.c_str());
    writeOwed_ = true;
    log()->error("Cannot write the settings to {} ({}); the change holds for this run only.", path.string(),
                 errnoText(failure));
}

}  // namespace nuvlo::platform
