'use strict';
// Update feeds on the resource role. The release feed lists a newer and an older version than
// the client's own (1.0.0); the legacy feed, read by the reinstall check, has no 0.2.0 entry
// unless a test sets one.
//
//   GET /packages/nuvlo_capture/linux/appcast.xml
//   GET /packages/nuvlo_capture/linux-legacy/appcast.xml
//
// Control: POST /__control/appcast/feed {path, xml} -> serves `xml` at `path` until the next
// reset (any path under /packages/).

const RELEASE = '/packages/nuvlo_capture/linux/appcast.xml';
const LEGACY = '/packages/nuvlo_capture/linux-legacy/appcast.xml';

function item(version, shortVersion, link) {
  return `    <item>
      <title>Nuvlo Capture ${shortVersion}</title>
      <link>${link}</link>
      <appcast:version>${version}</appcast:version>
      <appcast:shortVersionString>${shortVersion}</appcast:shortVersionString>
    </item>
`;
}

function feed(items) {
  return `<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:appcast="urn:nuvlo:appcast">
  <channel>
    <title>Nuvlo Capture</title>
${items.join('')}  </channel>
</rss>
`;
}

function install(service) {
  let feeds = {};
  service.onReset(() => {
    const download = `https://127.0.0.1:${service.ports.web}/download`;
    feeds = {
      [RELEASE]: feed([item('0.9.0', '0.9', download), item('1.10.0', '1.10', download)]),
      [LEGACY]: feed([item('0.1.9', '0.1.9', download)]),
    };
  });

  service.route('GET', '/packages/*rest', (ctx) => {
    const xml = feeds[ctx.path];
    if (xml === undefined) return { status: 404, json: { message: 'no feed' } };
    return { status: 200, body: xml, headers: { 'content-type': 'application/rss+xml; charset=utf-8' } };
  }, { roles: ['resource'] });

  service.onControl('appcast/feed', ({ path, xml }) => {
    if (typeof path !== 'string' || !path.startsWith('/packages/') || typeof xml !== 'string') {
      throw new Error('appcast/feed needs {path under /packages/, xml}');
    }
    feeds[path] = xml;
    return { ok: true };
  });
}

module.exports = { install };
