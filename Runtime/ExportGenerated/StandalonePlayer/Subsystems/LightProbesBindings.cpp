// The bodies of VornaEngine.LightProbes: the baked positions and coefficients (27 floats a probe)
// and the probe interpolated at a position.
#include "GraphicsBindings.gen.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
const int kProbeCoefficientCount = 27;
}  // namespace

MonoArray* LightProbes_get_positions(LightProbes& self)
{
    const LightProbes::Positions& positions = self.GetPositions();
    return CreateScriptingArrayStride<Vector3f>(positions.empty() ? nullptr : positions.data(), positions.size(),
                                                GetCommonScriptingClasses().vector3, sizeof(Vector3f));
}

// Probe count x 27 floats; a stored list of fewer sets than probes gives only the sets it holds.
MonoArray* LightProbes_get_coefficients(LightProbes& self)
{
    const LightProbes::Coefficients& coefficients = self.GetCoefficients();
    const size_t sets = std::min(size_t(self.GetPositionsSize()), coefficients.size());
    const size_t count = sets * kProbeCoefficientCount;
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().floatSingle, count, sizeof(float));
    if (array != nullptr && count != 0)
        std::memcpy(GetScriptingArrayData<float>(array), coefficients.data(), count * sizeof(float));
    return array;
}

void LightProbes_set_coefficients(LightProbes& self, MonoArray* value)
{
    const size_t count = GetScriptingArraySize(value);
    if (count != size_t(self.GetPositionsSize()) * kProbeCoefficientCount)
        RaiseArgumentException("%s", "Coefficients array must have probeCount*9*3 elements");
    // A set without probes takes an empty list, which the asset also answers with a valid pointer.
    static const float kNoCoefficients[1] = { 0.0f };
    self.SetBakedCoefficients(value != nullptr ? GetScriptingArrayData<float>(value) : kNoCoefficients, int(count));
}

int32_t LightProbes_get_count(LightProbes& self) { return self.GetPositionsSize(); }
int32_t LightProbes_get_cellCount(LightProbes& self) { return self.GetTetrahedraSize(); }

void LightProbes_INTERNAL_CALL_GetInterpolatedLightProbe(MonoObject* self, const Vector3f& position, Renderer* renderer,
                                                        MonoArray* coefficients)
{
    if (GetScriptingArraySize(coefficients) != size_t(kProbeCoefficientCount))
        RaiseArgumentException("%s", "Coefficients array must have 9*3 elements");
    LightProbes& probes = GetNativeObjectOrThrow<LightProbes>(self);
    int cell = -1;
    float weights[4];
    float hullValue = 0.0f;
    probes.GetInterpolatedLightProbe(position, renderer, GetScriptingArrayData<float>(coefficients), cell, weights,
                                     hullValue);
}
