'use strict';
// The local workspace service: one Node program that speaks what the client speaks, for the
// tests and for scripts/run. Every family of hosts listens on its own loopback port over TLS
// with a certificate from a test CA generated on first start. Features live in lib/*.js, each
// exporting install(service); see lib/core.js for the service object they receive.

const fs = require('fs');
const path = require('path');
const { createService } = require('./lib/core');
const { ensureCertificates } = require('./lib/certificates');

const stateDir = process.env.NUVLO_SERVICE_STATE || path.join(__dirname, '.state');
const ports = {
  web: Number(process.env.NUVLO_SERVICE_WEB_PORT || 18441),
  api: Number(process.env.NUVLO_SERVICE_API_PORT || 18442),
  ws: Number(process.env.NUVLO_SERVICE_WS_PORT || 18443),
  resource: Number(process.env.NUVLO_SERVICE_RESOURCE_PORT || 18444),
  identity: Number(process.env.NUVLO_SERVICE_IDENTITY_PORT || 18445),
};

async function main() {
  fs.mkdirSync(stateDir, { recursive: true });
  const tls = ensureCertificates(stateDir);
  const service = createService({ ports, tls, stateDir });
  const features = fs.readdirSync(path.join(__dirname, 'lib'))
    .filter((name) => name.endsWith('.js') && !['core.js', 'certificates.js'].includes(name))
    .sort();
  for (const name of features) require(path.join(__dirname, 'lib', name)).install(service);
  await service.listen();
  const ready = { pid: process.pid, ports, ca: tls.caPath };
  fs.writeFileSync(path.join(stateDir, 'ready.json'), JSON.stringify(ready));
  process.stderr.write(`local service ready: ${JSON.stringify(ready)}\n`);
  const stop = () => service.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((error) => {
  process.stderr.write(`local service failed: ${error.stack || error}\n`);
  process.exit(1);
});
