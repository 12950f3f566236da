/*
 * Keeps the configuration texts in process-wide slots indexed by the numeric value of Key. A slot
 * gets its first text from an environment variable or a default, and both reading and writing
 * complete that step before they take the shared lock. Switching the environment copies one table
 * row over the slots through the same setter.
 */
#include "NuvloCore/NuvloEnv.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "NuvloDeployment.h"

namespace nuvlo::core {

namespace {

namespace deployment = nuvlo::deployment;
using Key = NuvloEnv::Key;
using EnvType = NuvloEnv::EnvType;

// Must equal the number of Key enumerators: a Key cast to an index addresses the slots and both
// tables.
constexpr std::size_t kValueCount = 8;

struct ValueSource {
    const char* variable;  // nullptr: not read from the environment
    const char* defaultValue;
};

// In the order of NuvloEnv::Key.
const std::array<ValueSource, kValueCount> kSources{{
    {"NUVLO_ENV", "live"},
    {"NUVLO_DOMAIN", deployment::testWebHost},
    {"NUVLO_API_DOMAIN", deployment::testApiHost},
    {"NUVLO_WS_DOMAIN", deployment::testWsHost},
    {"OSS_BUCKET", "nuvlo-resource-test"},
    {"OSS_ASSETS_DOMAIN", deployment::testResourceHost},
    {"NUVLO_AI_ACTION_DOMAIN", deployment::aiWebHost},
    {nullptr, deployment::agentConfigIDLive},
}};

// One row of the switch table, its values in the order of Key, so a new key needs its entry at the
// same position in each row.
struct Environment {
    EnvType type;
    std::array<const char*, kValueCount> values;  // nullptr: left as it is
};

const std::array<Environment, 5> kEnvironments{{
    {EnvType::dev,
     {"dev", deployment::devWebHost, deployment::devApiHost, deployment::devWsHost, "plyx2-resource",
      deployment::devResourceHost, deployment::devWebHost, nullptr}},
    {EnvType::test,
     {"test", deployment::testWebHost, deployment::testApiHost, deployment::testWsHost, "nuvlo-resource-test",
      deployment::testResourceHost, deployment::aiWebHost, nullptr}},
    {EnvType::live,
     {"live", deployment::liveWebHost, deployment::liveApiHost, deployment::liveWsHost, "nuvlo-resource-live",
      deployment::liveResourceHost, deployment::aiWebHost, nullptr}},
    {EnvType::aiDev,
     {"dev", deployment::devWebHost, deployment::devApiHost, deployment::devWsHost, "plyx2-resource",
      deployment::devResourceHost, deployment::devWebHost, deployment::agentConfigIDDev}},
    // The AI deployment has no websocket host and no bucket of its own: the test ones serve.
    {EnvType::aiLive,
     {"live", deployment::aiWebHost, deployment::aiApiHost, deployment::testWsHost, "nuvlo-resource-test",
      deployment::aiResourceHost, deployment::aiWebHost, deployment::agentConfigIDLive}},
}};

// The flag is kept per text, so the first use of one value leaves the variables of the others
// unread.
struct Slot {
    std::once_flag once;
    std::string text;
};

struct Values {
    std::array<Slot, kValueCount> slots;
    // Guards the texts after their first read: start-up writes, readers on any thread copy.
    std::mutex mutex;
};

// Built on the first call; the language makes that initialisation thread-safe.
Values& values() {
    static Values instance;
    return instance;
}

// Returns the slot with its first text in place. Concurrent first users wait in call_once until
// one has filled it, which is why the text can be written here without the mutex.
Slot& initialisedSlot(Key key) {
    const auto index = static_cast<std::size_t>(key);
    Slot& slot = values().slots[index];
    std::call_once(slot.once, [&] {
        const ValueSource& source = kSources[index];
        const char* variable = source.variable ? std::getenv(source.variable) : nullptr;
        slot.text = variable ? variable : source.defaultValue;
    });
    return slot;
}

}  // namespace

std::string NuvloEnv::value(Key key) {
    Slot& slot = initialisedSlot(key);
    // Held until the returned copy is made, so a setValue on another thread cannot change the text
    // midway.
    std::lock_guard lock(values().mutex);
    return slot.text;
}

void NuvloEnv::setValue(Key key, std::string text) {
    Slot& slot = initialisedSlot(key);
    std::lock_guard lock(values().mutex);
    slot.text = std::move(text);
}

std::string NuvloEnv::env() { return value(Key::env); }
std::string NuvloEnv::domain() { return value(Key::domain); }
std::string NuvloEnv::apiDomain() { return value(Key::apiDomain); }
std::string NuvloEnv::wsDomain() { return value(Key::wsDomain); }
std::string NuvloEnv::ossBucket() { return value(Key::ossBucket); }
std::string NuvloEnv::ossAssetsDomain() { return value(Key::ossAssetsDomain); }
std::string NuvloEnv::aiActionDomain() { return value(Key::aiActionDomain); }
std::string NuvloEnv::agentConfigID() { return value(Key::agentConfigID); }

// The lock is taken anew for each value, so the switch is not one atomic step for readers on other
// threads. A null entry skips its slot: going from aiDev to test keeps the agentConfigID that
// aiDev set.
void NuvloEnv::setEnv(EnvType type) {
    for (const auto& environment : kEnvironments) {
        if (environment.type != type) continue;
        for (std::size_t index = 0; index < kValueCount; ++index) {
            if (environment.values[index] != nullptr) setValue(static_cast<Key>(index), environment.values[index]);
        }
        return;
    }
}

}  // namespace nuvlo::core
