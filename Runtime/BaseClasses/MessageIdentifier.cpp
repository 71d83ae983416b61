/*
 * Defines the engine's built-in messages as global objects and gathers their addresses in one
 * list. Each definition runs the constructor during static initialization, which stores the name,
 * options and parameter data and appends the object through GetRegisteredMessages. That accessor
 * creates the list on first use, so the constructor can run before any other setup code. The list
 * holds pointers to objects it does not own, and Cleanup frees only the list.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// A null constant initializer is applied before any constructor of a global runs, so identifiers
// defined in other source files can register first without this pointer being reset afterwards.
MessageIdentifier::List* s_RegisteredMessages = nullptr;
}

// Both strings are kept as pointers, not copied, so they must outlive the identifier; the
// definitions below pass string literals.
MessageIdentifier::MessageIdentifier(const char* name, int opts, int parameterCode, const char* scriptParameterType,
                                     bool addToGlobalList)
    : messageName(name), scriptParamName(scriptParameterType), messageID(-1), parameterClassId(parameterCode),
      options(opts)
{
    if (addToGlobalList)
        GetRegisteredMessages().push_back(this);
}

MessageIdentifier::List& MessageIdentifier::GetRegisteredMessages()
{
    // There is no lock here: the first call, normally from a global's constructor, allocates the
    // list.
    if (s_RegisteredMessages == nullptr)
        s_RegisteredMessages = VORNA_NEW(List, kMemBaseObject)();
    return *s_RegisteredMessages;
}

void MessageIdentifier::Cleanup()
{
    // Clearing the pointer lets a later GetRegisteredMessages start a new list. That list would be
    // empty, because the global constructors do not run again.
    VORNA_DELETE(s_RegisteredMessages, kMemBaseObject);
    s_RegisteredMessages = nullptr;
}

// The built-in messages, in construction order: (name, options, parameter, script parameter type).
MessageIdentifier kEnterTrigger("OnTriggerEnter", 1, 56, nullptr);
// Globals in one source file are constructed from top to bottom, so moving or inserting a
// definition shifts the list position of those after it.
MessageIdentifier kExitTrigger("OnTriggerExit", 1, 56, nullptr);
MessageIdentifier kStayTrigger("OnTriggerStay", 1, 56, nullptr);
MessageIdentifier kEnterContact("OnCollisionEnter", 1, 100004, nullptr);
MessageIdentifier kExitContact("OnCollisionExit", 1, 100004, nullptr);
MessageIdentifier kStayContact("OnCollisionStay", 1, 100004, nullptr);
MessageIdentifier kJointBreak("OnJointBreak", 1, 100002, nullptr);
MessageIdentifier kTransformChanged("OnTransformChanged", 0, 100000, nullptr);
MessageIdentifier kParticleCollisionEvent("OnParticleCollision", 1, 1, nullptr);
MessageIdentifier kDidModifyValidity("OnDidModifyMeshValidity", 0, 0, nullptr);
MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete", 0, 0, nullptr);
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds", 0, 0, nullptr);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", 0, 0, nullptr);
MessageIdentifier kDidModifyMeshBlendShapeCount("OnDidModifyMeshBlendShapeCount", 0, 0, nullptr);
MessageIdentifier kLayerChanged("OnLayersChanged", 0, 0, nullptr);
// Option 2 is kUseNotificationManager alone, without the kSendToScripts bit.
MessageIdentifier kDestroyedComponentNotification("OnDestroyedComponent", 2, 0, nullptr);
MessageIdentifier kDidAddComponent("OnDidAddComponent", 0, 2, nullptr);
MessageIdentifier kBecameVisible("OnBecameVisible", 1, 0, nullptr);
MessageIdentifier kBecameInvisible("OnBecameInvisible", 1, 0, nullptr);
// Options are combined as bits: 5 is kSendToScripts (1) plus kDontSendToDisabled (4).
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", 5, 0, nullptr);
MessageIdentifier kPreCull("OnPreCull", 5, 0, nullptr);
MessageIdentifier kPostRender("OnPostRender", 5, 0, nullptr);
MessageIdentifier kPreRender("OnPreRender", 5, 0, nullptr);
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", 1, 100003, nullptr);
MessageIdentifier kAnimatorMove("OnAnimatorMove", 1, 0, nullptr);
MessageIdentifier kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", 0, 100006, nullptr);
MessageIdentifier kAnimatorIK("OnAnimatorIK", 1, 100000, nullptr);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", 0, 0, nullptr);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", 1, 100000, nullptr);
// Parameter code 100000 is used both with a type name, as here, and with null, as in kAnimatorIK,
// so the code alone does not determine the script type.
MessageIdentifier kServerInitialized("OnServerInitialized", 1, 100000, "NetworkPlayer");
MessageIdentifier kPlayerConnected("OnPlayerConnected", 1, 100000, "NetworkPlayer");
MessageIdentifier kConnectedToServer("OnConnectedToServer", 1, 0, nullptr);
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", 1, 100000, "NetworkPlayer");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", 1, 100000, "NetworkDisconnection");
MessageIdentifier kConnectionAttemptFailed("OnFailedToConnect", 1, 100000, "NetworkConnectionError");
MessageIdentifier kMasterServerConnectionAttemptFailed("OnFailedToConnectToMasterServer", 1, 100000, "NetworkConnectionError");
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", 1, 100000, "NetworkDisconnection");
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", 1, 100000, "MasterServerEvent");
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", 1, 100000, nullptr);
MessageIdentifier kPlayerPause("OnApplicationPause", 1, 100001, nullptr);
MessageIdentifier kPlayerFocus("OnApplicationFocus", 1, 100001, nullptr);
MessageIdentifier kPlayerQuit("OnApplicationQuit", 1, 0, nullptr);
MessageIdentifier kTerrainChanged("OnTerrainChanged", 1, 100000, "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", 1, 100000, nullptr);
MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController", 0, 0, nullptr);
MessageIdentifier kDidModifyMotion("OnDidModifyMotion", 0, 0, nullptr);
// Option 4 sets kDontSendToDisabled without kSendToScripts.
MessageIdentifier kDidVelocityChange("OnDidVelocityChange", 4, 100005, nullptr);
MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar", 0, 0, nullptr);
