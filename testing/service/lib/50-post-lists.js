'use strict';
// Field values of posts, the views of groups that list them, and the filter conditions those
// views and their sections use.
//
//   service.state.matchesFilter(post, filter)  -> whether the post's field value passes one
//       condition {fieldId, value, operator}: value null matches posts without a value; "eq"
//       compares one value; "contains" matches when the post holds any of the listed values
//
// Controls (POST /__control/<name>):
//   posts/seed {groupId, count, authorMemberId?, fieldId?, values?, startAt?}
//       adds `count` posts to the group, one second apart from startAt on (distinct creation
//       seconds, as the time cursors need); post i gets values[i % values.length] (null: none)
//       in field fieldId -> {ids: newest first}
//   views/set {groupId, views}   replaces the group's saved views (their wire form)

const SEED_START = 1700100000;

function install(service) {
  const state = service.state;

  state.matchesFilter = (post, filter) => {
    const value = post.fields?.[filter.fieldId];
    const held = value === undefined || value === null ? [] : Array.isArray(value) ? value.map(String) : [String(value)];
    if (filter.value === null || filter.value === undefined) return held.length === 0;
    const wanted = Array.isArray(filter.value) ? filter.value.map(String) : [String(filter.value)];
    switch (filter.operator) {
      case 'eq': return held.length === 1 && wanted.length === 1 && held[0] === wanted[0];
      case 'contains': return wanted.some((v) => held.includes(v));
      default: state.fail(400, `operator ${filter.operator} is not supported`);
    }
    return false;
  };

  service.onControl('posts/seed', ({ groupId, count, authorMemberId, fieldId, values, startAt }) => {
    const group = state.db.groups.get(groupId);
    if (!group) return { error: `no group ${groupId}` };
    const author = authorMemberId || state.membersOf(group.workspaceId)[0].memberId;
    const ids = [];
    for (let i = 0; i < Number(count); i += 1) {
      const post = state.createPost({ workspaceId: group.workspaceId, groupId, authorId: author,
        blocks: [state.textBlock(`Seeded post ${i + 1}`)] });
      post.createAt = (startAt ?? SEED_START) + i;
      post.updateAt = post.createAt;
      post.ranks = String(post.createAt);
      post.title = `Seeded post ${i + 1}`;
      if (fieldId && Array.isArray(values) && values.length) {
        const value = values[i % values.length];
        if (value !== null) post.fields = { [fieldId]: value };
      }
      ids.push(post.nuvloId);
    }
    return { ids: ids.reverse() };
  });

  service.onControl('views/set', ({ groupId, views }) => {
    const group = state.db.groups.get(groupId);
    if (!group) return { error: `no group ${groupId}` };
    group.views = views;
    return { views: group.views.length };
  });
}

module.exports = { install };
