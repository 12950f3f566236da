'use strict';
// Object storage in the style of S3, path-style on the resource port: PUT /<bucket>/<key>
// stores an object after its SigV4 signature has been checked with an independent signer
// (@smithy/signature-v4) against keys issued by lib/identity.js, and its signed request time
// found within 15 minutes of the service's clock (else 403 RequestTimeTooSkewed, as S3 answers).
// Stored objects are kept on disk under the service's state folder (objects/), so large uploads
// do not stay in the service's memory, and are served at their public URL: GET /upload/... (the
// resource host as assets host) or GET /<bucket>/upload/...
// Errors are S3's XML error documents.
//
// Controls: POST /__control/storage-fail {count=1, mode='error'|'drop', status=503,
// code='SlowDown', message} makes the next uploads fail that way (drop: the connection is closed
// after the body was read, without an answer), and {clear: true} forgets those still pending;
// POST /__control/storage-objects {} lists what is
// stored (bucket, key, contentType, size, etag).

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { SignatureV4 } = require('@smithy/signature-v4');
const { HttpRequest } = require('@smithy/protocol-http');
const { Sha256 } = require('@aws-crypto/sha256-js');
const { objectStorageState } = require('./identity');

const REGION = process.env.NUVLO_SERVICE_STORAGE_REGION || 'us-east-1';
const AUTHORIZATION = /^AWS4-HMAC-SHA256 Credential=([^/\s]+)\/(\d{8})\/([^/\s]+)\/([^/\s]+)\/aws4_request,\s*SignedHeaders=([a-z0-9;-]+),\s*Signature=([0-9a-f]{64})$/;
const AMZ_DATE = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/;
const BUCKET = /^[a-z0-9][a-z0-9.-]{1,61}[a-z0-9]$/;
// How far the signed request time may lie from the service's clock, either way.
const MAX_SKEW_MS = 15 * 60 * 1000;

function xmlEscape(text) {
  return String(text).replace(/[<>&'"]/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', "'": '&apos;', '"': '&quot;' }[c]));
}

function s3Error(status, code, message, resource = '') {
  const requestId = crypto.randomBytes(8).toString('hex').toUpperCase();
  return {
    status,
    headers: { 'content-type': 'application/xml', 'x-amz-request-id': requestId },
    body: '<?xml version="1.0" encoding="UTF-8"?>\n' +
      `<Error><Code>${xmlEscape(code)}</Code><Message>${xmlEscape(message)}</Message>` +
      `<Resource>${xmlEscape(resource)}</Resource><RequestId>${requestId}</RequestId></Error>`,
  };
}

// The query as the signer wants it: decoded names and values, repeated names as arrays.
function parseQuery(rawQuery) {
  const query = {};
  if (!rawQuery) return query;
  for (const part of rawQuery.split('&')) {
    if (!part) continue;
    const eq = part.indexOf('=');
    const name = decodeURIComponent(eq < 0 ? part : part.slice(0, eq));
    const value = eq < 0 ? '' : decodeURIComponent(part.slice(eq + 1));
    if (name in query) query[name] = [].concat(query[name], value);
    else query[name] = value;
  }
  return query;
}

// Checks the request's SigV4 signature; returns an S3 error result, or null when it is good.
async function verifySignature(ctx, state, resource) {
  const authorization = ctx.headers.authorization;
  if (!authorization) return s3Error(403, 'AccessDenied', 'Anonymous users cannot upload objects', resource);
  const match = AUTHORIZATION.exec(authorization);
  if (!match) return s3Error(400, 'AuthorizationHeaderMalformed', 'The authorization header is malformed', resource);
  const [, accessKeyId, scopeDate, region, serviceName, signedHeaderList, signature] = match;
  const credential = state.credentials.get(accessKeyId);
  if (!credential) {
    return s3Error(403, 'InvalidAccessKeyId', 'The AWS Access Key Id you provided does not exist in our records.', resource);
  }
  if (credential.expiration * 1000 <= Date.now()) {
    return s3Error(400, 'ExpiredToken', 'The provided token has expired.', resource);
  }
  const signedHeaders = signedHeaderList.split(';');
  if (ctx.headers['x-amz-security-token'] !== credential.sessionToken || !signedHeaders.includes('x-amz-security-token')) {
    return s3Error(400, 'InvalidToken', 'The provided token is malformed or otherwise invalid.', resource);
  }
  const amzDate = String(ctx.headers['x-amz-date'] || '');
  const date = AMZ_DATE.exec(amzDate);
  if (!date || scopeDate !== amzDate.slice(0, 8) || region !== REGION || serviceName !== 's3' ||
      !signedHeaders.includes('host') || !signedHeaders.includes('x-amz-date')) {
    return s3Error(400, 'AuthorizationHeaderMalformed', 'The credential scope or signed headers are not valid', resource);
  }
  const requestTime = Date.UTC(+date[1], +date[2] - 1, +date[3], +date[4], +date[5], +date[6]);
  if (Math.abs(requestTime - Date.now()) > MAX_SKEW_MS) {
    return s3Error(403, 'RequestTimeTooSkewed', 'The difference between the request time and the current time is too large.',
      resource);
  }
  const payloadHash = ctx.headers['x-amz-content-sha256'];
  if (!payloadHash) {
    return s3Error(400, 'InvalidRequest', 'Missing required header for this request: x-amz-content-sha256', resource);
  }
  if (payloadHash !== 'UNSIGNED-PAYLOAD' && payloadHash !== crypto.createHash('sha256').update(ctx.body).digest('hex')) {
    return s3Error(400, 'XAmzContentSHA256Mismatch', "The provided 'x-amz-content-sha256' header does not match what was computed.", resource);
  }

  // The request as it arrived: the raw path (S3 signs it unnormalised), the query, and only the
  // headers the client says it signed.
  const rawUrl = ctx.req.url;
  const queryStart = rawUrl.indexOf('?');
  const headers = {};
  for (const name of signedHeaders) {
    if (ctx.headers[name] === undefined) {
      return s3Error(403, 'SignatureDoesNotMatch', `Signed header ${name} is missing`, resource);
    }
    headers[name] = String(ctx.headers[name]);
  }
  const request = new HttpRequest({
    method: ctx.method,
    protocol: 'https:',
    hostname: String(ctx.headers.host || '').replace(/:\d+$/, ''),
    path: queryStart < 0 ? rawUrl : rawUrl.slice(0, queryStart),
    query: parseQuery(queryStart < 0 ? '' : rawUrl.slice(queryStart + 1)),
    headers,
  });
  const signer = new SignatureV4({
    credentials: {
      accessKeyId,
      secretAccessKey: credential.secretAccessKey,
      sessionToken: credential.sessionToken,
    },
    region: REGION,
    service: 's3',
    sha256: Sha256,
    uriEscapePath: false,
    applyChecksum: false,
  });
  const signingDate = new Date(requestTime);
  const signed = await signer.sign(request, { signingDate, signableHeaders: new Set(signedHeaders) });
  const expected = /Signature=([0-9a-f]{64})$/.exec(signed.headers.authorization)[1];
  const expectedHeaders = /SignedHeaders=([^,]+),/.exec(signed.headers.authorization)[1];
  if (expectedHeaders !== signedHeaderList ||
      !crypto.timingSafeEqual(Buffer.from(expected, 'hex'), Buffer.from(signature, 'hex'))) {
    return s3Error(403, 'SignatureDoesNotMatch',
      'The request signature we calculated does not match the signature you provided. Check your key and signing method.',
      resource);
  }
  return null;
}

function install(service) {
  const objectDir = path.join(service.stateDir, 'objects');
  // One file per bucket and key, named by their hash: keys may hold anything, file names may not.
  const objectFile = (bucket, key) =>
    path.join(objectDir, crypto.createHash('sha256').update(`${bucket}/${key}`).digest('hex'));

  service.onReset(() => {
    const state = objectStorageState(service);
    state.objects.clear();
    state.failures.length = 0;
    fs.rmSync(objectDir, { recursive: true, force: true });
    fs.mkdirSync(objectDir, { recursive: true });
  });
  service.onControl('storage-fail', (input) => {
    const state = objectStorageState(service);
    // {clear: true} forgets the failures still pending: the storage is back.
    if (input.clear) state.failures.length = 0;
    const count = Number(input.count ?? (input.clear ? 0 : 1));
    for (let i = 0; i < count; i++) {
      state.failures.push({
        mode: input.mode || 'error',
        status: Number(input.status || 503),
        code: input.code || 'SlowDown',
        message: input.message || 'Please reduce your request rate.',
      });
    }
    return { pending: state.failures.length };
  });
  service.onControl('storage-objects', () => Array.from(objectStorageState(service).objects.values(), (object) => ({
    bucket: object.bucket, key: object.key, contentType: object.contentType, size: object.size, etag: object.etag,
  })));

  service.route('PUT', '/:bucket/*key', async (ctx) => {
    const state = objectStorageState(service);
    const { bucket, key } = ctx.params;
    const resource = `/${bucket}/${key}`;
    const failure = state.failures.shift();
    if (failure && failure.mode === 'drop') {
      ctx.req.socket.destroy();
      return undefined;
    }
    if (failure) return s3Error(failure.status, failure.code, failure.message, resource);
    if (!BUCKET.test(bucket)) return s3Error(400, 'InvalidBucketName', 'The specified bucket is not valid.', resource);
    const refused = await verifySignature(ctx, state, resource);
    if (refused) return refused;
    if (Buffer.byteLength(key) > 1024) return s3Error(400, 'KeyTooLongError', 'Your key is too long', resource);
    const etag = `"${crypto.createHash('md5').update(ctx.body).digest('hex')}"`;
    const file = objectFile(bucket, key);
    // Stored before the answer, as S3 answers only for what it keeps; written aside and renamed,
    // so two uploads of one key never mix their bytes.
    const partial = `${file}.${crypto.randomBytes(6).toString('hex')}`;
    await fs.promises.writeFile(partial, ctx.body);
    await fs.promises.rename(partial, file);
    state.objects.set(`${bucket}/${key}`, {
      bucket, key, file, size: ctx.body.length, etag,
      contentType: ctx.headers['content-type'] || 'binary/octet-stream',
      stored: Date.now(),
    });
    return { status: 200, headers: { etag, 'x-amz-request-id': crypto.randomBytes(8).toString('hex').toUpperCase() } };
  }, { roles: ['resource'] });

  async function serve(object, resource) {
    if (!object) return s3Error(404, 'NoSuchKey', 'The specified key does not exist.', resource);
    const body = await fs.promises.readFile(object.file);
    return { status: 200, body, headers: { 'content-type': object.contentType, etag: object.etag } };
  }
  // The public URL with the resource host as assets host: the most recently stored object with
  // that key, whichever bucket holds it.
  service.route('GET', '/upload/*rest', (ctx) => {
    const key = `upload/${ctx.params.rest}`;
    let newest;
    for (const object of objectStorageState(service).objects.values()) {
      if (object.key === key && (!newest || object.stored >= newest.stored)) newest = object;
    }
    return serve(newest, `/${key}`);
  }, { roles: ['resource'] });
  service.route('GET', '/:bucket/upload/*rest', (ctx) => {
    const key = `upload/${ctx.params.rest}`;
    return serve(objectStorageState(service).objects.get(`${ctx.params.bucket}/${key}`), `/${ctx.params.bucket}/${key}`);
  }, { roles: ['resource'] });
}

module.exports = { install };
