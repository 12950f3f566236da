/*
 * Provides the coder definitions for the three group records declared in the header.
 */
#include "NuvloCore/Workspace/GroupData.h"

#include "NuvloCore/Coding/Coder.h"

NUVLO_DEFINE_RECORD_CODER(nuvlo::core::GroupData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::WorkspaceGroupsData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::WorkspaceMemoryGroupsData)
