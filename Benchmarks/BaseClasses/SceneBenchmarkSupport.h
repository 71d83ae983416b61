#pragma once
// Object-model start-up shared by the scene benchmarks (once per process).
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"

inline void SceneBenchmarkStartUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Vorna::InitializeMessageHandlers();
}
