#pragma once

// How the store's actions send a request: on their own copy of the repository (so a change of
// the store's client never reaches a request in flight), accepting 200 to 299.

#include <QCoroTask>

#include "NuvloStore/WebAPI/NuvloWebRepository.h"

namespace nuvlo::store::detail {

// Both arguments are references to objects that outlive the request (the store's client, the
// caller's named endpoint): arguments passed by value would be temporaries of the co_await
// expression, which GCC 12 destroys twice.
template <class T>
QCoro::Task<T> send(const NuvloWebRepository& repository, const NuvloWebAPI& endpoint) {
    const NuvloWebRepository client = repository;
    T answer = co_await client.call<T>(endpoint, orvane::web::HTTPCodes::success);
    co_return answer;
}

}  // namespace nuvlo::store::detail
