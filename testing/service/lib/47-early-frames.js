'use strict';
// Servers that send a large message right after the Engine.IO open packet, on the web role's
// port, for the client's Engine.IO tests over TLS. The message size comes from the link's
// ?bytes=<n> (at most 4 MiB); both announce a maxPayload of 4 MiB.
//
//   /early-frames/ws/   an npm `ws` server speaking Engine.IO by hand: in one write it sends the
//                       open packet, the namespace's connect answer and then the event
//                       "early" with a text of n bytes, before the client has said anything.
//   /early-frames/sio/  an npm `socket.io` server: its engine sends a message of n bytes as soon
//                       as the connection opens (the client drops it: no namespace yet); once the
//                       namespace connects it emits "early" with a text of n bytes.

const crypto = require('crypto');
const { WebSocketServer } = require('ws');
const { Server } = require('socket.io');
const { Server: EngineServer } = require('engine.io');

const WS_PATH = '/early-frames/ws/';
const SIO_PATH = '/early-frames/sio';
const MAX_PAYLOAD = 4 * 1024 * 1024;

function bytesOf(req) {
  const url = new URL(req.url, 'https://local');
  const bytes = Number(url.searchParams.get('bytes'));
  return Number.isInteger(bytes) && bytes > 0 && bytes <= MAX_PAYLOAD ? bytes : 1024;
}

function install(service) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_PAYLOAD });
  const engine = new EngineServer({ transports: ['websocket'], allowUpgrades: false, maxHttpBufferSize: MAX_PAYLOAD });
  const io = new Server({ path: SIO_PATH, serveClient: false, transports: ['websocket'] });
  io.bind(engine);

  engine.on('connection', (raw) => {
    raw.send(`2${JSON.stringify(['early', 'e'.repeat(raw.request.earlyBytes || 1024)])}`);
  });
  io.on('connection', (socket) => {
    socket.emit('early', 'x'.repeat(socket.conn.request.earlyBytes || 1024));
  });

  service.onUpgrade('web', (req, socket, head) => {
    const path = new URL(req.url, 'https://local').pathname;
    if (path === WS_PATH) {
      const bytes = bytesOf(req);
      wss.handleUpgrade(req, socket, head, (ws) => {
        const open = { sid: crypto.randomUUID(), upgrades: [], pingInterval: 25000, pingTimeout: 20000,
          maxPayload: MAX_PAYLOAD };
        const frames = [`0${JSON.stringify(open)}`, `40${JSON.stringify({ sid: crypto.randomUUID() })}`,
          `42${JSON.stringify(['early', 'x'.repeat(bytes)])}`];
        socket.cork();
        for (const frame of frames) ws.send(frame);
        socket.uncork();
      });
      return true;
    }
    if (path.startsWith(`${SIO_PATH}/`)) {
      req.earlyBytes = bytesOf(req);
      engine.handleUpgrade(req, socket, head);
      return true;
    }
    return false;
  });
}

module.exports = { install };
