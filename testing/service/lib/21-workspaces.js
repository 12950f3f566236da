'use strict';
// Workspaces, their members and invitation links.

function install(service) {
  const state = service.state;
  const W = '/f2b/v1/workspaces/:workspaceId';

  service.apiRoute('GET', '/f2b/v1/workspaces', (ctx, user) => {
    const userId = ctx.query.get('userId');
    if (userId !== user.id) state.fail(403, 'another user');
    const items = [...state.db.workspaces.values()]
      .filter((w) => state.memberOfUser(w.workspaceId, user.id))
      .map((w) => state.json.workspace(w, user.id));
    return { status: 200, json: { items } };
  });

  service.apiRoute('POST', '/f2b/v1/workspaces', (ctx, user) => {
    const body = state.body(ctx, { name: 'string', userId: 'string', userName: 'string', workspaceType: 'string',
      logo: 'string' });
    if (body.userId !== user.id) state.fail(403, 'another user');
    if (!['team', 'personal'].includes(body.workspaceType)) state.fail(400, 'unknown workspace type');
    const time = state.now();
    const workspaceId = state.newId('w');
    state.db.workspaces.set(workspaceId, {
      workspaceId, name: body.name, ownerUserId: user.id, type: body.workspaceType, logo: body.logo, domain: '',
      allowedEmailDomains: [], number: state.db.nextWorkspaceNumber++, createAt: time, updateAt: time,
    });
    const memberId = state.newId('m');
    state.db.members.set(memberId, {
      memberId, workspaceId, userId: user.id, role: 'Admin', status: 'Normal', name: body.userName,
      avatarUrl: user.avatarUrl, email: user.email, createAt: time, updateAt: time,
    });
    const group = (name, fields) => {
      const groupId = state.newId('g');
      state.db.groups.set(groupId, {
        groupId, workspaceId, name, ownerId: memberId, isWorkspacePublic: true, icon: '', isGeneral: false,
        belongTo: 'team', channelType: 'post', memberIds: [], memory: false, lastAckNuvloCreateAt: time, ...fields,
      });
    };
    group('General', { isGeneral: true });
    group('Team captures', { memory: true });
    group('My captures', { memory: true, belongTo: 'personal', isWorkspacePublic: false, memberIds: [memberId] });
    return { status: 200, json: { workspace: state.json.workspace(state.db.workspaces.get(workspaceId), user.id) } };
  });

  service.apiRoute('POST', `${W}:leave`, (ctx, user) => {
    const body = state.body(ctx, { memberId: 'string' });
    const member = state.ownMember(ctx.params.workspaceId, body.memberId, user);
    member.status = 'Removed';
    return { status: 200, json: 'ok' };
  });

  service.apiRoute('POST', W, (ctx, user) => {
    const body = state.body(ctx, { name: 'string', logo: 'string', memberId: 'string', allowedEmailDomains: 'array' });
    const member = state.ownMember(ctx.params.workspaceId, body.memberId, user);
    if (member.role !== 'Admin') state.fail(403, 'only admins change a workspace');
    const workspace = state.db.workspaces.get(ctx.params.workspaceId);
    Object.assign(workspace, { name: body.name, logo: body.logo, allowedEmailDomains: body.allowedEmailDomains,
      updateAt: state.now() });
    return {
      status: 200,
      json: { workspaceId: workspace.number, domain: workspace.domain, name: workspace.name, logo: workspace.logo,
        allowedEmailDomains: workspace.allowedEmailDomains },
    };
  });

  service.apiRoute('GET', `${W}/members`, (ctx, user) => {
    state.access(ctx.params.workspaceId, user);
    const limit = Number(ctx.query.get('limit') ?? 20);
    const members = state.membersOf(ctx.params.workspaceId).filter((m) => m.status === 'Normal');
    return { status: 200, json: { items: members.slice(0, Math.max(0, limit)).map(state.json.member) } };
  });

  service.apiRoute('GET', `${W}/groups/:groupId/members`, (ctx, user) => {
    state.access(ctx.params.workspaceId, user);
    const group = state.db.groups.get(ctx.params.groupId);
    if (!group || group.workspaceId !== ctx.params.workspaceId) state.fail(404, 'no such group');
    const limit = Number(ctx.query.get('limit') ?? 20);
    const members = state.membersOf(group.workspaceId)
      .filter((m) => m.status === 'Normal' && (group.isWorkspacePublic || group.memberIds.includes(m.memberId)));
    return { status: 200, json: { items: members.slice(0, Math.max(0, limit)).map(state.json.member) } };
  });

  const invitations = '/f2b/v1/workspace/:workspaceId/workspaceInvitations';

  service.apiRoute('POST', `${invitations}/:invitationId:send`, (ctx, user) => {
    const body = state.body(ctx, { url: 'string', memberId: 'string', sendTo: 'array' });
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    const invitation = state.db.invitations.get(ctx.params.invitationId);
    if (!invitation || invitation.workspaceId !== ctx.params.workspaceId) state.fail(404, 'no such invitation');
    return { status: 200, json: 'ok' };
  });

  service.apiRoute('GET', invitations, (ctx, user) => {
    state.access(ctx.params.workspaceId, user);
    const items = [...state.db.invitations.values()].filter((i) => i.workspaceId === ctx.params.workspaceId);
    return { status: 200, json: items.map(state.json.invitation) };
  });

  service.apiRoute('POST', invitations, (ctx, user) => {
    const body = state.body(ctx, { workspaceId: 'string', memberId: 'string', role: 'string',
      allowedEmailDomains: 'array', allowedEmails: 'array', needConfirm: 'boolean' });
    if (body.workspaceId !== ctx.params.workspaceId) state.fail(400, 'workspace IDs differ');
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    if (!['Poster', 'Anonymous', 'Guest', 'Admin', 'Assistant'].includes(body.role)) state.fail(400, 'unknown role');
    const invitation = {
      workspaceInvitationId: state.newId('i'), workspaceId: body.workspaceId, role: body.role,
      expireAt: Math.floor(state.now()) + 7 * 86400, allowedEmailDomains: body.allowedEmailDomains,
      allowedEmails: body.allowedEmails, needConfirm: body.needConfirm, enable: true,
    };
    state.db.invitations.set(invitation.workspaceInvitationId, invitation);
    return { status: 200, json: { workspaceInvitation: state.json.invitation(invitation) } };
  });

  service.apiRoute('GET', '/f2b/v1/connection/supportedConnections', () => ({
    status: 200,
    json: {
      items: [{
        supportedConnectionId: 'sc-webhook', name: 'Webhook', type: 'webhook', icon: '',
        helpDocUrl: 'https://help.nuvlo.test/webhook', description: { en: 'Send posts to a URL', zh: '' },
        createAt: 1700000000, updateAt: 1700000000,
      }],
    },
  }));
}

module.exports = { install };
