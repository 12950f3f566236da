'use strict';
// The push-registration API on the api role: POST /orvane/apns/users/... with JSON bodies
// checked key by key as the real service reads them (the key spellings differ between records:
// "userID", "workspaceId", "workspaceID"). A body with a problem gets 400 and the problem; a
// good one is recorded and answered with the JSON string "ok".
//
// Control: POST /__control/push/registrations -> {registrations, calls}
//   registrations: device token -> {userID, env, isSandbox, workspaceEnableStates, muted: [...]}
//   calls: [{path, body}] in arrival order (the device token of a path as the service decoded it)

const BASE = '/orvane/apns/users';
const ENVS = ['dev', 'test', 'live'];
const SWITCHES = ['newPost', 'newComment', 'mentions', 'reaction', 'directMessages'];

function install(service) {
  let registrations = {};
  let calls = [];
  service.onReset(() => {
    registrations = {};
    calls = [];
  });

  const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
  // The problems of `body` against `shape` ({key: 'string' | 'boolean' | 'env' | 'switches' | fn}),
  // with no keys beyond the listed ones.
  function problemsOf(body, shape, where = '') {
    if (!isObject(body)) return [`${where || 'body'} is not an object`];
    const problems = [];
    for (const key of Object.keys(body)) if (!(key in shape)) problems.push(`unexpected key ${where}${key}`);
    for (const [key, type] of Object.entries(shape)) {
      const value = body[key];
      if (typeof type === 'function') {
        problems.push(...type(value, `${where}${key}.`));
      } else if (type === 'env') {
        if (!ENVS.includes(value)) problems.push(`${where}${key} is not a push environment`);
      } else if (type === 'switches') {
        problems.push(...problemsOf(value, Object.fromEntries(SWITCHES.map((s) => [s, 'boolean'])), `${where}${key}.`));
      } else if (typeof value !== type) {
        problems.push(`${where}${key} is not a ${type}`);
      }
    }
    return problems;
  }

  function route(path, shape, apply) {
    service.route('POST', `${BASE}${path}`, (ctx) => {
      if (ctx.headers['content-type'] !== 'application/json') {
        return { status: 415, json: { message: 'Content-Type must be application/json' } };
      }
      let body;
      try {
        body = ctx.json();
      } catch {
        return { status: 400, json: { message: 'body is not JSON' } };
      }
      const problems = problemsOf(body, shape);
      if (problems.length) return { status: 400, json: { message: problems.join('; ') } };
      calls.push({ path: ctx.path.replace(BASE, ''), deviceToken: ctx.params.deviceToken, body });
      apply(body, ctx.params);
      return { status: 200, json: 'ok' };
    });
  }

  const workspaces = (value, where) => {
    if (!isObject(value)) return [`${where}is not an object`];
    return Object.entries(value).flatMap(([id, info]) =>
      problemsOf(info, { memberID: 'string', enableStates: 'switches' }, `${where}${id}.`));
  };

  route('/register', { deviceToken: 'string', userID: 'string', env: 'env', workspaceEnableStates: workspaces,
    isSandbox: 'boolean' }, (body) => {
    registrations[body.deviceToken] = { userID: body.userID, env: body.env, isSandbox: body.isSandbox,
      workspaceEnableStates: body.workspaceEnableStates, muted: [] };
  });
  route('/update_enable_states/:deviceToken', { workspaceId: 'string', env: 'env', enableStates: 'switches',
    isSandbox: 'boolean' }, (body, { deviceToken }) => {
    const registration = registrations[deviceToken];
    if (registration && registration.workspaceEnableStates[body.workspaceId]) {
      registration.workspaceEnableStates[body.workspaceId].enableStates = body.enableStates;
    }
  });
  route('/logout/:deviceToken', { isSandbox: 'boolean' }, (body, { deviceToken }) => {
    delete registrations[deviceToken];
  });
  route('/mute', { deviceToken: 'string', workspaceID: 'string' }, (body) => {
    const registration = registrations[body.deviceToken];
    if (registration && !registration.muted.includes(body.workspaceID)) registration.muted.push(body.workspaceID);
  });
  route('/unmute', {
    deviceToken: 'string', token: 'string',
    workspaceInfo: (value, where) => problemsOf(value, { workspaceID: 'string', memberID: 'string' }, where),
  }, (body) => {
    const registration = registrations[body.deviceToken];
    if (registration) registration.muted = registration.muted.filter((id) => id !== body.workspaceInfo.workspaceID);
  });

  service.onControl('push/registrations', () => ({ registrations, calls }));
}

module.exports = { install };
