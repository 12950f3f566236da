// Filing posts: every post is cached once in `nuvlos`; the lists elsewhere hold only IDs. These
// operations never create a list: a list exists once its loader stored a first page, and a list
// without carried data (not requested) is left alone, while loading/failed lists are edited in
// their kept value without changing their state.

#include <algorithm>
#include <type_traits>
#include <variant>

#include "NuvloStore/Store/NuvloStore.h"

namespace nuvlo::store {

namespace {

// The post's inline comments as a first page of comment IDs whose cursor is the last comment.
NuvloStore::Page<std::string> inlineCommentPage(const std::vector<core::CommentData>& inlineComments) {
    NuvloStore::Page<std::string> page;
    page.items.reserve(inlineComments.size());
    for (const auto& comment : inlineComments) page.items.push_back(comment.commentID);
    if (!inlineComments.empty()) page.nextTs = inlineComments.back().createAt;
    return page;
}

void cacheComments(runtime::Published<std::map<std::string, core::CommentData>>& comments,
                   const std::vector<core::CommentData>& inlineComments) {
    if (inlineComments.empty()) return;
    comments.modify([&](auto& all) {
        for (const auto& comment : inlineComments) all.insert_or_assign(comment.commentID, comment);
    });
}

std::vector<std::string>::const_iterator findID(const std::vector<std::string>& items, const std::string& id) {
    return std::find(items.begin(), items.end(), id);
}

// The sections of a view whose query lists the post: every section of a view that groups
// nothing is "NULL"; otherwise the post's value of the group-by field names them, one per value
// of a multi-valued field, "NULL" when it has none.
std::vector<std::string> sectionKeysOfPost(const core::NuvloData& nuvlo, const core::ViewInfo& view) {
    const std::vector<std::string> none{"NULL"};
    if (!view.groupBy || !nuvlo.fieldData) return none;
    const auto datum = nuvlo.fieldData->find(view.groupBy->fieldID);
    if (datum == nuvlo.fieldData->end()) return none;
    using Value = core::FieldDatumValue;
    return std::visit(
        [&](const auto& value) -> std::vector<std::string> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return {value};
            } else if constexpr (std::is_same_v<T, Value::Strings>) {
                return value.empty() ? none : value;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return {std::to_string(value)};
            } else if constexpr (std::is_same_v<T, Value::Null>) {
                return none;
            } else {
                return {};  // a value no section is named after
            }
        },
        datum->second.value);
}

}  // namespace

const NuvloStore::ViewSections::value_type* NuvloStore::firstSection(const ViewSections& sections,
                                                                       const std::string& nuvloID) {
    for (const auto& section : sections) {
        const auto& data = section.second.data();
        if (data && findID(data->items, nuvloID) != data->items.end()) return &section;
    }
    return nullptr;
}

void NuvloStore::storeNuvlo(const core::NuvloData& nuvlo) {
    nuvlos.modify([&](auto& all) { all.insert_or_assign(nuvlo.nuvloID, nuvlo); });
    if (!nuvlo.commentInfo) return;  // a post without inline comments keeps the list it has
    nuvlosCommentIDs.modify([&](auto& all) {
        all.insert_or_assign(nuvlo.nuvloID, Loadable<Page<std::string>>::loaded(inlineCommentPage(*nuvlo.commentInfo)));
    });
    cacheComments(comments, *nuvlo.commentInfo);
}

void NuvloStore::insertNuvlo(const core::NuvloData& nuvlo, const std::optional<std::string>& afterNuvloID,
                             const SectionKeyOfView& sectionKey) {
    static const std::vector<core::CommentData> kNoComments;
    const auto& inlineComments = nuvlo.commentInfo ? *nuvlo.commentInfo : kNoComments;
    nuvlos.modify([&](auto& all) { all.insert_or_assign(nuvlo.nuvloID, nuvlo); });
    cacheComments(comments, inlineComments);
    // A new post starts with exactly the comments it carries, none when it carries none.
    nuvlosCommentIDs.modify([&](auto& all) {
        all.insert_or_assign(nuvlo.nuvloID, Loadable<Page<std::string>>::loaded(inlineCommentPage(inlineComments)));
    });

    if (!nuvlo.groupInfo.groupID) return;
    const auto allGroups = groups();
    const auto group = allGroups.find(*nuvlo.groupInfo.groupID);
    if (group == allGroups.end()) return;  // a group that is not loaded has no lists to file into
    for (const auto& view : group->second.viewInfo) placeNuvloID(nuvlo, view, afterNuvloID, sectionKey);

    std::string workspaceID;
    try {
        workspaceID = getWorkspaceOfNuvlo(nuvlo.nuvloID).workspaceID;
    } catch (const NuvloStoreError&) {
        return;  // the post is filed in its views; without a workspace there is no workspace list
    }
    if (!workspacesNuvloIDs.get().contains(workspaceID)) return;
    workspacesNuvloIDs.modify([&](auto& all) {
        all[workspaceID].mutateData([&](Page<std::string>& page) {
            if (findID(page.items, nuvlo.nuvloID) == page.items.end()) page.items.insert(page.items.begin(), nuvlo.nuvloID);
        });
    });
}

void NuvloStore::placeNuvloID(const core::NuvloData& nuvlo, const core::ViewInfo& view,
                              const std::optional<std::string>& afterNuvloID, const SectionKeyOfView& sectionKey) {
    const auto& allViews = viewsNuvloIDs.get();
    const auto sections = allViews.find(view.viewID);
    if (sections == allViews.end()) return;
    std::vector<std::string> keys;
    std::size_t insertAt = 0;
    if (afterNuvloID) {
        const auto* section = firstSection(sections->second, *afterNuvloID);
        if (!section) return;  // the neighbour is not in this view, so neither is the post
        const auto& items = section->second.data()->items;
        keys = {section->first};
        insertAt = static_cast<std::size_t>(findID(items, *afterNuvloID) - items.begin()) + 1;
    } else if (auto chosen = sectionKey ? sectionKey(view.viewID) : std::nullopt) {
        keys = {std::move(*chosen)};
    } else {
        // As the view's query would list it: in the sections its group-by value names, and in
        // none when that value names no section.
        keys = sectionKeysOfPost(nuvlo, view);
    }
    std::erase_if(keys, [&](const std::string& key) { return !sections->second.contains(key); });
    if (keys.empty()) return;
    viewsNuvloIDs.modify([&](auto& all) {
        for (const auto& key : keys) {
            all[view.viewID][key].mutateData([&](QueryPage<std::string>& page) {
                // A post can be filed twice: by the answer to its creation and by the websocket's
                // event for it, in either order. It is listed once.
                if (findID(page.items, nuvlo.nuvloID) != page.items.end()) return;
                const auto at = std::min(insertAt, page.items.size());
                page.items.insert(page.items.begin() + static_cast<std::ptrdiff_t>(at), nuvlo.nuvloID);
            });
        }
    });
}

void NuvloStore::replaceNuvloID(const core::NuvloData& oldNuvlo, const core::NuvloData& newNuvlo,
                                const core::ViewInfo& view) {
    const auto& allViews = viewsNuvloIDs.get();
    const auto sections = allViews.find(view.viewID);
    if (sections == allViews.end()) return;
    const auto* section = firstSection(sections->second, oldNuvlo.nuvloID);
    if (!section) return;
    const std::string key = section->first;
    viewsNuvloIDs.modify([&](auto& all) {
        all[view.viewID][key].mutateData([&](QueryPage<std::string>& page) {
            const auto found = std::find(page.items.begin(), page.items.end(), oldNuvlo.nuvloID);
            if (found != page.items.end()) *found = newNuvlo.nuvloID;
        });
    });
}

void NuvloStore::removeNuvloID(const std::string& nuvloID, const core::ViewInfo& view) {
    const auto& allViews = viewsNuvloIDs.get();
    const auto sections = allViews.find(view.viewID);
    if (sections == allViews.end()) return;
    const auto* section = firstSection(sections->second, nuvloID);
    if (!section) return;
    const std::string key = section->first;
    viewsNuvloIDs.modify([&](auto& all) {
        all[view.viewID][key].mutateData([&](QueryPage<std::string>& page) {
            const auto found = std::find(page.items.begin(), page.items.end(), nuvloID);
            if (found != page.items.end()) page.items.erase(found);
        });
    });
}

}  // namespace nuvlo::store
