#pragma once

// The process-wide configuration: which deployment of the workspace service the client talks to.
// Seven values start from process environment variables (each read once, on its first use) with
// the build's deployment data as defaults; the switch setEnv() overwrites them all with one
// environment's values. The program entry calls it once, before anything reads a value.
// Hosts are bare "host" or "host:port" texts; readers put the scheme in front themselves.

#include <string>

namespace nuvlo::core {

class NuvloEnv {
public:
    NuvloEnv() = delete;

    enum class EnvType { dev, test, live, aiDev, aiLive };

    // The values in declaration order.
    enum class Key { env, domain, apiDomain, wsDomain, ossBucket, ossAssetsDomain, aiActionDomain, agentConfigID };

    static std::string env();              // NUVLO_ENV: "dev", "test" or "live"
    static std::string domain();           // NUVLO_DOMAIN: web-app host
    static std::string apiDomain();        // NUVLO_API_DOMAIN: API host
    static std::string wsDomain();         // NUVLO_WS_DOMAIN: websocket host
    static std::string ossBucket();        // OSS_BUCKET: object-storage bucket
    static std::string ossAssetsDomain();  // OSS_ASSETS_DOMAIN: public host of uploaded files
    static std::string aiActionDomain();   // NUVLO_AI_ACTION_DOMAIN: host of the AI agent socket
    static std::string agentConfigID();    // the AI agent's configuration ID (no variable)

    // A copy of the current text; the first read of an environment-backed value reads its
    // variable (present, even empty: its text; absent: the default).
    static std::string value(Key key);
    // Replaces the text (after completing the value's first read, so the variable can never
    // come back).
    static void setValue(Key key, std::string text);

    // Sets every value to the chosen environment's; the agent configuration ID only for aiDev
    // and aiLive.
    static void setEnv(EnvType type);
};

}  // namespace nuvlo::core