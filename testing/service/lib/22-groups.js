'use strict';
// Groups (channels and databases) of a workspace: lists, memory groups, create, change, delete,
// acknowledge, field options and view statistics.

function install(service) {
  const state = service.state;
  const W = '/f2b/v1/workspaces/:workspaceId';

  function visibleTo(group, member) {
    return group.isWorkspacePublic || group.memberIds.includes(member.memberId) || group.ownerId === member.memberId;
  }

  function groupIn(ctx, user) {
    const { member } = state.access(ctx.params.workspaceId, user);
    const group = state.db.groups.get(ctx.params.groupId);
    if (!group || group.workspaceId !== ctx.params.workspaceId || !visibleTo(group, member)) {
      state.fail(404, `no group ${ctx.params.groupId}`);
    }
    return { group, member };
  }
  state.groupIn = groupIn;

  function createGroup(ctx, user, belongTo) {
    const body = state.body(ctx, { name: 'string', memberIds: 'array', isWorkspacePublic: 'boolean',
      ownerId: 'string', channelType: 'string' });
    const member = state.ownMember(ctx.params.workspaceId, body.ownerId, user);
    if (!['database', 'post'].includes(body.channelType)) state.fail(400, 'unknown channel type');
    if (body.icon !== undefined && typeof body.icon !== 'string') state.fail(400, '"icon" must be a string');
    const groupId = state.newId('g');
    const group = {
      groupId, workspaceId: ctx.params.workspaceId, name: body.name, ownerId: member.memberId,
      isWorkspacePublic: body.isWorkspacePublic, icon: body.icon ?? '', isGeneral: false, belongTo,
      channelType: body.channelType, memberIds: [...new Set([...body.memberIds, member.memberId])], memory: false,
      lastAckNuvloCreateAt: state.now(),
    };
    state.db.groups.set(groupId, group);
    return { status: 200, json: state.json.group(group, member.memberId) };
  }

  service.apiRoute('POST', `${W}/groups`, (ctx, user) => createGroup(ctx, user, 'team'));

  service.apiRoute('POST', `${W}/members/:memberId/channels`, (ctx, user) => {
    state.ownMember(ctx.params.workspaceId, ctx.params.memberId, user);
    return createGroup(ctx, user, 'personal');
  });

  service.apiRoute('GET', `${W}/myChannels`, (ctx, user) => {
    const member = state.ownMember(ctx.params.workspaceId, ctx.query.get('memberId'), user);
    const groups = [...state.db.groups.values()]
      .filter((g) => g.workspaceId === member.workspaceId && !g.memory && visibleTo(g, member));
    const wire = (g) => state.json.group(g, member.memberId);
    return {
      status: 200,
      json: { team: groups.filter((g) => g.belongTo === 'team').map(wire),
        personal: groups.filter((g) => g.belongTo !== 'team').map(wire) },
    };
  });

  service.apiRoute('GET', '/nuvlo/workspaces/:workspaceId/memoryChannels', (ctx, user) => {
    const member = state.ownMember(ctx.params.workspaceId, ctx.query.get('memberId'), user);
    const memory = [...state.db.groups.values()].filter((g) => g.workspaceId === member.workspaceId && g.memory);
    const team = memory.find((g) => g.belongTo === 'team');
    const personal = memory.find((g) => g.belongTo === 'personal' && g.ownerId === member.memberId);
    if (!team || !personal) state.fail(404, 'no memory groups');
    return {
      status: 200,
      json: { team: state.json.group(team, member.memberId), personal: state.json.group(personal, member.memberId) },
    };
  });

  service.apiRoute('POST', `${W}/groups/:groupId:ack`, (ctx, user) => {
    const body = state.body(ctx, { memberId: 'string' });
    const { group } = groupIn(ctx, user);
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    group.lastAckNuvloCreateAt = state.now();
    return { status: 200, json: 'ok' };
  });

  service.apiRoute('PATCH', `${W}/groups/:groupId`, (ctx, user) => {
    const body = state.body(ctx);
    const { group, member } = groupIn(ctx, user);
    if (body.memberId !== undefined) state.ownMember(ctx.params.workspaceId, body.memberId, user);
    for (const [key, type] of [['name', 'string'], ['icon', 'string'], ['isPublic', 'boolean']]) {
      if (body[key] !== undefined && body[key] !== null && typeof body[key] !== type) state.fail(400, `bad ${key}`);
    }
    if (typeof body.name === 'string') group.name = body.name;
    if (typeof body.icon === 'string') group.icon = body.icon;
    if (typeof body.isPublic === 'boolean') group.isWorkspacePublic = body.isPublic;
    return { status: 200, json: state.json.group(group, member.memberId) };
  });

  service.apiRoute('DELETE', `${W}/groups/:groupId`, (ctx, user) => {
    const { group, member } = groupIn(ctx, user);
    if (group.ownerId !== member.memberId && member.role !== 'Admin') state.fail(403, 'not the owner');
    if (group.memory || group.isGeneral) state.fail(400, 'this group cannot be deleted');
    state.db.groups.delete(group.groupId);
    return { status: 200, json: 'ok' };
  });

  service.apiRoute('GET', `${W}/groups/:groupId/fields/-/fieldOptions`, (ctx, user) => {
    groupIn(ctx, user);
    return { status: 200, json: [] };
  });

  service.apiRoute('GET', `${W}/groups/:groupId/nuvlos/stats`, (ctx, user) => {
    const { group } = groupIn(ctx, user);
    let groupBy;
    let filters;
    try {
      groupBy = JSON.parse(ctx.query.get('groupBy') || 'null');
      filters = JSON.parse(ctx.query.get('filters') || 'null');
    } catch {
      state.fail(400, 'groupBy and filters must be JSON text');
    }
    if (!groupBy || typeof groupBy.fieldId !== 'string' || !Array.isArray(filters)) {
      state.fail(400, 'groupBy and filters missing');
    }
    const operator = ctx.query.get('filterLogicalOperator');
    if (operator !== null && !['AND', 'OR'].includes(operator)) state.fail(400, 'unknown filterLogicalOperator');
    // Posts of the group that pass the view's filters (all of them, or any one with OR), counted
    // per value of the group-by field; "NULL" for posts without a value.
    const passes = (p) => (filters.length === 0 ? true : operator === 'OR'
      ? filters.some((f) => state.matchesFilter(p, f)) : filters.every((f) => state.matchesFilter(p, f)));
    const counts = new Map();
    for (const p of state.db.posts.values()) {
      if (p.groupId !== group.groupId || p.directMessage || !passes(p)) continue;
      const value = p.fields?.[groupBy.fieldId];
      const keys = value === undefined || value === null || (Array.isArray(value) && !value.length) ? ['NULL']
        : Array.isArray(value) ? value : [String(value)];
      for (const key of keys) counts.set(key, (counts.get(key) || 0) + 1);
    }
    if (!counts.size) counts.set('NULL', 0);
    return { status: 200, json: { stats: [...counts].map(([key, n]) => ({ groupId: key, counts: n })) } };
  });
}

module.exports = { install };
