'use strict';
// The service object every feature module installs itself into: routing by port family
// ("role"), recording of every request, a control endpoint for the tests, and fault injection.
//
// Feature modules use:
//   service.route(method, '/v1/groups/:groupId', async (ctx) => result, { roles: ['api'] })
//       ('/:bucket/*key': a last '*name' segment takes the rest of the path)
//       result: { status, json } | { status, body, headers } | undefined (handler wrote ctx.res)
//   service.server(role)              the https.Server of a role (to attach socket.io, ws, ...)
//   service.onUpgrade(role, fn)       fn(req, socket, head) -> true when it took the upgrade
//   service.onControl(name, fn)       POST /__control/<name> with a JSON body -> fn(body) result
//   service.onReset(fn)               run on POST /__control/reset (re-seed state)
//   service.state                     shared mutable state of the features
//
// Control endpoint (any port): GET/DELETE /__control/requests, POST /__control/reset,
// POST /__control/recording {bodies: false|true} (benchmarks: record requests without their bodies),
// POST /__control/fault {path?, role?, method?, count=1, mode, status?, body?, delayMs?}
// with mode one of: status (answer with status/body), malformed (200 with broken JSON),
// drop (close the connection), delay (wait delayMs, then answer normally), gzip, chunked
// (answer normally with that transfer form).

const https = require('https');
const zlib = require('zlib');

// Patterns: '/v1/groups/:groupId' matches one segment per parameter; a last segment '*name'
// matches the rest of the path, slashes included ('/:bucket/*key').
function compile(pattern) {
  const names = [];
  const source = pattern.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\/:(\w+)/g, (_, name) => {
    names.push(name);
    return '/([^/]+)';
  }).replace(/\/\\\*(\w+)$/, (_, name) => {
    names.push(name);
    return '/(.+)';
  });
  return { regex: new RegExp(`^${source}$`), names };
}

function createService({ ports, tls, stateDir }) {
  const routes = [];
  const upgrades = {};
  const controls = {};
  const resets = [];
  const servers = {};
  const recorded = [];
  let faults = [];
  let recordBodies = true;

  const service = {
    ports,
    stateDir,
    tls,
    state: {},
    recorded,
    route(method, pattern, handler, { roles = ['api'] } = {}) {
      routes.push({ method, ...compile(pattern), handler, roles });
    },
    server(role) {
      return servers[role];
    },
    onUpgrade(role, fn) {
      (upgrades[role] = upgrades[role] || []).push(fn);
    },
    onControl(name, fn) {
      controls[name] = fn;
    },
    onReset(fn) {
      resets.push(fn);
      fn();
    },
    record(entry) {
      recorded.push({ time: Date.now(), ...entry });
    },
    takeFault(role, method, path) {
      const index = faults.findIndex((f) => (!f.role || f.role === role) && (!f.method || f.method === method) &&
        (!f.path || path.startsWith(f.path) || new RegExp(f.path).test(path)));
      if (index < 0) return null;
      const fault = faults[index];
      if (--fault.count <= 0) faults.splice(index, 1);
      return fault;
    },
    async listen() {
      for (const [role, port] of Object.entries(ports)) {
        const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => handle(role, req, res));
        server.on('upgrade', (req, socket, head) => {
          for (const fn of upgrades[role] || []) if (fn(req, socket, head)) return;
          socket.destroy();
        });
        servers[role] = server;
      }
      await Promise.all(Object.entries(ports).map(([role, port]) =>
        new Promise((resolve, reject) => {
          servers[role].once('error', reject);
          servers[role].listen(port, '127.0.0.1', resolve);
        })));
    },
    async close() {
      await Promise.all(Object.values(servers).map((s) => new Promise((r) => {
        s.close(() => r());
        if (s.closeAllConnections) s.closeAllConnections();
      })));
    },
  };

  // With a declared length the body is gathered in one buffer of that size, so a large upload
  // does not briefly take twice its size.
  async function readBody(req) {
    const declared = Number(req.headers['content-length']);
    if (Number.isSafeInteger(declared) && declared > 0 && declared <= 1 << 30) {
      const body = Buffer.allocUnsafe(declared);
      let length = 0;
      for await (const chunk of req) {
        if (length + chunk.length > declared) throw new Error('body longer than its content-length');
        chunk.copy(body, length);
        length += chunk.length;
      }
      return length === declared ? body : body.subarray(0, length);
    }
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    return Buffer.concat(chunks);
  }

  function isText(headers) {
    const type = headers['content-type'] || '';
    return /json|text|x-www-form-urlencoded|multipart|xml/.test(type) || type === '';
  }

  function send(res, result, mode) {
    if (res.writableEnded || res.headersSent) return;
    if (!result) result = { status: 404, json: { message: 'Not found' } };
    let body = result.body;
    const headers = { ...(result.headers || {}) };
    if (result.json !== undefined) {
      body = JSON.stringify(result.json);
      headers['content-type'] = headers['content-type'] || 'application/json; charset=utf-8';
    }
    body = body === undefined || body === null ? Buffer.alloc(0) : Buffer.from(body);
    if (mode === 'gzip') {
      body = zlib.gzipSync(body);
      headers['content-encoding'] = 'gzip';
    }
    if (mode === 'chunked') {
      res.writeHead(result.status || 200, headers);
      const half = Math.floor(body.length / 2);
      res.write(body.subarray(0, half));
      setTimeout(() => res.end(body.subarray(half)), 20);
      return;
    }
    headers['content-length'] = String(body.length);
    res.writeHead(result.status || 200, headers);
    res.end(body);
  }

  async function handleControl(req, res, path, body) {
    const name = path.slice('/__control/'.length);
    const input = body.length ? JSON.parse(body.toString('utf8')) : {};
    if (name === 'requests') {
      if (req.method === 'DELETE') recorded.length = 0;
      return { status: 200, json: recorded };
    }
    if (name === 'recording') {
      recordBodies = input.bodies !== false;
      return { status: 200, json: { bodies: recordBodies } };
    }
    if (name === 'reset') {
      recorded.length = 0;
      faults = [];
      recordBodies = true;
      for (const fn of resets) fn();
      return { status: 200, json: { ok: true } };
    }
    if (name === 'fault') {
      faults.push({ count: 1, mode: 'status', ...input });
      return { status: 200, json: { ok: true } };
    }
    if (controls[name]) return { status: 200, json: (await controls[name](input)) ?? { ok: true } };
    return { status: 404, json: { message: `no control ${name}` } };
  }

  async function handle(role, req, res) {
    const url = new URL(req.url, `https://${req.headers.host || '127.0.0.1'}`);
    const path = url.pathname;
    let body;
    try {
      body = await readBody(req);
    } catch {
      return;
    }
    try {
      if (path.startsWith('/__control/')) return send(res, await handleControl(req, res, path, body));
      service.record(recordBodies ? {
        role, method: req.method, path, query: url.search, headers: req.headers,
        body: isText(req.headers) ? body.toString('utf8') : body.toString('base64'),
        bodyEncoding: isText(req.headers) ? 'utf8' : 'base64',
      } : { role, method: req.method, path, query: url.search, headers: req.headers, body: '', bodyEncoding: 'omitted' });
      const fault = service.takeFault(role, req.method, path);
      let mode;
      if (fault) {
        if (fault.delayMs) await new Promise((r) => setTimeout(r, fault.delayMs));
        if (fault.mode === 'drop') return req.socket.destroy();
        if (fault.mode === 'status') {
          return send(res, { status: fault.status || 500, body: fault.body ?? '{"message":"injected failure"}',
            headers: { 'content-type': 'application/json' } });
        }
        if (fault.mode === 'malformed') {
          return send(res, { status: 200, body: '{"data": [unterminated', headers: { 'content-type': 'application/json' } });
        }
        mode = fault.mode;
      }
      for (const route of routes) {
        if (route.method !== req.method || !route.roles.includes(role)) continue;
        const match = route.regex.exec(path);
        if (!match) continue;
        const params = {};
        route.names.forEach((name, i) => { params[name] = decodeURIComponent(match[i + 1]); });
        const ctx = {
          req, res, role, method: req.method, path, params, query: url.searchParams, headers: req.headers, body,
          json() { return body.length ? JSON.parse(body.toString('utf8')) : undefined; },
        };
        return send(res, await route.handler(ctx), mode);
      }
      return send(res, { status: 404, json: { message: `no route ${req.method} ${path}` } }, mode);
    } catch (error) {
      process.stderr.write(`local service: ${req.method} ${path}: ${error.stack || error}\n`);
      return send(res, { status: 500, json: { message: String(error.message || error) } });
    }
  }

  return service;
}

module.exports = { createService };
