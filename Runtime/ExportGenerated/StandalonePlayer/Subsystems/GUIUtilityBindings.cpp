// The bodies of VornaEngine.GUIUtility's internal calls: control ids of the GUI frame state.
#include "GUIUtilityBindings.gen.h"

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus)
{
    GUIFrameState* state = GetGUIStatePtr();
    return state != nullptr ? state->GetControlID(hint, focus) : GetSharedGUIControlState().nextPermanentID++;
}

int32_t GUIUtility_GetPermanentControlID()
{
    return GetSharedGUIControlState().nextPermanentID++;
}
