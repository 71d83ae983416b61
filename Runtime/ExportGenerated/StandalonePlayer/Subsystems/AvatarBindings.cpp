// The bodies of the avatar's internal calls: they forward to the native Avatar, whose setters
// do nothing on an avatar without a usable constant.
#include "AvatarBindings.gen.h"

mono_byte Avatar_get_isValid(Avatar& self) { return self.IsValid() ? 1 : 0; }

mono_byte Avatar_get_isHuman(Avatar& self) { return self.IsHuman() ? 1 : 0; }

void Avatar_SetMuscleMinMax(Avatar& self, int32_t muscleId, float min, float max) { self.SetMuscleMinMax(muscleId, min, max); }

void Avatar_SetParameter(Avatar& self, int32_t parameterId, float value) { self.SetParameter(parameterId, value); }
