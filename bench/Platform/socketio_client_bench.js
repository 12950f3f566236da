'use strict';
// The reference side of bench_SocketIORoundTrip: npm socket.io-client making <count> sequential
// acknowledged round trips against the local service's agent namespace.
// Usage: node socketio_client_bench.js <host:port> <token> <count>; prints {"count":n,"ms":t}.

const fs = require('fs');
const path = require('path');
const { io } = require(path.join(__dirname, '../../testing/service/node_modules/socket.io-client'));

const [host, token, countText] = process.argv.slice(2);
const count = Number(countText);
const ca = process.env.NUVLO_EXTRA_CA_FILE ? fs.readFileSync(process.env.NUVLO_EXTRA_CA_FILE) : undefined;
const socket = io(`https://${host}`, {
  path: '/nuvloai-sio', transports: ['websocket'], query: { token: `Bearer ${token}` }, ca, reconnection: false,
});
const item = { arguments: [{ toolConfigId: 'bench', toolInput: 'round trip' }] };

socket.on('connect_error', (error) => {
  process.stderr.write(`connect error: ${error.message}\n`);
  process.exit(1);
});
socket.on('connect', async () => {
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; i += 1) {
    const answer = await socket.emitWithAck('executeToolConfig', item);
    if (!answer || !Array.isArray(answer.results)) throw new Error('unexpected acknowledgement');
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  process.stdout.write(`${JSON.stringify({ count, ms })}\n`);
  socket.close();
  process.exit(0);
});
