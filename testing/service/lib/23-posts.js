'use strict';
// Posts of groups and their comments, reactions, pins, stars and views; workspace post lists,
// threads and direct messages.

function install(service) {
  const state = service.state;
  const W = '/f2b/v1/workspaces/:workspaceId';
  const DM = '/nuvlo/workspaces/:workspaceId/members/:memberId';

  function postIn(ctx, user) {
    const { member } = state.access(ctx.params.workspaceId, user);
    const post = state.db.posts.get(ctx.params.nuvloId);
    if (!post || post.workspaceId !== ctx.params.workspaceId) state.fail(404, `no post ${ctx.params.nuvloId}`);
    return { post, member };
  }

  function validBlocks(blocks) {
    if (!Array.isArray(blocks)) return false;
    return blocks.every((b) => b && typeof b === 'object' && typeof b.type === 'string' && typeof b.id === 'string');
  }

  function strings(list) {
    return Array.isArray(list) && list.every((item) => typeof item === 'string');
  }

  // A page in the time-cursor form: newest first (order -1, the default) or oldest first.
  function page(items, query, time = (item) => item.createAt) {
    const order = Number(query.get('order') ?? -1);
    if (order !== 1 && order !== -1) state.fail(400, 'order is 1 or -1');
    const limit = Number(query.get('limit') ?? 20);
    if (!Number.isInteger(limit) || limit < 0) state.fail(400, 'bad limit');
    const until = query.get('until');
    let list = [...items].sort((a, b) => (time(b) - time(a)) * -order);
    if (until !== null) {
      const cursor = Number(until);
      if (!Number.isFinite(cursor)) state.fail(400, 'bad until');
      list = list.filter((item) => (order === -1 ? time(item) < cursor : time(item) > cursor));
    }
    const slice = list.slice(0, limit);
    const answer = { items: slice };
    if (list.length > limit && slice.length) answer.nextTs = time(slice[slice.length - 1]);
    return answer;
  }

  // Tells the workspace websocket's listeners about a change (when that feature is installed).
  const notifyChange = (change) => service.notifyChange?.(change);

  const wirePosts = (answer, member) => ({ ...answer, items: answer.items.map((p) => state.json.post(p, member.memberId)) });

  service.apiRoute('POST', `${W}/groups/:groupId/nuvlos`, (ctx, user) => {
    const body = state.body(ctx, { authorMemberId: 'string', blocks: 'array', mentionedMemberIds: 'array',
      referNuvloIds: 'array', medias: 'array', files: 'array' });
    const { group } = state.groupIn(ctx, user);
    const member = state.ownMember(ctx.params.workspaceId, body.authorMemberId, user);
    if (!validBlocks(body.blocks)) state.fail(400, 'blocks must be block objects');
    const post = state.createPost({ workspaceId: group.workspaceId, groupId: group.groupId,
      authorId: member.memberId, blocks: body.blocks, mentionedMemberIds: body.mentionedMemberIds,
      referNuvloIds: body.referNuvloIds, medias: body.medias, files: body.files });
    notifyChange({ workspaceId: post.workspaceId, event: 'NuvloCreated', post });
    return { status: 200, json: state.json.post(post, member.memberId) };
  });

  service.apiRoute('GET', `${W}/groups/:groupId/nuvlos`, (ctx, user) => {
    const { group } = state.groupIn(ctx, user);
    const member = state.ownMember(ctx.params.workspaceId, ctx.query.get('memberId'), user);
    const limit = Number(ctx.query.get('limit'));
    if (!Number.isInteger(limit) || limit < 0) state.fail(400, 'bad limit');
    let sorts;
    let groupByFilters;
    try {
      sorts = JSON.parse(ctx.query.get('sorts') ?? 'null');
      groupByFilters = JSON.parse(ctx.query.get('groupByFilters') ?? 'null');
    } catch {
      state.fail(400, 'sorts and groupByFilters must be JSON text');
    }
    if (!Array.isArray(sorts)) state.fail(400, 'sorts missing');
    const sort = sorts[0] || { isDescent: true };
    const descending = sort.isDescent !== false;
    let list = [...state.db.posts.values()].filter((p) => p.groupId === group.groupId && !p.directMessage)
      .sort((a, b) => (descending ? b.createAt - a.createAt : a.createAt - b.createAt));
    if (typeof sort.next === 'number') {
      list = list.filter((p) => (descending ? p.createAt < sort.next : p.createAt > sort.next));
    }
    if (groupByFilters !== null) {
      if (typeof groupByFilters !== 'object' || typeof groupByFilters.fieldId !== 'string') {
        state.fail(400, 'groupByFilters must be a filter');
      }
      list = list.filter((p) => state.matchesFilter(p, groupByFilters));
    }
    const slice = list.slice(0, limit);
    const answer = { items: slice.map((p) => state.json.post(p, member.memberId)) };
    if (list.length > limit && slice.length) {
      answer.nextQuery = {
        memberId: member.memberId, limit,
        sorts: [{ type: 'create_on', fieldId: null, isDescent: descending,
          next: Math.trunc(slice[slice.length - 1].createAt) }],
        filterLogicalOperator: 'AND',
      };
      if (groupByFilters !== null) answer.nextQuery.groupByFilters = groupByFilters;
    }
    return { status: 200, json: answer };
  });

  service.apiRoute('GET', `${W}/nuvlos`, (ctx, user) => {
    const q = ctx.query;
    const member = state.ownMember(ctx.params.workspaceId, q.get('memberId'), user);
    let posts = [...state.db.posts.values()].filter((p) => p.workspaceId === member.workspaceId && !p.directMessage);
    if (q.get('receiverIds') !== null) posts = posts.filter((p) => p.groupId === q.get('receiverIds'));
    if (q.get('nuvloId') !== null) posts = posts.filter((p) => p.nuvloId === q.get('nuvloId'));
    if (q.get('authorId') !== null) posts = posts.filter((p) => p.authorMemberId === q.get('authorId'));
    if (q.get('text') !== null) posts = posts.filter((p) => p.title.includes(q.get('text')));
    if (q.get('starredByMemberId') !== null) {
      posts = posts.filter((p) => state.db.stars.has(`${p.nuvloId}/${q.get('starredByMemberId')}`));
    }
    return { status: 200, json: wirePosts(page(posts, q), member) };
  });

  service.apiRoute('POST', `${W}/nuvlos/:nuvloId:copy`, (ctx, user) => {
    const body = state.body(ctx, { oldReceiverId: 'string', newReceiverId: 'string', memberId: 'string' });
    const { post } = postIn(ctx, user);
    const member = state.ownMember(ctx.params.workspaceId, body.memberId, user);
    if (post.groupId !== body.oldReceiverId) state.fail(400, 'the post is not in that group');
    const target = state.db.groups.get(body.newReceiverId);
    if (!target || target.workspaceId !== post.workspaceId) state.fail(404, 'no such group');
    const copy = state.createPost({ workspaceId: post.workspaceId, groupId: target.groupId, authorId: member.memberId,
      blocks: post.blocks, mentionedMemberIds: post.mentionedMemberIds });
    return { status: 200, json: { nuvloId: copy.nuvloId } };
  });

  service.apiRoute('POST', `${W}/nuvlos/:nuvloId:star`, (ctx, user) => {
    const body = state.body(ctx, { memberId: 'string' });
    const { post } = postIn(ctx, user);
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    state.db.stars.add(`${post.nuvloId}/${body.memberId}`);
    notifyChange({ workspaceId: post.workspaceId, event: 'NuvloStarred',
      eventData: { workspaceId: post.workspaceId, nuvloId: post.nuvloId, memberId: body.memberId } });
    return { status: 204 };
  });

  service.apiRoute('POST', `${W}/nuvlos/:nuvloId:unstar`, (ctx, user) => {
    const body = state.body(ctx, { memberId: 'string' });
    const { post } = postIn(ctx, user);
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    state.db.stars.delete(`${post.nuvloId}/${body.memberId}`);
    notifyChange({ workspaceId: post.workspaceId, event: 'NuvloUnstarred',
      eventData: { workspaceId: post.workspaceId, nuvloId: post.nuvloId, memberId: body.memberId } });
    return { status: 204 };
  });

  service.apiRoute('POST', `${W}/nuvlos/:nuvloId/lastViewedMembers`, (ctx, user) => {
    const body = state.body(ctx, { memberId: 'string' });
    const { post } = postIn(ctx, user);
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    if (!post.viewers.includes(body.memberId)) post.viewers.push(body.memberId);
    return { status: 204 };
  });

  service.apiRoute('POST', `${W}/nuvlos/:nuvloId/comments:ack`, (ctx, user) => {
    const body = state.body(ctx, { memberId: 'string' });
    const { post } = postIn(ctx, user);
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    state.db.lastViews.set(`${post.nuvloId}/${body.memberId}`, { at: state.now() });
    return { status: 204 };
  });

  service.apiRoute('POST', `${W}/nuvlos/:nuvloId/comments`, (ctx, user) => {
    const body = state.body(ctx, { authorMemberId: 'string', mentionedMemberIds: 'array', blocks: 'array' });
    const { post } = postIn(ctx, user);
    state.ownMember(ctx.params.workspaceId, body.authorMemberId, user);
    if (!validBlocks(body.blocks) || !strings(body.mentionedMemberIds)) state.fail(400, 'bad comment');
    if (body.quoteCommentId !== undefined && !state.db.comments.has(body.quoteCommentId)) {
      state.fail(404, 'no quoted comment');
    }
    const time = state.now();
    const comment = {
      commentId: state.newId('c'), nuvloId: post.nuvloId, authorMemberId: body.authorMemberId, blocks: body.blocks,
      mentionedMemberIds: body.mentionedMemberIds, quoteCommentId: body.quoteCommentId ?? null, createAt: time,
      updateAt: time,
    };
    state.db.comments.set(comment.commentId, comment);
    notifyChange({ workspaceId: post.workspaceId, event: 'CommentCreated',
      eventData: { workspaceId: post.workspaceId, nuvloId: post.nuvloId, title: post.title ?? '',
        commentInfo: state.json.comment(comment), files: [], medias: [] } });
    return { status: 200, json: { comment: state.json.comment(comment) } };
  });

  service.apiRoute('GET', `${W}/nuvlos/:nuvloId/messages`, (ctx, user) => {
    const { post } = postIn(ctx, user);
    const comments = [...state.db.comments.values()].filter((c) => c.nuvloId === post.nuvloId);
    const answer = page(comments, ctx.query);
    return { status: 200, json: { ...answer, items: answer.items.map(state.json.comment) } };
  });

  service.apiRoute('POST', `${W}/nuvlos/:nuvloId/reactions`, (ctx, user) => {
    const body = state.body(ctx, { memberId: 'string', reactionCode: 'string' });
    const { post } = postIn(ctx, user);
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    const reaction = { reactionId: state.newId('r'), nuvloId: post.nuvloId, memberId: body.memberId,
      code: body.reactionCode, createAt: state.now() };
    state.db.reactions.set(reaction.reactionId, reaction);
    notifyChange({ workspaceId: post.workspaceId, event: 'ReactionCreated',
      eventData: { reactionInfo: state.json.reaction(reaction), title: post.title ?? '', nuvloId: post.nuvloId,
        triggerMemberId: body.memberId, workspaceId: post.workspaceId } });
    return { status: 200, json: state.json.reaction(reaction) };
  });

  service.apiRoute('DELETE', `${W}/nuvlos/:nuvloId/reactions/:reactionId`, (ctx, user) => {
    const body = state.body(ctx, { memberId: 'string' });
    const { post } = postIn(ctx, user);
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    const reaction = state.db.reactions.get(ctx.params.reactionId);
    if (!reaction || reaction.nuvloId !== post.nuvloId) state.fail(404, 'no such reaction');
    if (reaction.memberId !== body.memberId) state.fail(403, 'not your reaction');
    state.db.reactions.delete(reaction.reactionId);
    notifyChange({ workspaceId: post.workspaceId, event: 'ReactionDeleted',
      eventData: { workspaceId: post.workspaceId, nuvloId: post.nuvloId, reactionId: reaction.reactionId } });
    return { status: 204 };
  });

  // Pins of a group, highest rank first: a new pin goes to the top.
  const pinsOf = (groupId) => [...state.db.pins].filter((key) => key.startsWith(`${groupId}/`))
    .map((key) => key.slice(groupId.length + 1)).reverse();

  service.apiRoute('GET', `${W}/groups/:groupId/pins`, (ctx, user) => {
    const { group } = state.groupIn(ctx, user);
    const member = state.ownMember(ctx.params.workspaceId, ctx.query.get('memberId'), user);
    const posts = pinsOf(group.groupId).map((id) => state.db.posts.get(id)).filter(Boolean);
    return { status: 200, json: { items: posts.map((p) => state.json.post(p, member.memberId)) } };
  });

  service.apiRoute('POST', `${W}/groups/:groupId/pins/:nuvloId`, (ctx, user) => {
    const body = state.body(ctx, { memberId: 'string' });
    const { group } = state.groupIn(ctx, user);
    state.ownMember(ctx.params.workspaceId, body.memberId, user);
    const post = state.db.posts.get(ctx.params.nuvloId);
    if (!post || post.groupId !== group.groupId) state.fail(404, 'no such post in the group');
    const key = `${group.groupId}/${post.nuvloId}`;
    state.db.pins.delete(key);
    const next = pinsOf(group.groupId)[0];
    state.db.pins.add(key);
    notifyChange({ workspaceId: post.workspaceId, event: 'ChannelPinNuvloRankChanged',
      eventData: { workspaceId: post.workspaceId, channelId: group.groupId, nuvloId: post.nuvloId,
        afterNuvloId: next ?? '' } });
    return { status: 204 };
  });

  service.apiRoute('DELETE', `${W}/groups/:groupId/pins/:nuvloId`, (ctx, user) => {
    const { group } = state.groupIn(ctx, user);
    const key = `${group.groupId}/${ctx.params.nuvloId}`;
    state.db.pins.delete(key);
    notifyChange({ workspaceId: group.workspaceId, event: 'NuvloUnpinned',
      eventData: { workspaceId: group.workspaceId, channelId: group.groupId, nuvloId: ctx.params.nuvloId } });
    return { status: 204 };
  });

  // Threads: posts the member wrote or commented on.
  const threadsOf = (member) => [...state.db.posts.values()].filter((p) => p.workspaceId === member.workspaceId &&
    !p.directMessage && (p.authorMemberId === member.memberId ||
      [...state.db.comments.values()].some((c) => c.nuvloId === p.nuvloId && c.authorMemberId === member.memberId)));

  service.apiRoute('GET', `${W}/members/:memberId/workspaceThreads`, (ctx, user) => {
    const member = state.ownMember(ctx.params.workspaceId, ctx.params.memberId, user);
    return { status: 200, json: wirePosts(page(threadsOf(member), ctx.query), member) };
  });

  service.apiRoute('GET', `${W}/members/:memberId/threadsUnreadCount`, (ctx, user) => {
    const member = state.ownMember(ctx.params.workspaceId, ctx.params.memberId, user);
    const unread = threadsOf(member).filter((p) => {
      const seen = state.db.lastViews.get(`${p.nuvloId}/${member.memberId}`);
      return [...state.db.comments.values()].some((c) => c.nuvloId === p.nuvloId && (!seen || c.createAt > seen.at));
    }).length;
    return { status: 200, json: { unreadCount: unread } };
  });

  // Direct messages: one conversation post per pair of members, kept out of the group lists.
  const conversationsOf = (member) => [...state.db.posts.values()]
    .filter((p) => p.directMessage && p.directMessage.includes(member.memberId));

  service.apiRoute('POST', `${DM}/dmNuvlos`, (ctx, user) => {
    const body = state.body(ctx, { targetMemberId: 'string' });
    const member = state.ownMember(ctx.params.workspaceId, ctx.params.memberId, user);
    const target = state.db.members.get(body.targetMemberId);
    if (!target || target.workspaceId !== member.workspaceId) state.fail(404, 'no such member');
    let post = conversationsOf(member).find((p) => p.directMessage.includes(target.memberId));
    if (!post) {
      const general = [...state.db.groups.values()].find((g) => g.workspaceId === member.workspaceId && g.isGeneral);
      post = state.createPost({ workspaceId: member.workspaceId, groupId: general.groupId, authorId: member.memberId,
        blocks: [] });
      post.title = `${member.name}, ${target.name}`;
      post.directMessage = [member.memberId, target.memberId];
    }
    return { status: 200, json: state.json.post(post, member.memberId) };
  });

  service.apiRoute('GET', `${DM}/dmNuvlos`, (ctx, user) => {
    const member = state.ownMember(ctx.params.workspaceId, ctx.params.memberId, user);
    return { status: 200, json: wirePosts(page(conversationsOf(member), ctx.query), member) };
  });

  service.apiRoute('GET', `${DM}/dmUnreadCount`, (ctx, user) => {
    const member = state.ownMember(ctx.params.workspaceId, ctx.params.memberId, user);
    const unread = conversationsOf(member).filter((p) => {
      const seen = state.db.lastViews.get(`${p.nuvloId}/${member.memberId}`);
      return [...state.db.comments.values()].some((c) => c.nuvloId === p.nuvloId &&
        c.authorMemberId !== member.memberId && (!seen || c.createAt > seen.at));
    }).length;
    return { status: 200, json: { unreadCount: unread } };
  });
}

module.exports = { install };
