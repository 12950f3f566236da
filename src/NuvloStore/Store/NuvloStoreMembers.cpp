// The members of a workspace.

#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"

namespace nuvlo::store {

namespace {

// The member list is not paged: one request asks for all of them.
constexpr std::int64_t kMemberLimit = 9999;

}  // namespace

// Without a given or current workspace this ends quietly, with no request and no error. The member
// list it stores is also what getWorkspaceOfMember searches.
QCoro::Task<void> NuvloStore::loadWorkspaceMembers(std::optional<std::string> workspaceID) {
    const auto generation = generation_;
    const auto id = workspaceID ? workspaceID : currentWorkspaceID();
    if (!id) co_return;
    workspacesMembers.modify([&](auto& all) {
        const auto entry = all.find(*id);
        // A reload keeps the members it has while loading; a first load adds no entry until its
        // answer arrives.
        if (entry != all.end()) entry->second = Loadable<Page<core::MemberData>>::isLoading(entry->second.data());
    });
    std::exception_ptr failure;
    try {
        const NuvloWebAPI endpoint = NuvloWebAPI::ListWorkspaceMembers{*id, kMemberLimit};
        auto page = co_await detail::send<Page<core::MemberData>>(webRepositoryClient_, endpoint);
        // An answer or a failure that arrives after generation_ has changed is dropped.
        if (generation != generation_) co_return;
        workspacesMembers.modify([&](auto& all) { all[*id] = Loadable<Page<core::MemberData>>::loaded(std::move(page)); });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != generation_) co_return;
    publish(failure, generation);
    workspacesMembers.modify([&](auto& all) {
        const auto entry = all.find(*id);
        // After a failed first load there is no entry, so the published error is all that remains
        // of it.
        if (entry != all.end()) entry->second.setFailed(failure);
    });
}

}  // namespace nuvlo::store
