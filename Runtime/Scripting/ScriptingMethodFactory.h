#pragma once
// Makes, finds and deletes the records of managed methods for the method table.
#include "Runtime/Scripting/ScriptingMethod.h"

// Search flags of method look-ups.
enum ScriptingMethodSearchFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoArguments = 4,
    kScriptingMethodDontSearchBaseClasses = 8,
};

// A record passes the flags unless it is an instance method under "static only", a
// static one under "instance only", or has parameters under "no arguments".
bool ScriptingMethodPassesFlags(const ScriptingMethod& method, int flags);

class IScriptingMethodFactory
{
public:
    virtual ~IScriptingMethodFactory() = default;
    virtual ScriptingMethod* CreateMethod(MonoMethod* method) = 0;
    // The first method of the class itself (not its bases), in declaration order, with
    // the name that passes the flags; null when none.
    virtual MonoMethod* FindMethod(MonoClass* klass, const char* name, int flags) = 0;
    virtual void DeleteMethod(ScriptingMethod* method) = 0;
};

// The factory over the managed runtime.
class MonoMethodFactory : public IScriptingMethodFactory
{
public:
    ScriptingMethod* CreateMethod(MonoMethod* method) override;
    MonoMethod* FindMethod(MonoClass* klass, const char* name, int flags) override;
    void DeleteMethod(ScriptingMethod* method) override;
};
