// The bodies of VornaEngine.Application's internal calls.
#include "VornaEngineApplicationBindings.gen.h"

// The message loop sees the flag at its next turn and ends the player after
// "OnApplicationQuit" unless a script clears it meanwhile.
void Application_Quit()
{
    GetInputManager().SetShouldQuit(true);
}
