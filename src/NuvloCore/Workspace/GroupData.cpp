#include "NuvloCore/Workspace/GroupData.h"

#include "NuvloCore/Coding/Coder.h"

NUVLO_DEFINE_RECORD_CODER(nuvlo::GroupData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::WorkspaceGroupsData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::WorkspaceMemoryGroupsData)
