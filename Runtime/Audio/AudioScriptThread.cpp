#include "Runtime/Audio/AudioScriptThread.h"
#include "PlatformDependent/Win/MonoLoader.h"

void AttachAudioThreadToScripting(MonoDomain* domain)
{
    // On a thread already attached, attaching only enters the domain.
    if (domain != nullptr && mono_domain_get() != domain)
        mono_thread_attach(domain);
}
