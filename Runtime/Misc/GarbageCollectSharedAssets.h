#pragma once
// Unloading unused assets: a mark-and-sweep pass over every live object that
// destroys what neither the scene, the game managers, protecting hide flags
// nor (when asked) managed script data reach. Destroyed file objects keep their
// instance-ID mapping, so a later dereference loads them again from their file.

// The whole pass, then closing the serialized files that can be reopened, and
// the statistics in the log. Main thread only; keeps no state between runs.
void GarbageCollectSharedAssets(bool includeManagedReferences);
