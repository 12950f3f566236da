/*
 * Generates the JSON coder of ViewInfo from its field list.
 */
#include "NuvloCore/Workspace/ViewInfo.h"

#include "NuvloCore/Coding/Coder.h"

NUVLO_DEFINE_RECORD_CODER(nuvlo::core::ViewInfo)
