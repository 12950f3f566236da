'use strict';
// The workspace websocket on the ws role's port: plain JSON envelopes over one websocket per
// connection, authenticated by ?authToken=Bearer%20<token> in the link (a token the API slice
// issued; anything else is refused with 401 before the upgrade).
//
// Every frame is an envelope {id, authorization?, action, path, data?, meta?}. The service
// checks what the client sends as strictly as the real service would read it, and records each
// frame together with any problem it found (a frame with a problem gets no answer):
//   connect          authorization = the link's token, no data    -> connect_success [settings]
//   connect_hello    no authorization, data {userId} of the user  -> connect_hello_ack [{connectionId}]
//   join_room        authorization, data {roomId "workspace:<id>", memberId (the user's member of
//                    that workspace), status {mode online}}       -> join_room_ack [room status]
//   room_status      authorization, data {roomId, memberId, status}  (recorded)
//   leave_room       no authorization, data {roomId, memberId, status {mode offline}}
//   subscribe        authorization, data {workspaceIds (the user's), userId}
// Change notifications ("change_notify") go to the connections that subscribed to the
// workspace or joined its room: those the controls send, and those of changes made through the
// HTTP API (service.notifyChange, called by the post routes: a post created, starred or
// unstarred, a comment created).
//
// Controls (POST /__control/ws/<name>):
//   settings {hello_interval, dead_interval, room_status_hello_interval, ...}  for new connections
//   mute {hello: true|false}       stop (or resume) answering hellos
//   notify {workspaceId, event, eventData?, nuvloId?, code?}
//       sends one change; for NuvloCreated/NuvloUpdated without eventData the service builds it
//       from its post nuvloId -> {sent: number of connections}
//   push {text}                    sends a raw text frame to every open connection -> {sent}
//   drop {code?, reason?}          closes every connection (with that close code, else at once)
//   frames                         -> {frames: [{connectionId, userId, frame, problems}], refused}
//   connections                    -> {connections: [{connectionId, userId, open, subscribed, rooms}]}

const crypto = require('crypto');
const { WebSocketServer } = require('ws');

const DEFAULT_SETTINGS = {
  hello_interval: 30, dead_interval: 90, max_retry_connection: 5, retry_connection_interval: 3,
  room_status_hello_interval: 30, room_status_dead_interval: 90, join_room_max_retry_counts: 3,
  join_room_max_retry_interval: 3, list_room_interval: 60,
};
const ROOM_PREFIX = 'workspace:';
const CLIENT_VERSION_PREFIX = 'SwifyNuvlo ';
const UUID = /^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/;

function install(service) {
  const state = service.state;
  const wss = new WebSocketServer({ noServer: true });
  let settings = { ...DEFAULT_SETTINGS };
  let muteHello = false;
  let connections = [];
  let frames = [];
  let refused = 0;

  service.onReset(() => {
    for (const connection of connections) connection.socket.terminate();
    connections = [];
    frames = [];
    refused = 0;
    settings = { ...DEFAULT_SETTINGS };
    muteHello = false;
  });

  function envelope(path, data) {
    return JSON.stringify({ id: crypto.randomUUID().toUpperCase(), action: 'message', path, data,
      meta: { version: 'local-service 1' } });
  }

  // The problems of a frame, as the service reads it; empty when it is well-formed.
  function check(connection, message) {
    const problems = [];
    const is = (value, type) => (type === 'array' ? Array.isArray(value) : typeof value === type && value !== null);
    if (!is(message, 'object') || Array.isArray(message)) return ['not a JSON object'];
    if (!is(message.id, 'string') || !UUID.test(message.id)) problems.push('id is not an upper-case UUID');
    if (message.action !== 'message') problems.push('action is not "message"');
    if (!is(message.meta, 'object') || !is(message.meta.version, 'string') ||
        !message.meta.version.startsWith(CLIENT_VERSION_PREFIX)) {
      problems.push('meta.version is not the client version');
    }
    if (message.meta && 'seqNo' in message.meta) problems.push('meta has a seqNo');
    const tokenRules = { connect: true, connect_hello: false, join_room: true, room_status: true, leave_room: false,
      subscribe: true };
    if (!(message.path in tokenRules)) return [...problems, `unknown path ${message.path}`];
    if (tokenRules[message.path]) {
      if (message.authorization !== connection.token) problems.push('authorization is not the connection token');
    } else if ('authorization' in message) {
      problems.push('authorization must be absent');
    }
    const data = message.data;
    const room = (mode) => {
      if (!is(data, 'object') || !is(data.roomId, 'string') || !is(data.memberId, 'string') ||
          !is(data.status, 'object') || data.status.mode !== mode) {
        problems.push(`data is not a room with mode ${mode}`);
      }
    };
    switch (message.path) {
      case 'connect':
        if ('data' in message) problems.push('connect carries data');
        break;
      case 'connect_hello':
        if (!is(data, 'object') || data.userId !== connection.user.id) problems.push('data.userId is not the user');
        break;
      case 'join_room':
        room('online');
        if (!problems.length) {
          if (!data.roomId.startsWith(ROOM_PREFIX)) problems.push('roomId is not a workspace room');
          const member = state.db.members.get(data.memberId);
          if (!member || member.userId !== connection.user.id ||
              `${ROOM_PREFIX}${member.workspaceId}` !== data.roomId) {
            problems.push('memberId is not the user\'s member of that workspace');
          }
        }
        break;
      case 'room_status':
        room('online');
        break;
      case 'leave_room':
        room('offline');
        break;
      case 'subscribe':
        if (!is(data, 'object') || !is(data.workspaceIds, 'array') || data.userId !== connection.user.id) {
          problems.push('data is not {workspaceIds, userId} of the user');
        } else {
          for (const workspaceId of data.workspaceIds) {
            if (!state.memberOfUser(workspaceId, connection.user.id)) problems.push(`not a member of ${workspaceId}`);
          }
        }
        break;
      default:
        break;
    }
    return problems;
  }

  function answer(connection, message) {
    const send = (path, data) => connection.socket.send(envelope(path, data));
    switch (message.path) {
      case 'connect':
        send('connect_success', [{ connectionId: connection.id, ...settings }]);
        break;
      case 'connect_hello':
        if (!muteHello) send('connect_hello_ack', [{ connectionId: connection.id }]);
        break;
      case 'join_room':
        connection.rooms.add(message.data.roomId);
        send('join_room_ack', [{ memberId: message.data.memberId, status: { mode: 'online' },
          roomId: message.data.roomId, connectionId: connection.id }]);
        break;
      case 'leave_room':
        connection.rooms.delete(message.data.roomId);
        break;
      case 'subscribe':
        connection.subscribed = [...message.data.workspaceIds];
        break;
      default:
        break;
    }
  }

  service.onUpgrade('ws', (req, socket, head) => {
    const url = new URL(req.url, 'https://local');
    const credential = url.searchParams.get('authToken') || '';
    const token = credential.startsWith('Bearer ') ? credential.slice('Bearer '.length) : '';
    const user = token ? state.findUserByToken(token) : null;
    if (!user) {
      refused += 1;
      socket.end('HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
      return true;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      const connection = { id: crypto.randomUUID(), user, token, socket: ws, subscribed: [], rooms: new Set(),
        open: true };
      connections.push(connection);
      ws.on('message', (raw, isBinary) => {
        const text = isBinary ? null : raw.toString('utf8');
        let message;
        let problems = [];
        try {
          message = JSON.parse(text);
        } catch {
          problems = ['not JSON text'];
        }
        if (!problems.length) problems = check(connection, message);
        frames.push({ connectionId: connection.id, userId: user.id, frame: message ?? text, problems });
        if (!problems.length) answer(connection, message);
      });
      ws.on('close', () => { connection.open = false; });
    });
    return true;
  });

  function listeners(workspaceId) {
    return connections.filter((c) => c.open &&
      (c.subscribed.includes(workspaceId) || c.rooms.has(`${ROOM_PREFIX}${workspaceId}`)));
  }

  service.onControl('ws/settings', (input) => {
    settings = { ...settings, ...input };
    return settings;
  });
  service.onControl('ws/mute', ({ hello }) => {
    muteHello = Boolean(hello);
    return { hello: muteHello };
  });
  // The event data of a post as the post events carry it.
  function postEventData(post) {
    return { workspaceId: post.workspaceId, channelId: post.groupId, nuvloId: post.nuvloId,
      nuvloInfo: state.json.post(post, post.authorMemberId) };
  }

  // Sends one change to the connections listening to the workspace; returns how many got it.
  function notify(workspaceId, event, eventData, code) {
    const change = { codes: { [code || crypto.randomUUID()]: { version: 1, latestChangeEvent: { event, eventData },
      trigger: {} } } };
    const targets = listeners(workspaceId);
    const text = JSON.stringify({ id: crypto.randomUUID().toUpperCase(), action: 'notification', path: 'change_notify',
      data: [change], meta: { seqNo: 1, version: 'local-service 1' } });
    for (const connection of targets) connection.socket.send(text);
    return targets.length;
  }

  // The hook through which changes made over the HTTP API reach the websocket: a route calls it
  // after it changed the state, with
  //   workspaceId  the workspace whose subscribers and room members hear of the change
  //   event        the wire event name ("NuvloCreated", "CommentCreated", "NuvloStarred", ...)
  //   eventData    the event's data as the client decodes it; for post events it may be left out
  //                and `post` (a post of the state) given instead, whose event data is built here
  // and gets back the number of connections it reached. Routes call it as
  // `service.notifyChange?.(...)`, so they also run where the websocket is not installed.
  service.notifyChange = ({ workspaceId, event, eventData, post }) =>
    notify(workspaceId, event, eventData ?? postEventData(post));

  service.onControl('ws/notify', ({ workspaceId, event, eventData, nuvloId, code }) => {
    let data = eventData;
    if (data === undefined && (event === 'NuvloCreated' || event === 'NuvloUpdated')) {
      const post = state.db.posts.get(nuvloId);
      if (!post) return { error: `no post ${nuvloId}` };
      data = postEventData(post);
    }
    return { sent: notify(workspaceId, event, data, code) };
  });
  service.onControl('ws/push', ({ text }) => {
    const open = connections.filter((c) => c.open);
    for (const connection of open) connection.socket.send(String(text));
    return { sent: open.length };
  });
  service.onControl('ws/drop', ({ code, reason }) => {
    for (const connection of connections) {
      if (code) connection.socket.close(code, reason || ''); else connection.socket.terminate();
    }
    return { dropped: connections.length };
  });
  service.onControl('ws/frames', () => ({ frames, refused }));
  service.onControl('ws/connections', () => ({ connections: connections.map((c) => ({
    connectionId: c.id, userId: c.user.id, open: c.open, subscribed: c.subscribed, rooms: [...c.rooms],
  })) }));
}

module.exports = { install };
