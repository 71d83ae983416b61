#pragma once
// Unloading unused assets: a mark-and-sweep pass over every live object that
// destroys what neither the scene, the game managers, protecting hide flags
// nor (when asked) managed script data reach. Destroyed file objects keep their
// instance-ID mapping, so a later dereference loads them again from their file.

// The whole pass, then closing the serialized files that can be reopened, and
// the statistics in the log. Main thread only; keeps no state between runs.
void GarbageCollectSharedAssets(bool includeManagedReferences);

class Object;

// What a class's own visit reports: each object it references, by instance ID (nothing is loaded).
class GarbageCollectMarker
{
public:
    virtual void MarkInstanceID(int instanceID) = 0;

protected:
    ~GarbageCollectMarker() {}
};

// A class's own visit of the references that keep assets alive, instead of the general pass over
// every persistent pointer its transfer writes. The collector marks a component's game object
// itself; a script behaviour's visit runs only when managed references are included, before the
// walk of its managed data. Set by the class's start-up (once per class; null removes it).
typedef void (*GarbageCollectVisitFunction)(Object& object, GarbageCollectMarker& marker);
void SetGarbageCollectVisit(int classID, GarbageCollectVisitFunction visit);
