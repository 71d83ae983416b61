// The bodies of VornaEngine.Behaviour's internal calls.
#include "VornaEngineBehaviourBindings.gen.h"

mono_byte Behaviour_get_enabled(Behaviour& self)
{
    return self.GetEnabled() ? 1 : 0;
}

void Behaviour_set_enabled(Behaviour& self, mono_byte value)
{
    self.SetEnabled(value != 0);
}
