'use strict';
// Images for the client's image loader, on the web host under /test-images/: good ones (PNG,
// JPEG), and the bad ones a loader must survive: a missing file, a truncated file, a small PNG
// declaring a 50,000 x 50,000 canvas (a decompression bomb), bodies larger than any image cap
// (with and without a length), and redirects to other schemes, down to plain http and to another
// good image.

const zlib = require('zlib');

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = (c & 1) ? (0xEDB88320 ^ (c >>> 1)) : (c >>> 1);
  return c >>> 0;
});

function crc32(buffer) {
  let crc = 0xFFFFFFFF;
  for (const byte of buffer) crc = CRC_TABLE[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

const SIGNATURE = Buffer.from('89504e470d0a1a0a', 'hex');

function header(width, height) {
  const data = Buffer.alloc(13);
  data.writeUInt32BE(width, 0);
  data.writeUInt32BE(height, 4);
  data[8] = 8; // bit depth
  data[9] = 2; // RGB
  return chunk('IHDR', data);
}

// An RGB PNG: left half red, right half blue.
function twoTonePNG(width, height) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) {
      const left = x < width / 2;
      row[1 + x * 3] = left ? 220 : 40;
      row[2 + x * 3] = left ? 60 : 90;
      row[3 + x * 3] = left ? 40 : 220;
    }
    rows.push(row);
  }
  return Buffer.concat([SIGNATURE, header(width, height), chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0))]);
}

// A valid header for width x height pixels followed by a few bytes of pixel data.
function bombPNG(width, height) {
  return Buffer.concat([SIGNATURE, header(width, height), chunk('IDAT', zlib.deflateSync(Buffer.alloc(64))),
    chunk('IEND', Buffer.alloc(0))]);
}

const JPEG = Buffer.from('/9j/4AAQSkZJRgABAQEAZABkAAD/2wBDAAUDBAQEAwUEBAQFBQUGBwwIBwcHBw8LCwkMEQ8SEhEPERETFhwXExQaFRERGCEYGh0dHx8fExciJCIeJBweHx7/2wBDAQUFBQcGBw4ICA4eFBEUHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh7/wAARCAAgADADASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDFooor4I/oAKo1eqjX6n4af8xP/bn/ALefjviz/wAwn/b/AP7YFFFFfqh+OF6iiiv5YP7FCqNXqo1+p+Gn/MT/ANuf+3n474s/8wn/AG//AO2BRRRX6ofjh//Z', 'base64');
const PNG = twoTonePNG(64, 48);
const WIDE_PNG = twoTonePNG(200, 100);
const BOMB = bombPNG(50000, 50000);
const LARGE = Buffer.alloc(3 * 1024 * 1024, 0x41);

function image(body, type) {
  return { status: 200, body, headers: { 'content-type': type, 'cache-control': 'no-store' } };
}

function redirect(location) {
  return { status: 302, body: '', headers: { location } };
}

function install(service) {
  const roles = ['web'];
  const routes = {
    'picture.png': () => image(PNG, 'image/png'),
    'wide.png': () => image(WIDE_PNG, 'image/png'),
    'picture.jpg': () => image(JPEG, 'image/jpeg'),
    'truncated.png': () => image(PNG.subarray(0, 60), 'image/png'),
    'bomb.png': () => image(BOMB, 'image/png'),
    'not-an-image.png': () => image(Buffer.from('<html>no picture here</html>'), 'image/png'),
    'large.png': () => image(LARGE, 'image/png'),
    'redirect-to-file': () => redirect('file:///etc/passwd'),
    'redirect-to-ftp': () => redirect('ftp://127.0.0.1/picture.png'),
    'redirect-to-data': () => redirect('data:image/png;base64,' + PNG.toString('base64')),
    'redirect-to-picture': () => redirect('/test-images/picture.png'),
  };
  // Down from https to plain http on the same host and port.
  routes['redirect-to-http'] = (ctx) => redirect(`http://${ctx.headers.host}/test-images/picture.png`);
  service.route('GET', '/test-images/:name', (ctx) => {
    const route = routes[ctx.params.name];
    return route ? route(ctx) : { status: 404, body: 'no such image', headers: { 'content-type': 'text/plain' } };
  }, { roles });

  // A large body without a length: the loader must stop it by counting what arrives.
  service.route('GET', '/test-images-stream/large.png', (ctx) => {
    ctx.res.writeHead(200, { 'content-type': 'image/png', 'cache-control': 'no-store' });
    let sent = 0;
    const pump = () => {
      while (sent < LARGE.length) {
        const slice = LARGE.subarray(sent, sent + 64 * 1024);
        sent += slice.length;
        if (!ctx.res.write(slice)) return ctx.res.once('drain', pump);
      }
      ctx.res.end();
    };
    ctx.res.on('error', () => {});
    pump();
    return undefined;
  }, { roles });
}

module.exports = { install };
