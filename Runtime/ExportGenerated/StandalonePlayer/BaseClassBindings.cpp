// The bodies of the general binding file's internal calls.
#include "BaseClassBindings.gen.h"

// The handle's finalizer: may run on the collector's thread (CleanupCoroutineGC locks).
void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    Coroutine::CleanupCoroutineGC(GetCoroutineOfHandle(self));
}
