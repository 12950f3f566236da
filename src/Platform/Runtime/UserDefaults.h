#pragma once

// The user-defaults store: the user's settings as one JSON object in
// $XDG_CONFIG_HOME/<application id>/settings.json (~/.config when XDG_CONFIG_HOME is unset).
// Values are JSON values; settings that hold an optional or a map keep their JSON text form as a
// JSON string, as the settings storage of the original platform does. Every change replaces the
// file atomically (temporary file in the same folder, fsync, rename). A file that does not hold
// a JSON object is moved aside to settings.json.corrupt-<UTC time> and reported in the log; the
// store then starts from defaults. Nothing is overwritten that could not be read or kept aside.
// Main thread only.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuvlo::platform {

class UserDefaults {
public:
    static constexpr std::string_view kFileName = "settings.json";
    // How many copies of unreadable settings files are kept (mode 0600), the newest.
    static constexpr std::size_t kKeptCorruptCopies = 3;

    // A store whose file lives in `directory` (created on the first write).
    explicit UserDefaults(std::filesystem::path directory);

    // $XDG_CONFIG_HOME/<application id>, or $HOME/.config/<application id>.
    static std::filesystem::path standardDirectory();
    // The application's store in the standard directory, created on first use.
    static UserDefaults& standard();

    const std::filesystem::path& directory() const noexcept { return directory_; }
    std::filesystem::path filePath() const { return directory_ / kFileName; }

    bool contains(std::string_view key) const;
    // The stored value, or nullptr.
    const boost::json::value* value(std::string_view key) const;
    // The stored value when it has that JSON type, else nothing.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;

    // Each change is written through at once; setting the value a key already holds writes
    // nothing. A failed write is logged; the value still holds for this run and the next set or
    // remove writes the whole store again, even one that changes nothing.
    void set(std::string_view key, boost::json::value value);
    // Several values in one write (none when every one is already held).
    void set(const boost::json::object& values);
    void setString(std::string_view key, std::string_view value);
    void setBoolean(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void remove(std::string_view key);

    // False when the file could be neither read nor kept aside: changes then stay in memory so
    // that the file is not replaced unseen.
    bool isWritable() const noexcept { return writable_; }

private:
    void load();
    void keepCorruptFileAside(const std::string& reason);
    void pruneCorruptCopies();
    void write();

    std::filesystem::path directory_;
    boost::json::object values_;
    bool writable_ = true;
    // The last write failed: the next set or remove writes even when it changes nothing.
    bool writeOwed_ = false;
};

}  // namespace nuvlo::platform
