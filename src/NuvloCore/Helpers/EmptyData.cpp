#include "NuvloCore/Helpers/EmptyData.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "NuvloCore/Coding/ValueReader.h"

nuvlo::EmptyData nuvlo::coding::Coder<nuvlo::EmptyData>::decode(const ValueReader&) { return {}; }

boost::json::value nuvlo::coding::Coder<nuvlo::EmptyData>::encode(const EmptyData&) { return boost::json::object(); }
