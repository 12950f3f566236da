'use strict';
// Browser sign-in on the web host: GET /app/authorization?third_party=<scheme>&state=<s> shows a
// sign-in form (e-mail and password of a seeded user); submitting it redirects the browser to
// <scheme>://callback?token=<bearer token of that user>&state=<s>. The token is one the API
// accepts (state.issueToken), so the client can use it at once. `state` is echoed only when the
// request carried one, as a deployed service may not.
//
// Control: POST /__control/signin {echoState: false} makes the redirect leave `state` out (until
// the next reset).

// A URI scheme (RFC 3986 section 3.1). Web and script schemes are refused: this page redirects
// only to an application's own scheme, never onward to another site.
const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]{0,63}$/;
const REFUSED_SCHEMES = new Set(['http', 'https', 'javascript', 'data', 'file', 'vbscript', 'blob', 'about']);

function validScheme(scheme) {
  return typeof scheme === 'string' && SCHEME.test(scheme) && !REFUSED_SCHEMES.has(scheme.toLowerCase());
}

function escapeHTML(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

function page(status, { scheme, state, message }) {
  const hidden = state === null ? '' : `<input type="hidden" name="state" value="${escapeHTML(state)}">`;
  const body = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Sign in</title></head>
<body>
<h1>Sign in</h1>
${message ? `<p class="error">${escapeHTML(message)}</p>` : ''}
<form method="post" action="/app/authorization">
<input type="hidden" name="third_party" value="${escapeHTML(scheme)}">
${hidden}
<label>E-mail <input type="email" name="username" autocomplete="username"></label>
<label>Password <input type="password" name="password" autocomplete="current-password"></label>
<button type="submit">Sign in</button>
</form>
</body></html>
`;
  return {
    status,
    body,
    headers: {
      'content-type': 'text/html; charset=utf-8',
      'cache-control': 'no-store',
      // form-action also governs where the submission may be redirected, so the application's
      // own scheme (validated above: a bare RFC 3986 scheme, nothing that could end the
      // directive) is allowed beside the page's origin, and nothing else.
      'content-security-policy': `default-src 'none'; form-action 'self' ${scheme}:`,
      'x-frame-options': 'DENY',
    },
  };
}

function install(service) {
  const state = service.state;
  let echoState = true;
  service.onReset(() => { echoState = true; });
  service.onControl('signin', (input) => {
    if (typeof input.echoState === 'boolean') echoState = input.echoState;
    return { echoState };
  });

  const badRequest = (message) => ({ status: 400, body: message, headers: { 'content-type': 'text/plain; charset=utf-8' } });

  service.route('GET', '/app/authorization', (ctx) => {
    const scheme = ctx.query.get('third_party');
    if (!validScheme(scheme)) return badRequest('third_party must be an application URL scheme');
    return page(200, { scheme, state: ctx.query.get('state'), message: '' });
  }, { roles: ['web'] });

  service.route('POST', '/app/authorization', (ctx) => {
    if (!/^application\/x-www-form-urlencoded/.test(ctx.headers['content-type'] || '')) {
      return badRequest('expected a form');
    }
    const form = new URLSearchParams(ctx.body.toString('utf8'));
    const scheme = form.get('third_party');
    if (!validScheme(scheme)) return badRequest('third_party must be an application URL scheme');
    const returnedState = form.get('state');
    const user = state.userByEmail(form.get('username') || '');
    if (!user || user.password !== form.get('password')) {
      return page(401, { scheme, state: returnedState, message: 'Wrong e-mail or password.' });
    }
    const query = new URLSearchParams({ token: state.issueToken(user.id) });
    if (returnedState !== null && echoState) query.set('state', returnedState);
    return {
      status: 302,
      headers: { location: `${scheme}://callback?${query}`, 'cache-control': 'no-store' },
    };
  }, { roles: ['web'] });
}

module.exports = { install };
