'use strict';
// Web pages for link previews, on the web host under /test-pages/: a page with og: meta tags,
// one without any, redirect chains of any length, a page that arrives too slowly, a page far
// larger than any preview reads (streamed without a length), and a redirect to a local file.

const OG_PAGE = `<!DOCTYPE html>
<html><head>
<meta charset="utf-8">
<title>Title element</title>
<meta property="og:title" content="Harbour &amp; Lights">
<meta property="og:description" content="Evening walks along the old harbour.">
<meta property="og:image" content="/test-images/wide.png">
</head><body><p>Hello</p></body></html>`;

const PLAIN_PAGE = '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><p>Nothing to see</p></body></html>';

const HUGE_HEAD = '<!DOCTYPE html><html><head><meta property="og:title" content="Start of a huge page"></head><body>';
const HUGE_TAIL = '<meta property="og:title" content="Past the cap"></body></html>';
const HUGE_FILLER_BYTES = 3 * 1024 * 1024;

function page(body, status = 200) {
  return { status, body, headers: { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' } };
}

function redirect(location) {
  return { status: 302, body: '', headers: { location } };
}

function install(service) {
  const roles = ['web'];
  const absolute = (ctx, path) => `https://${ctx.headers.host}${path}`;

  service.route('GET', '/test-pages/og.html', (ctx) => page(OG_PAGE.replace('/test-images/wide.png',
    absolute(ctx, '/test-images/wide.png'))), { roles });
  service.route('GET', '/test-pages/plain.html', () => page(PLAIN_PAGE), { roles });
  service.route('GET', '/test-pages/not-found.html', () => page(
    '<html><head><meta property="og:title" content="Missing page"></head></html>', 404), { roles });
  service.route('GET', '/test-pages/redirect-to-file', () => redirect('file:///etc/passwd'), { roles });

  // /test-pages/redirect/3 redirects three times, then lands on the og: page.
  service.route('GET', '/test-pages/redirect/:count', (ctx) => {
    const count = Number(ctx.params.count);
    return redirect(count > 1 ? `/test-pages/redirect/${count - 1}` : '/test-pages/og.html');
  }, { roles });

  // The head at once, then a byte every 200 ms for a minute: only a limit on the whole fetch ends it.
  service.route('GET', '/test-pages/slow.html', (ctx) => {
    ctx.res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
    ctx.res.write('<html><head><meta property="og:title" content="Slow page">');
    let sent = 0;
    const timer = setInterval(() => {
      if (++sent > 300 || ctx.res.destroyed) {
        clearInterval(timer);
        ctx.res.end('</head></html>');
        return;
      }
      ctx.res.write(' ');
    }, 200);
    ctx.res.on('close', () => clearInterval(timer));
    ctx.res.on('error', () => {});
    return undefined;
  }, { roles });

  service.route('GET', '/test-pages/huge.html', (ctx) => {
    ctx.res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
    ctx.res.on('error', () => {});
    const filler = Buffer.alloc(64 * 1024, 0x20);
    let sent = 0;
    ctx.res.write(HUGE_HEAD);
    const pump = () => {
      while (sent < HUGE_FILLER_BYTES) {
        if (ctx.res.destroyed) return;
        sent += filler.length;
        if (!ctx.res.write(filler)) return ctx.res.once('drain', pump);
      }
      ctx.res.end(HUGE_TAIL);
    };
    pump();
    return undefined;
  }, { roles });
}

module.exports = { install };
