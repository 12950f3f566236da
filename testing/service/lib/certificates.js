'use strict';
// A test CA and a server certificate for 127.0.0.1/localhost, made once with the openssl tool.
// The client trusts this CA only when told to (NUVLO_EXTRA_CA_FILE); TLS checks stay on.

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

function openssl(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

function ensureCertificates(stateDir) {
  const dir = path.join(stateDir, 'tls');
  const caPath = path.join(dir, 'ca.pem');
  const keyPath = path.join(dir, 'server-key.pem');
  const certPath = path.join(dir, 'server.pem');
  if (!fs.existsSync(caPath) || !fs.existsSync(certPath) || !fs.existsSync(keyPath)) {
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
    openssl(['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca-key.pem', '-out', 'ca.pem',
      '-days', '3650', '-subj', '/CN=Nuvlo Local Test CA',
      '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign'], dir);
    openssl(['req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'server-key.pem', '-out', 'server.csr',
      '-subj', '/CN=127.0.0.1'], dir);
    fs.writeFileSync(path.join(dir, 'server.ext'),
      'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n');
    openssl(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca-key.pem', '-CAcreateserial',
      '-out', 'server.pem', '-days', '825', '-extfile', 'server.ext'], dir);
  }
  return {
    caPath,
    key: fs.readFileSync(keyPath),
    cert: fs.readFileSync(certPath),
  };
}

module.exports = { ensureCertificates };
