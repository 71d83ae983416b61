#pragma once
// The bridge between a script's managed RPC arguments and the bit stream: finds an RPC method on
// a script, checks the supplied arguments against the declared parameters and writes them; on
// arrival reads the declared parameters back (a trailing NetworkMessageInfo is filled locally)
// and invokes the method. Every error is logged once with the context object. Main thread only.
#include <cstdint>
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/Peer/SystemAddress.h"
#include "Runtime/Scripting/ScriptingMethod.h"

class BitStream;
class MonoBehaviour;
class Object;
namespace Vorna { class GameObject; }

// 1 with the method when the script declares it with the RPC attribute, 0 when the script (with
// an instance) has no method of that name, -1 (logged) otherwise.
int FindRPCMethod(Object* object, const char* name, ScriptingMethod*& method, Object* context);
// Checks the managed arguments (an object array, may be null) against the method's parameters
// and, when write is set, writes them into the stream.
bool PackRPCParameters(ScriptingMethod* method, MonoArray* arguments, BitStream& stream, Object* context, bool write);
// Packs the arguments once for every script of the game object that declares the method.
bool SerializeRPCParameters(Vorna::GameObject& gameObject, const char* name, BitStream& stream, MonoArray* arguments,
                            Object* context);
// Reads the method's parameters from the stream and invokes it on the behaviour's instance.
bool UnpackAndInvokeRPCMethod(MonoBehaviour& behaviour, ScriptingMethod* method, BitStream& stream, SystemAddress sender,
                              NetworkViewID viewID, uint64_t timestamp, Object* context);
// Invokes the method on every script of the game object that declares it, each reading the
// arguments from the stream's current position.
bool InvokeRPCOnGameObject(Vorna::GameObject& gameObject, const char* name, BitStream& stream, SystemAddress sender,
                           NetworkViewID viewID, uint64_t timestamp, Object* context);
