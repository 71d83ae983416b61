#pragma once
// What engine initialisation asks of the persistent manager to fill the manager
// context from "mainData": identities and stored classes of a file's objects,
// and reading an object. The persistent manager installs its implementation when
// it is created; until then no global manager can be loaded. Main thread only.
#include "Runtime/Utilities/EngineString.h"

class Object;

class GlobalManagerLoader
{
public:
    virtual ~GlobalManagerLoader() {}
    // The instance ID of the object with the local ID in the file at path; 0 when the file holds none.
    virtual int GetInstanceIDFromPathAndFileID(const EngineString& path, int localIdentifierInFile) = 0;
    // The class ID stored for that object; -1 when the file holds none (or cannot be read).
    virtual int GetSerializedClassID(const EngineString& path, int localIdentifierInFile) = 0;
    // Reads the object of a file's instance ID (not yet in memory); null when it cannot be read.
    virtual Object* ReadObject(int instanceID) = 0;
};

// Installs the loader (not owned; null removes it).
void SetGlobalManagerLoader(GlobalManagerLoader* loader);
GlobalManagerLoader* GetGlobalManagerLoader();
