/*
 * Codes the payload without fields: decoding ignores its reader, so any value is accepted, and
 * encoding gives an empty object.
 */
#include "NuvloCore/Helpers/EmptyData.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "NuvloCore/Coding/ValueReader.h"

nuvlo::core::EmptyData nuvlo::core::coding::Coder<nuvlo::core::EmptyData>::decode(const ValueReader&) { return {}; }

boost::json::value nuvlo::core::coding::Coder<nuvlo::core::EmptyData>::encode(const EmptyData&) { return boost::json::object(); }
