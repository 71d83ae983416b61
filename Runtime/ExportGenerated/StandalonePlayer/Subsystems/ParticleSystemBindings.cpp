// The bodies of VornaEngine.ParticleSystem and VornaEngine.ParticleSystemRenderer. A particle system
// is resolved, the frame's particle update jobs are waited for, and it is resolved again (a job's
// finishing step may have destroyed it) before anything is read or written.
#include "ParticleSystemBindingsBindings.gen.h"

#include <algorithm>
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Gives scripts access to native particle systems and their renderers. Every particle system call
// takes the managed object and goes through SyncedSystem, which yields a live native reference
// once the update jobs are done; the one-line bodies then make a single native call on it. The
// particle array calls work out a count before handing over the managed array's storage. The
// renderer calls receive a native reference that is already resolved and do not wait for jobs in
// their bodies.
ParticleSystem& SyncedSystem(MonoObject* self)
{
    // The result is dropped on purpose: this call only makes a dead or missing object throw before
    // time is spent waiting. Its reference must not be kept across the sync.
    GetNativeObjectOrThrow<ParticleSystem>(self);
    // Called on the class, not on one system, so even a plain property read waits for the particle
    // jobs.
    ParticleSystem::SyncJobs();
    // The reference to use is taken after the wait; one from the first lookup could point at an
    // object that a job's finishing step has destroyed.
    return GetNativeObjectOrThrow<ParticleSystem>(self);
}
}  // namespace

// The reference from SyncedSystem is used at once and not stored. Each property access syncs anew,
// so a script that reads ten properties passes through the wait ten times.
float ParticleSystem_get_startDelay(MonoObject* self) { return SyncedSystem(self).GetStartDelay(); }
void ParticleSystem_set_startDelay(MonoObject* self, float value) { SyncedSystem(self).SetStartDelay(value); }
mono_byte ParticleSystem_get_isPlaying(MonoObject* self) { return SyncedSystem(self).IsPlaying(); }
mono_byte ParticleSystem_get_isStopped(MonoObject* self) { return SyncedSystem(self).IsStopped(); }
mono_byte ParticleSystem_get_isPaused(MonoObject* self) { return SyncedSystem(self).IsPaused(); }
mono_byte ParticleSystem_get_loop(MonoObject* self) { return SyncedSystem(self).GetLoop(); }
// Managed booleans arrive as bytes; comparing with zero makes any non-zero byte true, so 1 and 255
// both turn looping on.
void ParticleSystem_set_loop(MonoObject* self, mono_byte value) { SyncedSystem(self).SetLoop(value != 0); }
mono_byte ParticleSystem_get_playOnAwake(MonoObject* self) { return SyncedSystem(self).GetPlayOnAwake(); }
void ParticleSystem_set_playOnAwake(MonoObject* self, mono_byte value) { SyncedSystem(self).SetPlayOnAwake(value != 0); }
float ParticleSystem_get_time(MonoObject* self) { return SyncedSystem(self).GetTime(); }
// The value is handed on unchanged; a range limit, if one is wanted, belongs in the native setter.
void ParticleSystem_set_time(MonoObject* self, float value) { SyncedSystem(self).SetTime(value); }
float ParticleSystem_get_duration(MonoObject* self) { return SyncedSystem(self).GetLengthInSec(); }
float ParticleSystem_get_playbackSpeed(MonoObject* self) { return SyncedSystem(self).GetPlaybackSpeed(); }
void ParticleSystem_set_playbackSpeed(MonoObject* self, float value) { SyncedSystem(self).SetPlaybackSpeed(value); }
// Narrowed to the signed 32-bit integer the script side expects.
int32_t ParticleSystem_get_particleCount(MonoObject* self) { return int32_t(SyncedSystem(self).GetParticleCount()); }
mono_byte ParticleSystem_get_enableEmission(MonoObject* self) { return SyncedSystem(self).GetEnableEmission(); }
void ParticleSystem_set_enableEmission(MonoObject* self, mono_byte value) { SyncedSystem(self).SetEnableEmission(value != 0); }
float ParticleSystem_get_emissionRate(MonoObject* self) { return SyncedSystem(self).GetEmissionRate(); }
void ParticleSystem_set_emissionRate(MonoObject* self, float value) { SyncedSystem(self).SetEmissionRate(value); }
float ParticleSystem_get_startSpeed(MonoObject* self) { return SyncedSystem(self).GetStartSpeed(); }
void ParticleSystem_set_startSpeed(MonoObject* self, float value) { SyncedSystem(self).SetStartSpeed(value); }
float ParticleSystem_get_startSize(MonoObject* self) { return SyncedSystem(self).GetStartSize(); }
void ParticleSystem_set_startSize(MonoObject* self, float value) { SyncedSystem(self).SetStartSize(value); }
// The colour is written through the caller's reference, not returned. The right side is evaluated
// by a call that can throw, in which case the caller's colour is left untouched.
void ParticleSystem_INTERNAL_get_startColor(MonoObject* self, ColorRGBAf& value) { value = SyncedSystem(self).GetStartColor(); }
void ParticleSystem_INTERNAL_set_startColor(MonoObject* self, const ColorRGBAf& value) { SyncedSystem(self).SetStartColor(value); }
float ParticleSystem_get_startRotation(MonoObject* self) { return SyncedSystem(self).GetStartRotation(); }
void ParticleSystem_set_startRotation(MonoObject* self, float value) { SyncedSystem(self).SetStartRotation(value); }
float ParticleSystem_get_startLifetime(MonoObject* self) { return SyncedSystem(self).GetStartLifetime(); }
void ParticleSystem_set_startLifetime(MonoObject* self, float value) { SyncedSystem(self).SetStartLifetime(value); }
float ParticleSystem_get_gravityModifier(MonoObject* self) { return SyncedSystem(self).GetGravityModifier(); }
void ParticleSystem_set_gravityModifier(MonoObject* self, float value) { SyncedSystem(self).SetGravityModifier(value); }
uint32_t ParticleSystem_get_randomSeed(MonoObject* self) { return SyncedSystem(self).GetRandomSeed(); }
void ParticleSystem_set_randomSeed(MonoObject* self, uint32_t value) { SyncedSystem(self).SetRandomSeed(value); }

// The whole array unless size names a shorter part of it; a null array removes every particle.
void ParticleSystem_SetParticles(MonoObject* self, MonoArray* particles, int32_t size)
{
    // Resolved before the array is looked at, so a dead system throws whatever the array holds.
    ParticleSystem& system = SyncedSystem(self);
    const size_t length = GetScriptingArraySize(particles);
    // Picks the record count. With an array of 10, size 4 gives 4, while 12 or -1 gives 10. Size 0
    // is a valid shorter part and gives 0, which clears the system just as an empty array does.
    const size_t n = size >= 0 && size_t(size) <= length ? size_t(size) : length;
    // The data pointer is fetched only when there is something to read, so a null or empty array
    // is never asked for its storage; the system then gets a null pointer with count 0.
    ParticleSystemScriptParticle* records = n != 0 ? GetScriptingArrayData<ParticleSystemScriptParticle>(particles) : nullptr;
    system.SetParticles(records, int(n));
}
// Fills at most the array's length; records past the particle count stay as they were.
int32_t ParticleSystem_GetParticles(MonoObject* self, MonoArray* particles)
{
    ParticleSystem& system = SyncedSystem(self);
    // The smaller of the two sizes bounds the copy, so it stays inside the managed array. An array
    // of 100 with 30 live particles gives 30; an array of 10 with the same system gives 10. The
    // particle count is read after the sync, so no running update job changes it in between.
    const size_t n = std::min(GetScriptingArraySize(particles), system.GetParticleCount());
    ParticleSystemScriptParticle* records = n != 0 ? GetScriptingArrayData<ParticleSystemScriptParticle>(particles) : nullptr;
    // The script receives the number the system reports, which tells it how many leading records
    // to read.
    return system.GetParticles(records, int(n));
}
// The time step goes through as given; only the restart byte is turned into a boolean.
void ParticleSystem_Internal_Simulate(MonoObject* self, float t, mono_byte restart) { SyncedSystem(self).Simulate(t, restart != 0); }
void ParticleSystem_Internal_Play(MonoObject* self) { SyncedSystem(self).Play(true); }
void ParticleSystem_Internal_Stop(MonoObject* self) { SyncedSystem(self).Stop(); }
void ParticleSystem_Internal_Pause(MonoObject* self) { SyncedSystem(self).Pause(); }
void ParticleSystem_Internal_Clear(MonoObject* self) { SyncedSystem(self).Clear(true); }
mono_byte ParticleSystem_Internal_IsAlive(MonoObject* self) { return SyncedSystem(self).IsAlive(); }
void ParticleSystem_INTERNAL_CALL_Emit(MonoObject* self, ParticleSystemScriptParticle& particle)
{
    // Synced before the record is touched: if the object is gone the call throws and the caller's
    // lifetime stays as it was.
    ParticleSystem& system = SyncedSystem(self);
    // The lifetime clamp reaches the caller's record, as SetParticles does.
    particle.lifetime = std::min(particle.lifetime, particle.startLifetime);
    // Emitted after the clamp, so remaining life never exceeds the starting life for ordinary
    // values: lifetime 8 with startLifetime 5 goes in as 5, while lifetime 3 stays 3.
    system.EmitParticle(particle);
}
// Emits by number, with the system's own settings instead of a caller's record; the count is not
// checked here.
void ParticleSystem_Internal_Emit(MonoObject* self, int32_t count) { SyncedSystem(self).Emit(count); }

// The mode crosses as a plain integer in both directions and is not tested against a list of modes
// here.
int32_t ParticleSystemRenderer_get_renderMode(ParticleSystemRenderer& self) { return self.GetRenderMode(); }
void ParticleSystemRenderer_set_renderMode(ParticleSystemRenderer& self, int32_t value) { self.SetRenderMode(value); }
float ParticleSystemRenderer_get_lengthScale(ParticleSystemRenderer& self) { return self.GetLengthScale(); }
void ParticleSystemRenderer_set_lengthScale(ParticleSystemRenderer& self, float value) { self.SetLengthScale(value); }
float ParticleSystemRenderer_get_velocityScale(ParticleSystemRenderer& self) { return self.GetVelocityScale(); }
void ParticleSystemRenderer_set_velocityScale(ParticleSystemRenderer& self, float value) { self.SetVelocityScale(value); }
float ParticleSystemRenderer_get_cameraVelocityScale(ParticleSystemRenderer& self) { return self.GetCameraVelocityScale(); }
void ParticleSystemRenderer_set_cameraVelocityScale(ParticleSystemRenderer& self, float value) { self.SetCameraVelocityScale(value); }
float ParticleSystemRenderer_get_maxParticleSize(ParticleSystemRenderer& self) { return self.GetMaxParticleSize(); }
void ParticleSystemRenderer_set_maxParticleSize(ParticleSystemRenderer& self, float value) { self.SetMaxParticleSize(value); }
// The static cast makes no run-time class test; a null mesh stays null.
Mesh* ParticleSystemRenderer_get_mesh(ParticleSystemRenderer& self) { return static_cast<Mesh*>(self.GetMesh()); }
// The instance ID is stored without a class test.
void ParticleSystemRenderer_set_mesh(ParticleSystemRenderer& self, int32_t value) { self.SetMesh(PPtr<Mesh>(value)); }
