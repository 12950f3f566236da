'use strict';
// The reference side of bench_SocketIORoundTrip: npm socket.io-client making <count> sequential
// acknowledged round trips against the local service's agent namespace, each carrying <size>
// bytes of text out and the same back (the agent echoes the tool input in its answer).
// Usage: node socketio_client_bench.js <host:port> <token> <count> <size>; prints {"count":n,"ms":t}.
// The clock runs from the connected socket to the last answer, as on our side; before it starts,
// the same number of round trips go untimed, so the peer is measured warm (its JIT compiled),
// which only favours it: our side is timed from its first round trip.

const fs = require('fs');
const path = require('path');
const { io } = require(path.join(__dirname, '../../testing/service/node_modules/socket.io-client'));

const [host, token, countText, sizeText] = process.argv.slice(2);
const count = Number(countText);
const size = Number(sizeText || 10);
const ca = process.env.NUVLO_EXTRA_CA_FILE ? fs.readFileSync(process.env.NUVLO_EXTRA_CA_FILE) : undefined;
const socket = io(`https://${host}`, {
  path: '/nuvloai-sio', transports: ['websocket'], query: { token: `Bearer ${token}` }, ca, reconnection: false,
});

// The same text as the C++ side sends: lower-case letters in a fixed pattern.
let input = '';
for (let i = 0; i < size; i += 1) input += String.fromCharCode(97 + ((i * 7) % 26));
const item = { arguments: [{ toolConfigId: 'bench', toolInput: input }] };

socket.on('connect_error', (error) => {
  process.stderr.write(`connect error: ${error.message}\n`);
  process.exit(1);
});
async function roundTrips(n) {
  for (let i = 0; i < n; i += 1) {
    const answer = await socket.emitWithAck('executeToolConfig', item);
    if (!answer || !Array.isArray(answer.results) || typeof answer.results[0] !== 'string' ||
        answer.results[0].length < size) {
      throw new Error('unexpected acknowledgement');
    }
  }
}

socket.on('connect', async () => {
  await roundTrips(count);
  const start = process.hrtime.bigint();
  await roundTrips(count);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  process.stdout.write(`${JSON.stringify({ count, ms })}\n`);
  socket.close();
  process.exit(0);
});
