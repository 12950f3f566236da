#pragma once

// How the list loaders move an entry of a map of Loadables through a load: marked loading only
// when it exists (a first load shows no loading entry), and afterwards never left loading.

#include <exception>
#include <map>
#include <string>

#include "OrvaneEssentials/Loadable.h"
#include "OrvaneEssentials/LoadableError.h"

namespace nuvlo::store::detail {

// True for a load that was called off rather than refused.
bool isCancellation(const std::exception_ptr& failure);

template <class T>
void markLoading(std::map<std::string, orvane::essentials::Loadable<T>>& all, const std::string& key) {
    const auto entry = all.find(key);
    if (entry == all.end()) return;
    entry->second = orvane::essentials::Loadable<T>::isLoading(entry->second.data());
}

// A refused load leaves the entry failed with what it carried; a cancelled one goes back to what
// it carried. A missing entry stays missing.
template <class T>
void settleFailure(std::map<std::string, orvane::essentials::Loadable<T>>& all, const std::string& key,
                   const std::exception_ptr& failure) {
    const auto entry = all.find(key);
    if (entry == all.end()) return;
    if (isCancellation(failure)) {
        entry->second.cancelLoading();
    } else {
        entry->second.setFailed(failure);
    }
}

// A load that ended without a request: the entry shows what it carried before.
template <class T>
void endLoading(std::map<std::string, orvane::essentials::Loadable<T>>& all, const std::string& key) {
    const auto entry = all.find(key);
    if (entry != all.end()) entry->second.cancelLoading();
}

}  // namespace nuvlo::store::detail
