'use strict';
// A network outage as the client meets it: for a while every connection to any port of the
// service is cut, open ones at once and new ones as soon as they arrive, so requests, the
// workspace websocket and the agent socket all fail as on a dropped network; afterwards the
// service answers again with its data unchanged.
//
// Control: POST /__control/outage {seconds} starts an outage of that length (the control
// endpoint too is unreachable until it ends) -> {until: epoch milliseconds}. A reset ends it.
//
// A restart of the service is the same cut, and with newSecrets the service comes back with a
// new signing key and without the sessions it had issued (every token is refused from then on:
// 401 on the API and the websocket, "unauthorized" from the agent socket), while its data stays.
// Control: POST /__control/restart {seconds, newSecrets} -> {until, forgottenTokens}.

function install(service) {
  const sockets = new Set();
  let until = 0;
  let timer = null;

  const inOutage = () => Date.now() < until;
  const end = () => {
    until = 0;
    if (timer) clearTimeout(timer);
    timer = null;
  };
  service.onReset(end);

  // The servers exist once the service listens; every raw connection is watched from then on.
  const listen = service.listen;
  service.listen = async () => {
    await listen.call(service);
    for (const role of Object.keys(service.ports)) {
      service.server(role).on('connection', (socket) => {
        if (inOutage()) return socket.destroy();
        sockets.add(socket);
        socket.on('close', () => sockets.delete(socket));
      });
    }
  };

  // Cuts every connection for `length` seconds (none are refused afterwards when it is 0).
  const cut = (length) => {
    end();
    until = Date.now() + length * 1000;
    if (length > 0) timer = setTimeout(end, length * 1000);
    // After this answer is on its way: the control's own connection is cut with the rest.
    setImmediate(() => {
      for (const socket of sockets) socket.destroy();
      sockets.clear();
    });
    return until;
  };

  service.onControl('outage', ({ seconds }) => {
    const length = Number(seconds);
    if (!(length > 0 && length <= 600)) return { error: 'seconds must be between 0 and 600' };
    return { until: cut(length) };
  });

  service.onControl('restart', ({ seconds = 0, newSecrets = false } = {}) => {
    const length = Number(seconds);
    if (!(length >= 0 && length <= 600)) return { error: 'seconds must be between 0 and 600' };
    const forgottenTokens = newSecrets ? service.state.renewSecrets() : 0;
    return { until: cut(length), forgottenTokens };
  });
}

module.exports = { install };
