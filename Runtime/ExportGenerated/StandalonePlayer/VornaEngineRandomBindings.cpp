// The bodies of VornaEngine.Random's internal calls, all drawing from the global generator.
#include "VornaEngineRandomBindings.gen.h"

int32_t Random_get_seed() { return int32_t(GetGlobalRandom().GetWord(0)); }
void Random_set_seed(int32_t value) { GetGlobalRandom().SetSeed(uint32_t(value)); }
float Random_Range(float min, float max) { return RangedRandom(GetGlobalRandom(), min, max); }
int32_t Random_RandomRangeInt(int32_t min, int32_t max) { return RandomIntRange(GetGlobalRandom(), min, max); }
float Random_get_value() { return GetGlobalRandom().GetFloat(); }
void Random_get_insideUnitSphere(Vector3f& value) { value = RandomPointInsideUnitSphere(GetGlobalRandom()); }
void Random_GetRandomUnitCircle(Vector2f& output) { output = RandomPointInsideUnitCircle(GetGlobalRandom()); }
void Random_get_onUnitSphere(Vector3f& value) { value = RandomUnitVector(GetGlobalRandom()); }
void Random_get_rotation(Quaternionf& value) { value = RandomQuaternion(GetGlobalRandom()); }
void Random_get_rotationUniform(Quaternionf& value) { value = RandomQuaternionUniform(GetGlobalRandom()); }
