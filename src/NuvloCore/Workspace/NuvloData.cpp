/*
 * Generates the JSON coders of NuvloData and LocalProperties from their field lists.
 */
#include "NuvloCore/Workspace/NuvloData.h"

#include "NuvloCore/Coding/Coder.h"

NUVLO_DEFINE_RECORD_CODER(nuvlo::core::NuvloData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::NuvloData::LocalProperties)
