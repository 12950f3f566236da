'use strict';
// Account endpoints: the signed-in user, password sign-in (multipart form with the client's Basic
// credential), sign-up codes and the two-step sign-up, and profile updates.

const crypto = require('crypto');

// The fields of a multipart/form-data body (text parts only).
function formFields(ctx) {
  const match = /boundary=([^;]+)/.exec(ctx.headers['content-type'] || '');
  if (!match || !/^multipart\/form-data/.test(ctx.headers['content-type'])) return null;
  const boundary = `--${match[1].trim().replace(/^"|"$/g, '')}`;
  const fields = {};
  for (const part of ctx.body.toString('utf8').split(boundary)) {
    const split = part.indexOf('\r\n\r\n');
    if (split < 0) continue;
    const head = part.slice(0, split);
    const name = /Content-Disposition: form-data; name="([^"]*)"/i.exec(head);
    if (!name) continue;
    fields[name[1]] = part.slice(split + 4).replace(/\r\n$/, '');
  }
  return fields;
}

function install(service) {
  const state = service.state;

  function tokenAnswer(user) {
    return {
      status: 200,
      json: {
        access_token: state.issueToken(user.id), refresh_token: crypto.randomBytes(24).toString('hex'),
        expires_in: 7 * 86400, token_type: 'Bearer',
      },
    };
  }

  service.apiRoute('GET', '/auth/user/:userId', (ctx, user) => {
    if (ctx.params.userId !== user.id) state.fail(403, 'another user');
    return { status: 200, json: { user: state.json.user(user) } };
  });

  service.apiRoute('PATCH', '/auth/user/:userId', (ctx, user) => {
    if (ctx.params.userId !== user.id) state.fail(403, 'another user');
    const body = state.body(ctx, { updateMask: 'string' });
    if (body.updateMask === 'nickname') {
      if (typeof body.nickname !== 'string' || !body.nickname.trim()) state.fail(400, 'nickname missing');
      user.nickname = body.nickname;
    } else if (body.updateMask === 'avatarUrl') {
      if (typeof body.avatarUrl !== 'string') state.fail(400, 'avatarUrl missing');
      user.avatarUrl = body.avatarUrl;
    } else {
      state.fail(400, `unknown updateMask ${body.updateMask}`);
    }
    for (const member of state.db.members.values()) {
      if (member.userId === user.id) Object.assign(member, { name: user.nickname, avatarUrl: user.avatarUrl });
    }
    return { status: 200, json: 'ok' };
  });

  service.apiRoute('POST', '/auth/token', (ctx) => {
    if (ctx.headers.authorization !== `Basic ${state.clientCredential}`) {
      return { status: 401, json: { message: 'unknown client' } };
    }
    const fields = formFields(ctx);
    if (!fields || fields.grant_type !== 'email_password') state.fail(400, 'unsupported grant');
    const user = state.userByEmail(fields.email || '');
    if (!user || user.password !== fields.password) {
      return { status: 401, json: { message: 'wrong e-mail or password' } };
    }
    return tokenAnswer(user);
  }, { public: true });

  service.apiRoute('POST', '/auth/sendcode', (ctx) => {
    const body = state.body(ctx, { email: 'string', type: 'string' });
    if (!['signUp', 'reset', 'login'].includes(body.type)) state.fail(400, `unknown code type ${body.type}`);
    const code = String(crypto.randomInt(0, 1000000)).padStart(6, '0');
    state.db.codes.set(body.email.toLowerCase(), code);
    return { status: 200, json: 'ok' };
  }, { public: true });

  service.apiRoute('POST', '/auth/signup', (ctx) => {
    const fields = formFields(ctx);
    if (!fields || fields.signup_type !== 'email_code') state.fail(400, 'unsupported sign-up');
    const email = String(fields.email || '').toLowerCase();
    if (!email || state.db.codes.get(email) !== fields.code) state.fail(400, 'wrong code');
    if (fields.validate_only === 'true') return { status: 200, json: 'ok' };
    if (state.userByEmail(email)) state.fail(409, 'account exists');
    for (const key of ['nickname', 'password']) if (!fields[key]) state.fail(400, `${key} missing`);
    const id = state.newId('u');
    state.db.users.set(id, { id, nickname: fields.nickname, email, password: fields.password,
      avatarUrl: fields.avatar_url || '' });
    state.db.codes.delete(email);
    return { status: 200, json: 'ok' };
  }, { public: true });
}

module.exports = { install, formFields };
