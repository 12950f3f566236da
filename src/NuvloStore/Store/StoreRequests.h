#pragma once

// How the store's actions send a request: on their own copy of the repository (so a change of
// the store's client never reaches a request in flight), accepting 200 to 299.

#include <QCoroTask>

#include "NuvloStore/WebAPI/NuvloWebRepository.h"

namespace nuvlo::store::detail {

template <class T>
QCoro::Task<T> send(NuvloWebRepository client, NuvloWebAPI endpoint) {
    co_return co_await client.call<T>(endpoint, orvane::web::HTTPCodes::success);
}

}  // namespace nuvlo::store::detail
