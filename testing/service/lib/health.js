'use strict';
// GET /health on every port: lets scripts and tests see that the service is up.
function install(service) {
  service.route('GET', '/health', () => ({ status: 200, json: { ok: true } }),
    { roles: Object.keys(service.ports) });
}
module.exports = { install };
