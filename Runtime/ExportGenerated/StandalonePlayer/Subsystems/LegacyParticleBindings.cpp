// The bodies of VornaEngine.ParticleEmitter, ParticleAnimator and ParticleRenderer. Particles cross
// as the managed Particle record: angles in degrees and colours as floats, converted by the emitter.
#include "GraphicsBindings.gen.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
float NotNegative(float value) { return value < 0.0f ? 0.0f : value; }
}  // namespace

mono_byte ParticleEmitter_get_emit(ParticleEmitter& self) { return self.IsEmitting(); }
void ParticleEmitter_set_emit(ParticleEmitter& self, mono_byte value) { self.SetEmit(value != 0); }
float ParticleEmitter_get_minSize(ParticleEmitter& self) { return self.minSize; }
void ParticleEmitter_set_minSize(ParticleEmitter& self, float value) { self.minSize = NotNegative(value); }
float ParticleEmitter_get_maxSize(ParticleEmitter& self) { return self.maxSize; }
void ParticleEmitter_set_maxSize(ParticleEmitter& self, float value) { self.maxSize = NotNegative(value); }
float ParticleEmitter_get_minEnergy(ParticleEmitter& self) { return self.minEnergy; }
void ParticleEmitter_set_minEnergy(ParticleEmitter& self, float value) { self.minEnergy = NotNegative(value); }
float ParticleEmitter_get_maxEnergy(ParticleEmitter& self) { return self.maxEnergy; }
void ParticleEmitter_set_maxEnergy(ParticleEmitter& self, float value) { self.maxEnergy = NotNegative(value); }
float ParticleEmitter_get_minEmission(ParticleEmitter& self) { return self.minEmission; }
void ParticleEmitter_set_minEmission(ParticleEmitter& self, float value) { self.minEmission = NotNegative(value); }
float ParticleEmitter_get_maxEmission(ParticleEmitter& self) { return self.maxEmission; }
void ParticleEmitter_set_maxEmission(ParticleEmitter& self, float value) { self.maxEmission = NotNegative(value); }
float ParticleEmitter_get_emitterVelocityScale(ParticleEmitter& self) { return self.emitterVelocityScale; }
void ParticleEmitter_set_emitterVelocityScale(ParticleEmitter& self, float value) { self.emitterVelocityScale = value; }
void ParticleEmitter_INTERNAL_get_worldVelocity(ParticleEmitter& self, Vector3f& value) { value = self.worldVelocity; }
void ParticleEmitter_INTERNAL_set_worldVelocity(ParticleEmitter& self, const Vector3f& value) { self.worldVelocity = value; }
void ParticleEmitter_INTERNAL_get_localVelocity(ParticleEmitter& self, Vector3f& value) { value = self.localVelocity; }
void ParticleEmitter_INTERNAL_set_localVelocity(ParticleEmitter& self, const Vector3f& value) { self.localVelocity = value; }
void ParticleEmitter_INTERNAL_get_rndVelocity(ParticleEmitter& self, Vector3f& value) { value = self.rndVelocity; }
void ParticleEmitter_INTERNAL_set_rndVelocity(ParticleEmitter& self, const Vector3f& value) { self.rndVelocity = value; }
mono_byte ParticleEmitter_get_useWorldSpace(ParticleEmitter& self) { return self.GetUseWorldSpace(); }
void ParticleEmitter_set_useWorldSpace(ParticleEmitter& self, mono_byte value) { self.SetUseWorldSpace(value != 0); }
mono_byte ParticleEmitter_get_rndRotation(ParticleEmitter& self) { return self.rndRotation; }
void ParticleEmitter_set_rndRotation(ParticleEmitter& self, mono_byte value) { self.rndRotation = value != 0; }
float ParticleEmitter_get_angularVelocity(ParticleEmitter& self) { return self.angularVelocity; }
void ParticleEmitter_set_angularVelocity(ParticleEmitter& self, float value) { self.angularVelocity = value; }
float ParticleEmitter_get_rndAngularVelocity(ParticleEmitter& self) { return self.rndAngularVelocity; }
void ParticleEmitter_set_rndAngularVelocity(ParticleEmitter& self, float value) { self.rndAngularVelocity = NotNegative(value); }
mono_byte ParticleEmitter_get_enabled(ParticleEmitter& self) { return self.GetEnabled(); }
void ParticleEmitter_set_enabled(ParticleEmitter& self, mono_byte value) { self.SetEnabled(value != 0); }

MonoArray* ParticleEmitter_get_particles(ParticleEmitter& self)
{
    const size_t count = self.GetParticleCount();
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().particle, count, sizeof(EmitterScriptParticle));
    if (array != nullptr && count != 0)
        self.ReadParticles(GetScriptingArrayData<EmitterScriptParticle>(array), 0, int(count));
    return array;
}
void ParticleEmitter_set_particles(ParticleEmitter& self, MonoArray* value)
{
    const size_t count = GetScriptingArraySize(value);
    self.WriteParticles(count != 0 ? GetScriptingArrayData<EmitterScriptParticle>(value) : nullptr,
                        int(std::min<size_t>(count, 0x7fffffff)));
}
int32_t ParticleEmitter_get_particleCount(ParticleEmitter& self) { return int32_t(self.GetParticleCount()); }
// A destroyed or never-bound emitter raises, as every other call on it does.
void ParticleEmitter_INTERNAL_CALL_ClearParticles(ParticleEmitter* self)
{
    if (self == nullptr)
        RaiseNullExceptionObject(nullptr);
    self->ClearParticles();
}
void ParticleEmitter_Emit2(ParticleEmitter& self, int32_t count) { self.EmitResetEmitterPos(count); }
void ParticleEmitter_Emit3(ParticleEmitter& self, const EmitterScriptEmitArguments& args) { self.EmitSingle(args); }
void ParticleEmitter_Simulate(ParticleEmitter& self, float deltaTime) { self.UpdateParticleSystem(deltaTime); }

mono_byte ParticleAnimator_get_doesAnimateColor(ParticleAnimator& self) { return self.doesAnimateColor; }
void ParticleAnimator_set_doesAnimateColor(ParticleAnimator& self, mono_byte value) { self.doesAnimateColor = value != 0; }
void ParticleAnimator_INTERNAL_get_worldRotationAxis(ParticleAnimator& self, Vector3f& value) { value = self.worldRotationAxis; }
void ParticleAnimator_INTERNAL_set_worldRotationAxis(ParticleAnimator& self, const Vector3f& value) { self.worldRotationAxis = value; }
void ParticleAnimator_INTERNAL_get_localRotationAxis(ParticleAnimator& self, Vector3f& value) { value = self.localRotationAxis; }
void ParticleAnimator_INTERNAL_set_localRotationAxis(ParticleAnimator& self, const Vector3f& value) { self.localRotationAxis = value; }
float ParticleAnimator_get_sizeGrow(ParticleAnimator& self) { return self.sizeGrow; }
void ParticleAnimator_set_sizeGrow(ParticleAnimator& self, float value) { self.sizeGrow = value; }
void ParticleAnimator_INTERNAL_get_rndForce(ParticleAnimator& self, Vector3f& value) { value = self.rndForce; }
void ParticleAnimator_INTERNAL_set_rndForce(ParticleAnimator& self, const Vector3f& value) { self.rndForce = value; }
void ParticleAnimator_INTERNAL_get_force(ParticleAnimator& self, Vector3f& value) { value = self.force; }
void ParticleAnimator_INTERNAL_set_force(ParticleAnimator& self, const Vector3f& value) { self.force = value; }
float ParticleAnimator_get_damping(ParticleAnimator& self) { return self.damping; }
void ParticleAnimator_set_damping(ParticleAnimator& self, float value) { self.damping = value; }
mono_byte ParticleAnimator_get_autodestruct(ParticleAnimator& self) { return self.GetAutodestructState() != 0; }
void ParticleAnimator_set_autodestruct(ParticleAnimator& self, mono_byte value) { self.SetAutodestruct(value != 0); }
MonoArray* ParticleAnimator_get_colorAnimation(ParticleAnimator& self)
{
    ColorRGBAf colors[ParticleAnimator::kColorKeys];
    self.GetColorAnimation(colors);
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().color, ParticleAnimator::kColorKeys, sizeof(ColorRGBAf));
    if (array != nullptr)
        std::memcpy(GetScriptingArrayData<ColorRGBAf>(array), colors, sizeof(colors));
    return array;
}
// The array is checked before self is resolved.
void ParticleAnimator_set_colorAnimation(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullException("(null)");
    if (GetScriptingArraySize(value) != size_t(ParticleAnimator::kColorKeys))
        RaiseEngineException(" Array needs to contain exactly 5 Colors for colorAnimation.");
    GetNativeObjectOrThrow<ParticleAnimator>(self).SetColorAnimation(GetScriptingArrayData<ColorRGBAf>(value));
}

int32_t ParticleRenderer_get_particleRenderMode(ParticleRenderer& self) { return self.m_StretchParticles; }
void ParticleRenderer_set_particleRenderMode(ParticleRenderer& self, int32_t value) { self.m_StretchParticles = value; }
float ParticleRenderer_get_lengthScale(ParticleRenderer& self) { return self.m_LengthScale; }
void ParticleRenderer_set_lengthScale(ParticleRenderer& self, float value) { self.m_LengthScale = value; }
float ParticleRenderer_get_velocityScale(ParticleRenderer& self) { return self.m_VelocityScale; }
void ParticleRenderer_set_velocityScale(ParticleRenderer& self, float value) { self.m_VelocityScale = value; }
float ParticleRenderer_get_cameraVelocityScale(ParticleRenderer& self) { return self.m_CameraVelocityScale; }
void ParticleRenderer_set_cameraVelocityScale(ParticleRenderer& self, float value) { self.m_CameraVelocityScale = value; }
float ParticleRenderer_get_maxParticleSize(ParticleRenderer& self) { return self.m_MaxParticleSize; }
void ParticleRenderer_set_maxParticleSize(ParticleRenderer& self, float value) { self.m_MaxParticleSize = value; }
int32_t ParticleRenderer_get_uvAnimationXTile(ParticleRenderer& self) { return self.m_UVAnimation.xTile; }
void ParticleRenderer_set_uvAnimationXTile(ParticleRenderer& self, int32_t value) { self.SetUVAnimationXTile(value); }
int32_t ParticleRenderer_get_uvAnimationYTile(ParticleRenderer& self) { return self.m_UVAnimation.yTile; }
void ParticleRenderer_set_uvAnimationYTile(ParticleRenderer& self, int32_t value) { self.SetUVAnimationYTile(value); }
float ParticleRenderer_get_uvAnimationCycles(ParticleRenderer& self) { return self.m_UVAnimation.cycles; }
void ParticleRenderer_set_uvAnimationCycles(ParticleRenderer& self, float value) { self.SetUVAnimationCycles(value); }
MonoArray* ParticleRenderer_get_uvTiles(ParticleRenderer& self)
{
    const size_t count = self.GetUVFrames() != nullptr ? size_t(std::max(self.GetUVFrameCount(), 0)) : 0;
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().rect, count, sizeof(Rectf));
    if (array != nullptr && count != 0)
        std::memcpy(GetScriptingArrayData<Rectf>(array), self.GetUVFrames(), count * sizeof(Rectf));
    return array;
}
// The array is checked before self is resolved.
void ParticleRenderer_set_uvTiles(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullException("(null)");
    const size_t count = GetScriptingArraySize(value);
    GetNativeObjectOrThrow<ParticleRenderer>(self).SetUVFrames(count != 0 ? GetScriptingArrayData<Rectf>(value) : nullptr, int(count));
}
