'use strict';
// Views of groups: the seeded groups have none; a test that files posts into view sections adds
// one. A view without group-by shows its posts in one section.
//
// Controls (POST /__control/views/<name>):
//   add {groupId, viewId, name?}   adds a feed view without group-by -> {views: number of views}

function install(service) {
  const state = service.state;
  service.onControl('views/add', ({ groupId, viewId, name } = {}) => {
    const group = state.db.groups.get(groupId);
    if (!group || typeof viewId !== 'string' || !viewId) return { error: `no group ${groupId} or no view ID` };
    group.views = [...(group.views || []), {
      viewId, name: name || 'Feed', type: 'feed', fieldSettings: [], openPageMode: 0, isDefault: !group.views,
    }];
    return { views: group.views.length };
  });
}

module.exports = { install };
