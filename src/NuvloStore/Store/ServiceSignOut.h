#pragma once

// Whether a store's last sign-out was the service's doing (it no longer accepted the sign-in,
// on the API or on a socket) rather than the user's: the sign-in window says why it is back.
// False again once a user is signed in, and for a store that never signed out so. Main thread.

namespace nuvlo::store {

class NuvloStore;

bool signedOutByService(const NuvloStore& store);

}  // namespace nuvlo::store
