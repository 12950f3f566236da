'use strict';
// The AI agent namespace: a real socket.io 4 server on the web role's port (the AI-action host
// is the web-app host in the local deployment), path /nuvloai-sio, websocket transport only.
// Every connection must carry ?token=Bearer%20<token> in its URL: a token the API slice issued
// (service.state.findUserByToken) or the fixed test token below.
//
// Requests arrive as events whose one data item is {arguments: [payload]}; every answer is an
// acknowledgement of one unit {results: ...}. A new message is answered through its
// acknowledgement (the reply text) and then pushed as "updateMessage" events: first
// "generating" and empty, then partial updates still "generating", then "done" with the reply on
// one text card. A capture (a message with images)
// becomes a post in the service's state, and the reply is one Markdown link to it.
//
// Agents, conversations and messages are whole records of the AI assistant model: every
// required key with its JSON type and wire values. A new message that is not such a record is
// refused (an error object as the acknowledgement's results) and never stored, so that lists
// and sessions always decode.
//
// Controls (POST /__control/agent/<name>):
//   testToken                      -> {token} the fixed token for the client's own tests
//   acks {mode: normal|delay|drop|refuse, delayMs, count}   delay or drop the next
//                                  acknowledgements, or answer them with an error object after
//                                  delayMs (refuse)
//   drop                           close every agent connection at the transport level
//   mute                           stop the heartbeat of the open connections (they fall silent)
//   heartbeat {pingInterval, pingTimeout}            for connections opened from now on
//   push {data}                    emit "updateMessage" with the given data item to everyone
//   flood {data, count, kind}      what a hostile server does, `count` times (1000) to every
//                                  connection: "updateMessage" with the data item (kind event),
//                                  a binary frame (binary) or a ping (ping)
//   seedMessages {conversationId, count}   append `count` finished messages to a conversation
//   streaming {steps, intervalMs}  partial updates of a reply before the final one (3) and the
//                                  time between two updates (20 ms)
//   refuse {message, joins, upgrades, reason}   refuse the next `joins` namespace joins with a
//                                  connect error of `message`, and answer the next `upgrades`
//                                  websocket upgrades with "401 <reason>", as a restarting or
//                                  hostile server does
//   restart {awayMs}               what a server restart does to its clients: every namespace is
//                                  ended by the server, then connections fail for awayMs (500)
//   connections                    -> {count}
//   captures                       -> {captures: [{messageId, medias, user, replies}]} every
//                                  capture message held, with its replies' texts
//   reply {text, count}            the next `count` captures (1) are answered with `text` and
//                                  become no post, as an agent that did not file one answers
//   silence {count}                the next `count` new messages (1) are stored and never
//                                  answered: no acknowledgement, no reply, no post

const crypto = require('crypto');
const { Server } = require('socket.io');
const { Server: EngineServer } = require('engine.io');

const PATH = '/nuvloai-sio';
// The one place the test token is configured.
const TEST_TOKEN = process.env.NUVLO_AGENT_TEST_TOKEN || 'nuvlo-agent-test-token';
const TEST_USER = { id: 'agent-test-user', name: 'Agent Tester' };
const DEFAULT_HEARTBEAT = { pingInterval: 25000, pingTimeout: 20000 };
// How a reply streams: partial updates before the final one, and the time between updates.
const DEFAULT_STREAMING = { steps: 3, intervalMs: 20 };
// The largest message a connection may send, as the server announces it (maxPayload); the
// benchmarks raise it to carry 1 MiB messages.
const MAX_PAYLOAD = Number(process.env.NUVLO_AGENT_MAX_PAYLOAD) > 0 ? Number(process.env.NUVLO_AGENT_MAX_PAYLOAD) : 1e6;
// The agent configurations of the default deployment, plus any the environment names.
const AGENT_CONFIG_IDS = (process.env.NUVLO_AGENT_CONFIG_IDS ||
  '0d0e0f101112131415161718191a1b1c,a1b2c3d4e5f60718293a4b5c6d7e8f90').split(',').filter(Boolean);

function uuid() {
  return crypto.randomUUID().toUpperCase();
}

// Milliseconds of a time text: ISO with "Z", or the client's "yyyy-MM-ddTHH:mm:ss.SSSSSS+hhmm".
function timeOf(text) {
  const match = /^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:?\d{2})$/.exec(String(text));
  if (!match) return NaN;
  const zone = match[3] === 'Z' ? 'Z' : `${match[3].slice(0, 3)}:${match[3].slice(-2)}`;
  const millis = (match[2] || '').padEnd(3, '0').slice(0, 3);
  return Date.parse(`${match[1]}.${millis}${zone}`);
}

function sameText(a, b) {
  const left = Buffer.from(String(a));
  const right = Buffer.from(String(b));
  return left.length === right.length && crypto.timingSafeEqual(left, right);
}

function agentRecord(agentConfigId, index) {
  return {
    agent: 'capture-assistant', version: 1, isPublished: true, handleParsingError: true, workMode: 'chat',
    displayName: index === 0 ? 'Capture Assistant' : `Capture Assistant ${index + 1}`,
    role: 'You turn screen captures into posts.', capability: 'captures, posts', constraints: 'none',
    enableChatHistory: true, toolInstruction: '',
    tools: [{
      toolConfigId: crypto.createHash('md5').update(`tool-${agentConfigId}`).digest('hex'),
      tool: 'create_post', name: 'Create post', description: 'Creates a post from a capture',
      returnDirect: false, supportOutput: true, supportReturnDirect: false, supportLLM: false, supportIntg: false,
      supportTxtToImage: false, supportAgent: false, supportLongTermMemory: false, version: 1, isPublished: true,
      displayInfo: { name: 'Create post', description: 'Creates a post from a capture' }, category: 'basic',
      agentConfigId,
    }],
    temperature: 0.2, useChatAPI: true, model: 'local-model', formatInstruction: '', singlePromptFormatInstruction: '',
    userId: 'agent-owner', appName: 'Capture', appDescription: 'Turns captures into posts',
    appDecoration: { placeholder: 'Send a capture', sortIndex: String(index) },
    category: 'normal_agent', maxIterations: 5, earlyStoppingMethod: 'force', agentConfigId,
  };
}

// The required keys of a message with their JSON types, and the wire values of its enumerations.
const MESSAGE_KEYS = {
  messageId: 'string', cardVersion: 'string', author: 'string', messageType: 'string', actionCards: 'array',
  replyToMessageId: 'string', text: 'string', createAt: 'string', status: 'string',
};
const MESSAGE_WIRE_VALUES = {
  cardVersion: ['v1'], author: ['user', 'system', 'assistant'], messageType: ['Chat', 'Form'],
  status: ['generating', 'done', 'error'],
};

function jsonType(value) {
  if (value === null) return 'null';
  return Array.isArray(value) ? 'array' : typeof value;
}

function isObject(value) {
  return jsonType(value) === 'object';
}

// A card needs its id, an args object and an element list whose members each name a type.
function isCard(card) {
  return isObject(card) && typeof card.id === 'string' && isObject(card.args) && Array.isArray(card.elements) &&
    card.elements.every((element) => isObject(element) && typeof element.type === 'string');
}

function isMessageRecord(message) {
  if (!isObject(message)) return false;
  for (const [key, type] of Object.entries(MESSAGE_KEYS)) {
    if (jsonType(message[key]) !== type) return false;
  }
  for (const [key, values] of Object.entries(MESSAGE_WIRE_VALUES)) {
    if (!values.includes(message[key])) return false;
  }
  if (!message.actionCards.every(isCard)) return false;
  for (const key of ['conversationId', 'source']) {
    if (message[key] != null && typeof message[key] !== 'string') return false;
  }
  if (message.medias != null && !(Array.isArray(message.medias) && message.medias.every((m) => typeof m === 'string'))) {
    return false;
  }
  if (message.ocrs != null && !(isObject(message.ocrs) && Object.values(message.ocrs).every((t) => typeof t === 'string'))) {
    return false;
  }
  return true;
}

function textCard(text, direction) {
  return {
    id: uuid(),
    args: { direction, fulfill: direction === 'left' },
    elements: [{ id: uuid(), type: 'text', args: { text } }],
  };
}

function install(service) {
  const webHost = process.env.NUVLO_SERVICE_WEB_HOST || `127.0.0.1:${service.ports.web}`;
  let conversations;
  let ownPosts;
  let ackFault;
  let streaming;
  let replyOverride;
  let silence = 0;
  let awayUntil = 0;
  let refusal = { message: '', joins: 0, upgrades: 0, reason: '' };
  let lastStamp = 0;

  const engine = new EngineServer({
    transports: ['websocket'], allowUpgrades: false, maxHttpBufferSize: MAX_PAYLOAD, ...DEFAULT_HEARTBEAT,
  });
  const io = new Server({ path: PATH, serveClient: false, transports: ['websocket'] });
  io.bind(engine);

  service.onReset(() => {
    conversations = new Map();
    ownPosts = new Map();
    ackFault = null;
    streaming = { ...DEFAULT_STREAMING };
    replyOverride = null;
    silence = 0;
    awayUntil = 0;
    refusal = { message: '', joins: 0, upgrades: 0, reason: '' };
    Object.assign(engine.opts, DEFAULT_HEARTBEAT);
  });

  // Strictly increasing creation times, so paging by "until" never skips or repeats.
  function stamp() {
    lastStamp = Math.max(Date.now(), lastStamp + 1);
    return new Date(lastStamp).toISOString();
  }

  function authenticate(token) {
    if (sameText(token, TEST_TOKEN)) return TEST_USER;
    if (typeof service.state.findUserByToken === 'function') return service.state.findUserByToken(token) || null;
    return null;
  }

  function respond(ack, results) {
    if (typeof ack !== 'function') return;
    const unit = { results };
    if (ackFault && ackFault.count > 0) {
      const fault = ackFault;
      if (--fault.count <= 0) ackFault = null;
      if (fault.mode === 'drop') return;
      if (fault.mode === 'refuse') {
        setTimeout(() => ack({ results: { error: 'refused by the test control' } }), fault.delayMs || 0);
        return;
      }
      if (fault.mode === 'delay') {
        setTimeout(() => ack(unit), fault.delayMs || 0);
        return;
      }
    }
    ack(unit);
  }

  function payloadOf(item) {
    if (!item || !Array.isArray(item.arguments) || typeof item.arguments[0] !== 'object' || !item.arguments[0]) {
      return null;
    }
    return item.arguments[0];
  }

  function sessionRecord(conversation) {
    return {
      conversationId: conversation.conversationId, agent: conversation.agent,
      agentConfigId: conversation.agentConfigId, messages: conversation.messages,
      conversationType: conversation.conversationType,
    };
  }

  function createPost({ workspaceId, groupId, authorId, blocks }) {
    if (typeof service.state.createPost === 'function') {
      const post = service.state.createPost({ workspaceId, groupId, authorId, blocks });
      return post.postId || post.nuvloId || post.id;
    }
    const postId = uuid();
    ownPosts.set(postId, { postId, workspaceId, groupId, authorId, blocks });
    return postId;
  }

  function isCapture(message) {
    return Array.isArray(message.medias) && message.medias.length > 0;
  }

  function replyFor(payload, message) {
    if (!isCapture(message)) return `You said: ${message.text || ''}`;
    if (replyOverride && replyOverride.count > 0) {
      const { text } = replyOverride;
      if (--replyOverride.count <= 0) replyOverride = null;
      return text;
    }
    const ocrs = message.ocrs && typeof message.ocrs === 'object' ? message.ocrs : {};
    const blocks = message.medias.map((url, index) => {
      const [base, query = ''] = String(url).split('?');
      const size = new URLSearchParams(query);
      return { id: uuid(), type: 'image', userDefinedValue: {
        url: base, width: Number(size.get('width')) || 0, height: Number(size.get('height')) || 0 } };
    });
    for (const [key, text] of Object.entries(ocrs)) {
      if (text) blocks.push({ id: uuid(), type: 'text', elements: [{ type: 'text', text: String(text), key }] });
    }
    const postId = createPost({
      workspaceId: payload.workspaceId, groupId: payload.channelId, authorId: payload.memberId, blocks,
    });
    const reply = `[Capture](https://${webHost}/${encodeURIComponent(payload.workspaceId)}/${encodeURIComponent(postId)})`;
    // The post's page shows what the assistant answered to it.
    const post = service.state.db?.posts?.get(postId);
    if (post) post.assistantReply = reply;
    return reply;
  }

  service.onUpgrade('web', (req, socket, head) => {
    const url = new URL(req.url, 'https://local');
    if (!url.pathname.startsWith(`${PATH}/`)) return false;
    service.record({
      role: 'web', method: 'GET', path: url.pathname, query: url.search, headers: req.headers, body: '',
      bodyEncoding: 'utf8', upgrade: 'websocket',
    });
    // While "restarting" the agent host is away: the connection is dropped before any answer.
    if (Date.now() < awayUntil) {
      socket.destroy();
      return true;
    }
    if (refusal.upgrades > 0) {
      refusal.upgrades -= 1;
      socket.end(`HTTP/1.1 401 ${refusal.reason}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
      return true;
    }
    engine.handleUpgrade(req, socket, head);
    return true;
  });

  io.use((socket, next) => {
    if (refusal.joins > 0) {
      refusal.joins -= 1;
      return next(new Error(refusal.message));
    }
    const raw = socket.handshake.query.token;
    const token = typeof raw === 'string' && raw.startsWith('Bearer ') ? raw.slice('Bearer '.length) : '';
    const user = token ? authenticate(token) : null;
    if (!user) return next(new Error('unauthorized'));
    socket.data.user = user;
    return next();
  });

  io.on('connection', (socket) => {
    socket.on('listPublishedAgentConfigs', (item, ack) => {
      respond(ack, [AGENT_CONFIG_IDS.map(agentRecord)]);
    });

    socket.on('startConversationInWorkspace', (item, ack) => {
      const payload = payloadOf(item);
      if (!payload || !payload.workspaceId || !payload.agentConfigId) return respond(ack, []);
      const key = `${socket.data.user.id}|${payload.workspaceId}|${payload.agentConfigId}`;
      let conversation = [...conversations.values()].find((c) => c.key === key);
      if (!conversation) {
        conversation = {
          key, conversationId: uuid(), agent: 'capture-assistant', agentConfigId: payload.agentConfigId,
          conversationType: 'workspace', workspaceId: payload.workspaceId, messages: [],
          channels: Array.isArray(payload.channels) ? payload.channels : [],
        };
        conversations.set(conversation.conversationId, conversation);
      }
      respond(ack, [{ conversationId: conversation.conversationId }]);
    });

    socket.on('syncConversation', (item, ack) => {
      const payload = payloadOf(item);
      const conversation = payload && conversations.get(payload.conversationId);
      respond(ack, conversation ? [sessionRecord(conversation)] : []);
    });

    socket.on('listConversationMessages', (item, ack) => {
      const payload = payloadOf(item);
      const conversation = payload && conversations.get(payload.conversationId);
      if (!conversation) return respond(ack, []);
      const limit = Math.max(0, Math.min(Number(payload.limit) || 0, 200));
      let messages = conversation.messages;
      if (payload.type === 'capture') messages = messages.filter((m) => isCapture(m) || m.author !== 'user');
      if (payload.type === 'memory') messages = [];
      if (typeof payload.until === 'string' && payload.until) {
        const until = timeOf(payload.until);
        if (Number.isNaN(until)) return respond(ack, { error: `unreadable until ${payload.until}` });
        messages = messages.filter((m) => timeOf(m.createAt) < until);
      }
      respond(ack, [{ messages: limit ? messages.slice(-limit) : [] }]);
    });

    socket.on('newMessage', (item, ack) => {
      const payload = payloadOf(item);
      const conversation = payload && conversations.get(payload.conversationId);
      const message = payload && payload.message;
      if (!conversation || !isMessageRecord(message)) {
        return respond(ack, { error: 'unknown conversation or invalid message' });
      }
      const stored = { ...message, conversationId: conversation.conversationId, status: 'done', createAt: stamp() };
      const index = conversation.messages.findIndex((m) => m.messageId === stored.messageId);
      if (index >= 0) conversation.messages[index] = stored; else conversation.messages.push(stored);
      if (silence > 0) {
        silence -= 1;
        return;
      }

      let replyText;
      try {
        replyText = replyFor(payload, message);
      } catch (error) {
        // An unknown workspace, channel or member: the capture cannot become a post.
        return respond(ack, { error: String(error.message || error) });
      }
      const reply = {
        messageId: uuid(), cardVersion: 'v1', author: 'assistant', messageType: 'Chat', actionCards: [],
        replyToMessageId: message.messageId, text: '', createAt: stamp(), status: 'generating',
        conversationId: conversation.conversationId,
      };
      conversation.messages.push(reply);
      respond(ack, replyText);

      const push = (update) => socket.emit('updateMessage', {
        arguments: [{ replyToMessageId: message.messageId, messages: [update] }],
      });
      // The reply streams in: the empty "generating" message, a few partial updates that each
      // carry the text so far, then the final "done". The conversation's stored reply follows
      // every step, so a client that missed some updates finds the latest state by paging.
      const { steps, intervalMs } = streaming;
      const partial = (step) => replyText.slice(0, Math.ceil((replyText.length * step) / (steps + 1)));
      setImmediate(() => push({ ...reply }));
      for (let step = 1; step <= steps + 1; step += 1) {
        setTimeout(() => {
          const done = step > steps;
          const text = done ? replyText : partial(step);
          Object.assign(reply, { text, status: done ? 'done' : 'generating', actionCards: [textCard(text, 'left')] });
          push({ ...reply });
        }, intervalMs * step);
      }
    });

    socket.on('executeToolConfig', (item, ack) => {
      const payload = payloadOf(item);
      if (!payload || typeof payload.toolConfigId !== 'string') return respond(ack, []);
      respond(ack, [`Tool ${payload.toolConfigId} ran on: ${payload.toolInput ?? ''}`]);
    });

    socket.on('clearConversation', (item, ack) => {
      const payload = payloadOf(item);
      const conversation = payload && conversations.get(payload.conversationId);
      if (conversation) conversation.messages = [];
      respond(ack, []);
    });
  });

  // The https server's close waits for every connection; agent connections end with the service.
  for (const signal of ['SIGTERM', 'SIGINT']) process.once(signal, () => io.close());

  service.onControl('agent/testToken', () => ({ token: TEST_TOKEN }));
  service.onControl('agent/silence', ({ count = 1 } = {}) => {
    silence = Math.max(0, Number(count) || 0);
    return { silence };
  });
  service.onControl('agent/acks', ({ mode = 'normal', delayMs = 0, count = 1 } = {}) => {
    ackFault = mode === 'normal' ? null : { mode, delayMs, count };
    return { ok: true };
  });
  service.onControl('agent/drop', () => {
    let dropped = 0;
    for (const socket of io.of('/').sockets.values()) {
      socket.conn.close();
      dropped += 1;
    }
    return { dropped };
  });
  service.onControl('agent/mute', () => {
    let muted = 0;
    for (const socket of io.of('/').sockets.values()) {
      const conn = socket.conn;
      clearTimeout(conn.pingIntervalTimer);
      clearTimeout(conn.pingTimeoutTimer);
      conn.pingTimeoutTimer = null;
      conn.schedulePing = () => {};
      conn.resetPingTimeout = () => {};
      muted += 1;
    }
    return { muted };
  });
  service.onControl('agent/heartbeat', ({ pingInterval, pingTimeout } = {}) => {
    if (Number.isInteger(pingInterval) && pingInterval > 0) engine.opts.pingInterval = pingInterval;
    if (Number.isInteger(pingTimeout) && pingTimeout > 0) engine.opts.pingTimeout = pingTimeout;
    return { pingInterval: engine.opts.pingInterval, pingTimeout: engine.opts.pingTimeout };
  });
  service.onControl('agent/push', ({ data } = {}) => {
    io.of('/').emit('updateMessage', data);
    return { ok: true };
  });
  service.onControl('agent/flood', ({ data = {}, count = 1000, kind = 'event' } = {}) => {
    const payload = Buffer.from([1, 2, 3, 4]);
    let sent = 0;
    for (const socket of io.of('/').sockets.values()) {
      for (let index = 0; index < count; index += 1) {
        if (kind === 'binary') socket.conn.write(payload);
        else if (kind === 'ping') socket.conn.sendPacket('ping');
        else socket.emit('updateMessage', data);
        sent += 1;
      }
    }
    return { sent };
  });
  service.onControl('agent/seedMessages', ({ conversationId, count = 0 } = {}) => {
    const conversation = conversations.get(conversationId);
    if (!conversation) return { error: `no conversation ${conversationId}` };
    for (let index = 0; index < count; index += 1) {
      const text = `Seeded message ${index + 1}`;
      conversation.messages.push({
        messageId: uuid(), cardVersion: 'v1', author: index % 2 ? 'assistant' : 'user', messageType: 'Chat',
        actionCards: [textCard(text, index % 2 ? 'left' : 'right')], replyToMessageId: '', text, createAt: stamp(),
        status: 'done', conversationId,
      });
    }
    return { count: conversation.messages.length };
  });
  service.onControl('agent/streaming', ({ steps, intervalMs } = {}) => {
    if (Number.isInteger(steps) && steps >= 0) streaming.steps = steps;
    if (Number.isInteger(intervalMs) && intervalMs >= 0) streaming.intervalMs = intervalMs;
    return { ...streaming };
  });
  service.onControl('agent/reply', ({ text = '', count = 1 } = {}) => {
    replyOverride = Number(count) > 0 ? { text: String(text), count: Number(count) } : null;
    return { ok: true };
  });
  // What a stopping server does to its clients (each namespace ends with a disconnect packet,
  // then the transport closes), followed by `awayMs` without the server; conversations are kept.
  service.onControl('agent/restart', ({ awayMs = 500 } = {}) => {
    awayUntil = Date.now() + Math.max(0, Number(awayMs) || 0);
    let ended = 0;
    for (const socket of io.of('/').sockets.values()) {
      socket.disconnect(true);
      ended += 1;
    }
    return { ended };
  });
  service.onControl('agent/refuse', ({ message = 'Server is restarting, try again', joins = 0, upgrades = 0, reason = 'Unauthorized' } = {}) => {
    refusal = {
      message: String(message), joins: Math.max(0, Number(joins) || 0), upgrades: Math.max(0, Number(upgrades) || 0),
      reason: String(reason),
    };
    return { ...refusal, reason: `${refusal.reason.length} characters` };
  });
  service.onControl('agent/connections', () => ({ count: io.of('/').sockets.size }));
  // Every capture message the agent holds, with the texts of the replies to it and the user it
  // came from.
  service.onControl('agent/captures', () => {
    const captures = [];
    for (const conversation of conversations.values()) {
      for (const message of conversation.messages) {
        if (!isCapture(message) || message.author !== 'user') continue;
        const replies = conversation.messages.filter((m) => m.author === 'assistant' && m.replyToMessageId === message.messageId);
        captures.push({ messageId: message.messageId, medias: message.medias, user: conversation.key.split('|')[0],
          replies: replies.map((m) => m.text) });
      }
    }
    return { captures };
  });
}

module.exports = { install };
