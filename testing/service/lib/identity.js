'use strict';
// Identity-pool credentials in the style of the Cognito Identity JSON 1.1 protocol, on the
// identity port: POST / with X-Amz-Target AWSCognitoIdentityService.GetId or
// .GetCredentialsForIdentity. Unauthenticated identities get temporary keys (access key, secret,
// session token, expiration); lib/storage.js checks uploads against them.
//
// Controls: POST /__control/identity-config {lifetimeSeconds} sets the lifetime of new keys;
// POST /__control/identity-expire {} makes every key issued so far expired.

const crypto = require('crypto');

const POOL_ID = /^[a-z]{2}(-[a-z]+)+-\d:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

function objectStorageState(service) {
  if (!service.state.objectStorage) {
    service.state.objectStorage = { identities: new Map(), credentials: new Map(), objects: new Map(), failures: [] };
  }
  return service.state.objectStorage;
}

function randomText(length, alphabet) {
  const bytes = crypto.randomBytes(length);
  return Array.from(bytes, (b) => alphabet[b % alphabet.length]).join('');
}

function error(status, type, message) {
  return {
    status,
    headers: { 'content-type': 'application/x-amz-json-1.1', 'x-amzn-errortype': `${type}:` },
    body: JSON.stringify({ __type: type, message }),
  };
}

function install(service) {
  let lifetimeSeconds = 3600;
  service.onReset(() => {
    const state = objectStorageState(service);
    state.identities.clear();
    state.credentials.clear();
    lifetimeSeconds = 3600;
  });
  service.onControl('identity-config', (input) => {
    if (input.lifetimeSeconds !== undefined) lifetimeSeconds = Number(input.lifetimeSeconds);
    return { lifetimeSeconds };
  });
  service.onControl('identity-expire', () => {
    const now = Date.now() / 1000;
    for (const credential of objectStorageState(service).credentials.values()) credential.expiration = now - 1;
    return { ok: true };
  });

  const operations = {
    GetId(input, state) {
      if (typeof input.IdentityPoolId !== 'string' || !POOL_ID.test(input.IdentityPoolId)) {
        return error(400, 'ValidationException', 'IdentityPoolId is not valid');
      }
      if (input.Logins && Object.keys(input.Logins).length) {
        return error(400, 'NotAuthorizedException', 'Logins are not accepted by this pool');
      }
      const region = input.IdentityPoolId.split(':')[0];
      const identityId = `${region}:${crypto.randomUUID()}`;
      state.identities.set(identityId, { poolId: input.IdentityPoolId });
      return { status: 200, json: { IdentityId: identityId } };
    },
    GetCredentialsForIdentity(input, state) {
      if (typeof input.IdentityId !== 'string' || !state.identities.has(input.IdentityId)) {
        return error(400, 'ResourceNotFoundException', `Identity '${input.IdentityId}' not found.`);
      }
      const credential = {
        accessKeyId: `ASIA${randomText(16, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567')}`,
        secretAccessKey: crypto.randomBytes(30).toString('base64'),
        sessionToken: crypto.randomBytes(96).toString('base64'),
        expiration: Date.now() / 1000 + lifetimeSeconds,
        identityId: input.IdentityId,
      };
      state.credentials.set(credential.accessKeyId, credential);
      return {
        status: 200,
        json: {
          IdentityId: input.IdentityId,
          Credentials: {
            AccessKeyId: credential.accessKeyId,
            SecretKey: credential.secretAccessKey,
            SessionToken: credential.sessionToken,
            Expiration: credential.expiration,
          },
        },
      };
    },
  };

  service.route('POST', '/', (ctx) => {
    const target = String(ctx.headers['x-amz-target'] || '');
    const [prefix, name] = target.split('.');
    if (prefix !== 'AWSCognitoIdentityService' || !operations[name]) {
      return error(400, 'UnknownOperationException', `unknown operation ${target}`);
    }
    if (!String(ctx.headers['content-type'] || '').startsWith('application/x-amz-json-1.1')) {
      return error(400, 'SerializationException', 'expected application/x-amz-json-1.1');
    }
    let input;
    try {
      input = ctx.json() || {};
    } catch {
      return error(400, 'SerializationException', 'body is not JSON');
    }
    const result = operations[name](input, objectStorageState(service));
    if (result.json) result.headers = { 'content-type': 'application/x-amz-json-1.1' };
    return result;
  }, { roles: ['identity'] });
}

module.exports = { install, objectStorageState };
