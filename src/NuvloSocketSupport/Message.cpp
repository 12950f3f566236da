/*
 * Supplies what makeMessage does not take from its caller: the client meta, and an ID when none
 * was given.
 */
#include "NuvloSocketSupport/Message.h"

#include "NuvloCore/Identifier.h"
#include "OrvaneEssentials/Bundle.h"

namespace nuvlo::socketsupport {

MessageMeta clientMeta() { return MessageMeta{std::nullopt, "SwifyNuvlo " + orvane::essentials::bundleShortVersion()}; }

std::string freshMessageID() { return core::makeUUIDString(); }

}  // namespace nuvlo::socketsupport
