'use strict';
// An analytics collector on the resource role: the client's remote settings and its event
// batches. Requests must carry HTTP Basic authorization with a 32-character write key as the
// user name; batches must be JSON objects {batch: [messages], sentAt} whose messages have a type,
// a messageId, an anonymousId and a timestamp. A good batch is recorded and answered
// {"success": true}; a bad one gets 400 and the problem. (Failures of the collector itself are
// injected with the core's /__control/fault on path /v1/batch.)
//
//   GET  /vendor_lib/v1/settings -> {enabled, uploadHost}
//   POST /v1/batch
//
// Control:
//   POST /__control/analytics/batches  -> {batches: [{writeKey, sentAt, batch}], settingsReads}
//   POST /__control/analytics/settings {enabled?, uploadHost?} -> changes what the settings say

const MESSAGE_TYPES = ['track', 'identify'];

function install(service) {
  let batches = [];
  let settingsReads = 0;
  let settings = {};
  service.onReset(() => {
    batches = [];
    settingsReads = 0;
    settings = { enabled: true, uploadHost: `127.0.0.1:${service.ports.resource}` };
  });

  // The write key of a Basic authorization header, or null.
  function writeKeyOf(headers) {
    const match = /^Basic ([A-Za-z0-9+/=]+)$/.exec(headers.authorization || '');
    if (!match) return null;
    const [user] = Buffer.from(match[1], 'base64').toString('utf8').split(':');
    return /^[A-Za-z0-9]{32}$/.test(user) ? user : null;
  }

  function problemsOfMessage(message, index) {
    const where = `batch[${index}]`;
    if (typeof message !== 'object' || message === null || Array.isArray(message)) return [`${where} is not an object`];
    const problems = [];
    if (!MESSAGE_TYPES.includes(message.type)) problems.push(`${where}.type is not one of ${MESSAGE_TYPES}`);
    for (const key of ['messageId', 'anonymousId', 'timestamp']) {
      if (typeof message[key] !== 'string' || !message[key]) problems.push(`${where}.${key} is missing`);
    }
    if (message.type === 'track' && typeof message.event !== 'string') problems.push(`${where}.event is missing`);
    if (message.type === 'track' && (typeof message.properties !== 'object' || message.properties === null)) {
      problems.push(`${where}.properties is not an object`);
    }
    return problems;
  }

  service.route('GET', '/vendor_lib/v1/settings', (ctx) => {
    if (!writeKeyOf(ctx.headers)) return { status: 401, json: { message: 'no write key' } };
    settingsReads += 1;
    return { status: 200, json: settings };
  }, { roles: ['resource'] });

  service.route('POST', '/v1/batch', (ctx) => {
    const writeKey = writeKeyOf(ctx.headers);
    if (!writeKey) return { status: 401, json: { message: 'no write key' } };
    if (!/^application\/json/.test(ctx.headers['content-type'] || '')) {
      return { status: 415, json: { message: 'Content-Type must be application/json' } };
    }
    let body;
    try {
      body = ctx.json();
    } catch {
      return { status: 400, json: { message: 'body is not JSON' } };
    }
    if (typeof body !== 'object' || body === null || !Array.isArray(body.batch) || typeof body.sentAt !== 'string') {
      return { status: 400, json: { message: 'body must be {batch: [...], sentAt}' } };
    }
    const problems = body.batch.flatMap(problemsOfMessage);
    if (problems.length) return { status: 400, json: { message: problems.join('; ') } };
    batches.push({ writeKey, sentAt: body.sentAt, batch: body.batch });
    return { status: 200, json: { success: true } };
  }, { roles: ['resource'] });

  service.onControl('analytics/batches', () => ({ batches, settingsReads }));
  service.onControl('analytics/settings', (input) => {
    settings = { ...settings, ...input };
    return settings;
  });
}

module.exports = { install };
