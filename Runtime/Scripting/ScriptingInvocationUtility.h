#pragma once
// Calls into managed code outside the invocation objects.
#include "PlatformDependent/Win/MonoFunctions.h"

// Invokes a method on the calling thread, which must be attached to the runtime: logs
// "Thread is not attached to scripting runtime" and returns null otherwise. The exception
// is only returned.
MonoObject* InvokeMethodOnAttachedThread(MonoMethod* method, void* object, void** arguments, MonoObject** exception);

// Runs the first parameterless ".ctor" declared by the object's own class; without one
// nothing runs and the exception is cleared.
void CallDefaultConstructor(MonoObject* object, MonoObject** exception);
// The same for a possibly null object, logging an exception.
void RunDefaultConstructorLogged(MonoObject* object);

// Calls the static method of a "VornaEngine" (else editor) class by name on the calling
// thread: the result, or null when the class or method is missing (logged), the thread is
// not attached (logged) or the call threw (logged with its managed stack trace).
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** exception);
