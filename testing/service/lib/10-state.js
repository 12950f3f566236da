'use strict';
// The workspace service's data: users and their tokens, workspaces with members, groups, posts,
// comments, reactions, pins, stars, invitations and direct messages. Seeded at start and again
// on POST /__control/reset. Other feature modules use it through service.state:
//
//   service.state.createPost({ workspaceId, groupId, authorId, blocks })  -> the post record,
//       its ID in both `id` and `nuvloId` (authorId: a member ID of the workspace, or a user ID,
//       which is mapped to the user's member of that workspace); state.json.post(post, memberId)
//       gives its wire form
//   service.state.findUserByToken(token)  -> the user record, or null
//   service.state.issueToken(userId)      -> a new bearer token (a JWT-shaped text)
//   service.state.revokeToken(token)
//   service.state.db                      -> the current data (maps by ID)
//   service.state.json.{user,member,workspace,group,post,comment,reaction,invitation}(record, ...)
//
// and service.apiRoute(method, pattern, (ctx, user) => result, { public }) for API routes that
// need the bearer token (401 without a valid one). Control: POST /__control/token {email} gives
// a token for a seeded user; POST /__control/codes lists sent sign-up codes.

const crypto = require('crypto');

const SEED_TIME = 1700000000;
// The client's password sign-in presents this Basic credential (the service issues it to the
// client; the client's build configuration carries the same value).
const CLIENT_CREDENTIAL = process.env.NUVLO_PASSWORD_LOGIN_CLIENT_CREDENTIAL ||
  'bnV2bG8tbG9jYWwtY2xpZW50Om51dmxvLWxvY2FsLXNlY3JldC0wMTIzNDU2Nzg5';

function now() {
  return Date.now() / 1000;
}

function newId(prefix) {
  return `${prefix}-${crypto.randomUUID()}`;
}

function base64url(data) {
  return Buffer.from(data).toString('base64').replace(/=+$/, '').replace(/\+/g, '-').replace(/\//g, '_');
}

function textBlock(text) {
  return {
    id: crypto.randomUUID().toUpperCase(), type: 'rich_texts', indent: 0,
    elements: [{ id: crypto.randomUUID().toUpperCase(), type: 'text', text }],
  };
}

function seed() {
  const db = {
    users: new Map(), tokens: new Map(), workspaces: new Map(), members: new Map(), groups: new Map(),
    posts: new Map(), comments: new Map(), reactions: new Map(), invitations: new Map(),
    pins: new Set(), stars: new Set(), lastViews: new Map(), codes: new Map(), nextWorkspaceNumber: 1001,
  };
  const addUser = (id, nickname, email, password) => {
    db.users.set(id, { id, nickname, email, password, avatarUrl: `https://assets.nuvlo.test/avatars/${id}.png` });
  };
  addUser('u-alice', 'Alice', 'alice@nuvlo.test', 'alice-local-password');
  addUser('u-bob', 'Bob', 'bob@nuvlo.test', 'bob-local-password');

  const addWorkspace = (workspaceId, name, ownerUserId, type) => {
    db.workspaces.set(workspaceId, {
      workspaceId, name, ownerUserId, type, logo: '', domain: '', allowedEmailDomains: [],
      number: db.nextWorkspaceNumber++, createAt: SEED_TIME, updateAt: SEED_TIME,
    });
  };
  const addMember = (memberId, workspaceId, userId, role) => {
    const user = db.users.get(userId);
    db.members.set(memberId, {
      memberId, workspaceId, userId, role, status: 'Normal', name: user.nickname, avatarUrl: user.avatarUrl,
      email: user.email, createAt: SEED_TIME, updateAt: SEED_TIME,
    });
  };
  const addGroup = (groupId, workspaceId, name, ownerId, fields) => {
    db.groups.set(groupId, {
      groupId, workspaceId, name, ownerId, isWorkspacePublic: true, icon: '', isGeneral: false, belongTo: 'team',
      channelType: 'post', memberIds: [], memory: false, lastAckNuvloCreateAt: SEED_TIME, ...fields,
    });
  };

  addWorkspace('w-team', 'Nuvlo Team', 'u-alice', 'team');
  addMember('m-alice', 'w-team', 'u-alice', 'Admin');
  addMember('m-bob', 'w-team', 'u-bob', 'Poster');
  addWorkspace('w-bob', 'Bob', 'u-bob', 'personal');
  addMember('m-bob-own', 'w-bob', 'u-bob', 'Admin');

  addGroup('g-general', 'w-team', 'General', 'm-alice', { isGeneral: true });
  addGroup('g-design', 'w-team', 'Design', 'm-alice', { channelType: 'database' });
  addGroup('g-alice-notes', 'w-team', 'Notes', 'm-alice', { belongTo: 'personal', isWorkspacePublic: false,
    memberIds: ['m-alice'] });
  addGroup('g-team-memory', 'w-team', 'Team captures', 'm-alice', { memory: true });
  addGroup('g-alice-memory', 'w-team', 'My captures', 'm-alice', { memory: true, belongTo: 'personal',
    isWorkspacePublic: false, memberIds: ['m-alice'] });
  addGroup('g-bob-memory', 'w-team', 'My captures', 'm-bob', { memory: true, belongTo: 'personal',
    isWorkspacePublic: false, memberIds: ['m-bob'] });
  addGroup('g-bob-general', 'w-bob', 'General', 'm-bob-own', { isGeneral: true });
  addGroup('g-bob-team-memory', 'w-bob', 'Team captures', 'm-bob-own', { memory: true });
  addGroup('g-bob-own-memory', 'w-bob', 'My captures', 'm-bob-own', { memory: true, belongTo: 'personal',
    isWorkspacePublic: false, memberIds: ['m-bob-own'] });

  const addPost = (nuvloId, groupId, authorMemberId, text, createAt) => {
    db.posts.set(nuvloId, {
      id: nuvloId, nuvloId, workspaceId: db.groups.get(groupId).workspaceId, groupId, authorMemberId, blocks: [textBlock(text)],
      title: text, mentionedMemberIds: [], referNuvloIds: [], medias: [], files: [], createAt, updateAt: createAt,
      ranks: String(createAt), viewers: [],
    });
  };
  addPost('n-welcome', 'g-general', 'm-alice', 'Welcome to the team workspace', SEED_TIME + 10);
  addPost('n-plan', 'g-general', 'm-bob', 'Plan for the week', SEED_TIME + 20);
  addPost('n-mockup', 'g-design', 'm-alice', 'Capture mock-up', SEED_TIME + 30);
  db.comments.set('c-first', {
    commentId: 'c-first', nuvloId: 'n-welcome', authorMemberId: 'm-bob', blocks: [textBlock('Thanks!')],
    mentionedMemberIds: [], quoteCommentId: null, createAt: SEED_TIME + 40, updateAt: SEED_TIME + 40,
  });
  db.invitations.set('i-team', {
    workspaceInvitationId: 'i-team', workspaceId: 'w-team', role: 'Poster', expireAt: SEED_TIME + 30 * 86400,
    allowedEmailDomains: ['nuvlo.test'], allowedEmails: [], needConfirm: false, enable: true,
  });
  return db;
}

function install(service) {
  let secret = crypto.randomBytes(32);
  const state = service.state;
  service.onReset(() => { state.db = seed(); });

  state.clientCredential = CLIENT_CREDENTIAL;
  state.now = now;
  state.newId = newId;
  state.textBlock = textBlock;

  state.issueToken = (userId) => {
    const iat = Math.floor(now());
    const header = base64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
    const claims = base64url(JSON.stringify({ sub: userId, iat, exp: iat + 7 * 86400, scope: 'user' }));
    const signature = base64url(crypto.createHmac('sha256', secret).update(`${header}.${claims}`).digest());
    const token = `${header}.${claims}.${signature}`;
    state.db.tokens.set(token, userId);
    return token;
  };
  state.revokeToken = (token) => state.db.tokens.delete(token);
  // What a service started with new secrets knows of the sessions it issued before: nothing.
  // Tokens are signed with a new key from now on and none issued earlier is accepted.
  state.renewSecrets = () => {
    secret = crypto.randomBytes(32);
    const forgotten = state.db.tokens.size;
    state.db.tokens.clear();
    return forgotten;
  };
  state.findUserByToken = (token) => {
    const userId = state.db.tokens.get(token);
    return userId ? state.db.users.get(userId) || null : null;
  };
  state.userByEmail = (email) => {
    for (const user of state.db.users.values()) if (user.email === String(email).toLowerCase()) return user;
    return null;
  };
  state.memberOfUser = (workspaceId, userId) => {
    for (const member of state.db.members.values()) {
      if (member.workspaceId === workspaceId && member.userId === userId && member.status === 'Normal') return member;
    }
    return null;
  };
  state.membersOf = (workspaceId) => [...state.db.members.values()].filter((m) => m.workspaceId === workspaceId);

  state.createPost = ({ workspaceId, groupId, authorId, blocks = [], mentionedMemberIds = [], referNuvloIds = [],
    medias = [], files = [] }) => {
    const group = state.db.groups.get(groupId);
    if (!group || group.workspaceId !== workspaceId) throw new Error(`no group ${groupId} in workspace ${workspaceId}`);
    let author = state.db.members.get(authorId);
    if (!author || author.workspaceId !== workspaceId) author = state.memberOfUser(workspaceId, authorId);
    if (!author) throw new Error(`${authorId} is no member of workspace ${workspaceId}`);
    const createAt = now();
    const firstText = blocks.flatMap((b) => b.elements || []).map((e) => e.text || '').join('').trim();
    const nuvloId = newId('n');
    const post = {
      id: nuvloId, nuvloId, workspaceId, groupId, authorMemberId: author.memberId, blocks, title: firstText.slice(0, 80),
      mentionedMemberIds, referNuvloIds, medias, files, createAt, updateAt: createAt, ranks: String(createAt),
      viewers: [],
    };
    state.db.posts.set(post.nuvloId, post);
    return post;
  };

  // Wire forms of the records, as the client's data model reads them.
  const json = {
    user: (user) => ({ id: user.id, email: user.email, avatarUrl: user.avatarUrl, nickname: user.nickname }),
    member: (member) => ({
      name: member.name, role: member.role, email: member.email, status: member.status, avatarUrl: member.avatarUrl,
      memberId: member.memberId, createAt: member.createAt, updateAt: member.updateAt,
    }),
    workspace: (workspace, userId) => ({
      workspaceId: workspace.workspaceId,
      ownerId: workspace.ownerUserId,
      name: workspace.name,
      memberNum: state.membersOf(workspace.workspaceId).filter((m) => m.status === 'Normal').length,
      logo: workspace.logo,
      domain: workspace.domain,
      userId,
      createAt: workspace.createAt,
      updateAt: workspace.updateAt,
      userMemberInfo: json.member(state.memberOfUser(workspace.workspaceId, userId)),
      hasUnread: false,
    }),
    group: (group, memberId) => {
      const unread = [...state.db.posts.values()]
        .filter((p) => p.groupId === group.groupId && p.createAt > group.lastAckNuvloCreateAt).length;
      return {
        groupId: group.groupId, ownerId: group.ownerId, name: group.name, isWorkspacePublic: group.isWorkspacePublic,
        viewInfo: group.views || [], fieldInfo: [], icon: group.icon,
        lastViewInfo: { unreadCount: memberId ? unread : 0, lastAckNuvloCreateAt: group.lastAckNuvloCreateAt },
        isGeneral: group.isGeneral, belongTo: group.belongTo, channelType: group.channelType,
      };
    },
    reaction: (reaction) => ({
      reactionId: reaction.reactionId, code: reaction.code, createAt: reaction.createAt, updateAt: reaction.createAt,
      reactionAuthor: json.member(state.db.members.get(reaction.memberId)),
    }),
    comment: (comment) => ({
      typ: 'normal', blocks: comment.blocks, commentId: comment.commentId, hasQuoted: Boolean(comment.quoteCommentId),
      commentAuthor: json.member(state.db.members.get(comment.authorMemberId)),
      mentionedMemberInfo: comment.mentionedMemberIds.map((id) => state.db.members.get(id)).filter(Boolean)
        .map(json.member),
      reactionInfo: [], createAt: comment.createAt, updateAt: comment.updateAt,
    }),
    post: (post, viewerMemberId) => {
      const comments = [...state.db.comments.values()].filter((c) => c.nuvloId === post.nuvloId);
      const lastView = state.db.lastViews.get(`${post.nuvloId}/${viewerMemberId}`);
      const seen = comments.filter((c) => lastView && c.createAt <= lastView.at).length;
      return {
        nuvloId: post.nuvloId,
        allowGuestMemberComment: true, allowGuestMemberReact: true,
        allowWorkspaceMemberComment: true, allowWorkspaceMemberReact: true,
        authorMemberInfo: json.member(state.db.members.get(post.authorMemberId)),
        blocks: post.blocks,
        commentCounts: comments.length,
        createAt: post.createAt,
        hasStarred: state.db.stars.has(`${post.nuvloId}/${viewerMemberId}`),
        isPinned: state.db.pins.has(`${post.groupId}/${post.nuvloId}`),
        isPublic: true,
        lastViewInfo: lastView ? { unreadCount: comments.length - seen, lastViewedAt: lastView.at }
          : { unreadCount: comments.length },
        mentionedMemberInfo: post.mentionedMemberIds.map((memberId) => ({ memberId })),
        reactionInfo: [...state.db.reactions.values()].filter((r) => r.nuvloId === post.nuvloId).map(json.reaction),
        groupInfo: { groupId: post.groupId, ranks: post.ranks },
        title: post.title,
        updateAt: post.updateAt,
        viewedMemberInfo: {
          counts: post.viewers.length,
          members: post.viewers.map((id) => state.db.members.get(id)).filter(Boolean).map(json.member),
        },
        editingMemberInfo: [],
      };
    },
    invitation: (invitation) => ({
      workspaceInvitationId: invitation.workspaceInvitationId, role: invitation.role, expireAt: invitation.expireAt,
      allowedEmailDomains: invitation.allowedEmailDomains, needConfirm: invitation.needConfirm,
      allowedEmails: invitation.allowedEmails, enable: invitation.enable,
    }),
  };
  state.json = json;

  // Request checks for the API modules: state.fail(status, message) ends a handler with that
  // answer; state.access(workspaceId, user) gives the user's member of the workspace (404 for an
  // unknown workspace, 403 for a stranger); state.body(ctx, {key: type}) reads a JSON body whose
  // listed keys must have the given JSON type ('string', 'number', 'boolean', 'array', 'object').
  class HttpError extends Error {
    constructor(status, message) {
      super(message);
      this.status = status;
    }
  }
  state.fail = (status, message) => { throw new HttpError(status, message); };
  state.access = (workspaceId, user) => {
    const workspace = state.db.workspaces.get(workspaceId);
    if (!workspace) state.fail(404, `no workspace ${workspaceId}`);
    const member = state.memberOfUser(workspaceId, user.id);
    if (!member) state.fail(403, `not a member of workspace ${workspaceId}`);
    return { workspace, member };
  };
  state.ownMember = (workspaceId, memberId, user) => {
    const { member } = state.access(workspaceId, user);
    if (memberId !== undefined && memberId !== member.memberId) state.fail(403, `member ${memberId} is not you`);
    return member;
  };
  const typeOf = (value) => (Array.isArray(value) ? 'array' : value === null ? 'null' : typeof value);
  state.body = (ctx, required = {}) => {
    // The client marks every JSON body as such; only its DELETE requests carry one unmarked.
    const type = String(ctx.headers['content-type'] || '');
    if (!/^application\/json\s*(;|$)/i.test(type) && !(type === '' && ctx.method === 'DELETE')) {
      state.fail(415, `a JSON body needs "Content-Type: application/json", not "${type}"`);
    }
    let body;
    try {
      body = ctx.json();
    } catch {
      state.fail(400, 'body is not JSON');
    }
    if (typeOf(body) !== 'object') state.fail(400, 'body is not a JSON object');
    for (const [key, type] of Object.entries(required)) {
      if (typeOf(body[key]) !== type) state.fail(400, `"${key}" must be ${type === 'array' ? 'an' : 'a'} ${type}`);
    }
    return body;
  };

  // What every request of the client carries, public ones too: the API version and a trace ID
  // in the headers, the request time in milliseconds and the API version in the query.
  const checkCommonParts = (ctx) => {
    if (ctx.headers['nuvlo-api-version'] !== '2') state.fail(400, 'header "nuvlo-api-version: 2" missing');
    if (!/^[0-9A-Fa-f]{32}$/.test(ctx.headers['nuvlo-trace-id'] || '')) {
      state.fail(400, 'header "nuvlo-trace-id" must be 32 hexadecimal digits');
    }
    if (!/^\d+$/.test(ctx.query.get('version') || '')) state.fail(400, 'query item "version" must be milliseconds');
    if (ctx.query.get('apiVersion') !== '2') state.fail(400, 'query item "apiVersion=2" missing');
  };

  // API routes answer 401 without a valid bearer token.
  service.apiRoute = (method, pattern, handler, { public: open = false } = {}) => {
    service.route(method, pattern, async (ctx) => {
      try {
        checkCommonParts(ctx);
        if (open) return await handler(ctx, null);
        const match = /^Bearer (.+)$/.exec(ctx.headers.authorization || '');
        const user = match ? state.findUserByToken(match[1]) : null;
        if (!user) return { status: 401, json: { message: 'Unauthorized' } };
        return await handler(ctx, user);
      } catch (error) {
        if (error instanceof HttpError) return { status: error.status, json: { message: error.message } };
        throw error;
      }
    });
  };

  service.onControl('token', ({ email }) => {
    const user = state.userByEmail(email || '');
    if (!user) return { error: `no user ${email}` };
    return { token: state.issueToken(user.id), userId: user.id };
  });
  service.onControl('codes', () => Object.fromEntries(state.db.codes));
}

module.exports = { install };
