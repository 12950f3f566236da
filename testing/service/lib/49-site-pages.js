'use strict';
// The product site's own pages that the sign-in window links to, on the web host:
//
//   GET /terms     the terms of service
//   GET /privacy   the privacy policy
//
// The real site serves its legal texts there; this local deployment has none to give, so each
// page says what it stands for and where the real text lives. Static HTML, no script.

const PRODUCT = 'Nuvlo Capture';

function page(title, paragraphs) {
  const body = paragraphs.map((text) => `<p>${text}</p>`).join('\n');
  return {
    status: 200,
    body: `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${title}</title></head>
<body>
<h1>${title}</h1>
${body}
</body></html>
`,
    headers: {
      'content-type': 'text/html; charset=utf-8',
      'cache-control': 'no-store',
      'content-security-policy': "default-src 'none'; style-src 'unsafe-inline'",
      'x-content-type-options': 'nosniff',
    },
  };
}

function install(service) {
  const roles = ['web'];
  service.route('GET', '/terms', () => page('Terms of service', [
    `These are the terms under which you use ${PRODUCT} and its workspace service.`,
    'This copy of the service runs on your own machine for testing; the terms of a real deployment are published on its site at this address.',
  ]), { roles });
  service.route('GET', '/privacy', () => page('Privacy Policy', [
    `This policy says what ${PRODUCT} and its workspace service keep of your data and why.`,
    'This copy of the service runs on your own machine for testing and sends nothing elsewhere; the policy of a real deployment is published on its site at this address.',
  ]), { roles });
}

module.exports = { install };
