// The bodies of VornaEngine.MovieTexture's internal calls: transport controls, readiness,
// looping, the movie's sound and its duration.
#include "GraphicsBindings.gen.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptTextures.h"

void MovieTexture_INTERNAL_CALL_Play(MovieTexture* self) { ResolvedTexture(self).Play(); }
void MovieTexture_INTERNAL_CALL_Pause(MovieTexture* self) { ResolvedTexture(self).Pause(); }
void MovieTexture_INTERNAL_CALL_Stop(MovieTexture* self) { ResolvedTexture(self).Stop(); }
mono_byte MovieTexture_get_isPlaying(MovieTexture& self) { return self.IsPlaying(); }
mono_byte MovieTexture_get_isReadyToPlay(MovieTexture& self) { return self.IsReadyToPlay(); }
mono_byte MovieTexture_get_loop(MovieTexture& self) { return self.GetLoop(); }
void MovieTexture_set_loop(MovieTexture& self, mono_byte value) { self.SetLoop(value != 0); }
Object* MovieTexture_get_audioClip(MovieTexture& self) { return Object::IDToPointer(self.GetAudioClip().GetInstanceID()); }
float MovieTexture_get_duration(MovieTexture& self) { return self.GetMovieDuration(); }
