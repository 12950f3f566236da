#pragma once

// The running local service, seen from the tests (label "service"): where it listens and its
// control endpoint. scripts/test starts it and names its state folder in NUVLO_SERVICE_STATE;
// the ports and the test CA come from the ready file it writes there. The control requests go
// through a plain Qt network client of their own, not through the code under test.
//
// Every failure throws ServiceError and so fails the test that met it: no service, a control
// request that is refused or lost, an answer that is no JSON.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nuvlo::testing {

class ServiceError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The port of a family of hosts: "web", "api", "ws", "resource" or "identity".
int servicePort(std::string_view role);
// "127.0.0.1:<port>" and "https://127.0.0.1:<port>" of a family.
std::string serviceHost(std::string_view role);
std::string serviceURL(std::string_view role = "api");
// The objects of the storage ("storage-objects") once it holds any; empty after `timeout`.
QJsonArray waitForStoredObjects(std::chrono::milliseconds timeout);
// Where such an object is read back from.
std::string storedObjectURL(const QJsonObject& object);

// POST /__control/<name> with a JSON body; the JSON answer.
QJsonValue control(std::string_view name, const QJsonObject& body = {});
// The same with the body as JSON text (a JSON object).
QJsonValue controlWithText(std::string_view name, std::string_view json);

// Re-seeds the service's data and forgets its recorded requests and pending faults.
void resetService();

// The requests the service recorded since the last reset or clearing, oldest first; only those
// of one family when `role` is given.
QJsonArray recordedRequests(std::string_view role = {});
void clearRecordedRequests();

// A token that the agent namespace of the service accepts.
std::string agentTestToken();

}  // namespace nuvlo::testing
