/*
 * Generates the JSON coder of TokenInfo from its field list.
 */
#include "NuvloCore/Workspace/TokenInfo.h"

#include "NuvloCore/Coding/Coder.h"

NUVLO_DEFINE_RECORD_CODER(nuvlo::core::TokenInfo)
