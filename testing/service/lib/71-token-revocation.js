'use strict';
// Revoking a user's sign-ins, as an administrator or a password change does: every bearer token
// issued to the user stops being accepted by the API (401) and by the websockets' handshakes.
// Connections already open stay open, as they would on a deployed service until they reconnect.
//
// Control: POST /__control/tokens/revoke {email} -> {revoked: number of tokens}

function install(service) {
  const state = service.state;
  service.onControl('tokens/revoke', ({ email }) => {
    const user = state.userByEmail(email || '');
    if (!user) return { error: `no user ${email}` };
    let revoked = 0;
    for (const [token, userId] of [...state.db.tokens]) {
      if (userId !== user.id) continue;
      state.revokeToken(token);
      revoked += 1;
    }
    return { revoked };
  });
}

module.exports = { install };
