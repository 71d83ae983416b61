#pragma once
// One engine message, declared once as a global constant. Message IDs are -1
// until Vorna::InitializeMessageIdentifiers numbers the messages by name.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/MessageData.h"

class MessageIdentifier
{
public:
    enum Options
    {
        kDontSendToScripts = 0,
        kSendToScripts = 1,           // delivered to handlers for all messages
        kUseNotificationManager = 2,  // a notification: no message ID, no handler bit
        kDontSendToDisabled = 4       // not delivered to disabled script behaviours
    };

    typedef std::vector<MessageIdentifier*, stl_allocator<MessageIdentifier*, kMemBaseObjectId> > List;

    // Appends the identifier to the global list (construction order) unless
    // addToGlobalList is false (a definition numbered on its own list).
    MessageIdentifier(const char* name, int options, int parameterCode = 0, const char* scriptParameterType = nullptr,
                      bool addToGlobalList = true);

    const char* messageName;
    const char* scriptParamName;  // managed parameter type name, or null
    int messageID;
    int parameterClassId;         // 0, a class ID or a MessageParameterCode
    int options;

    // Every identifier in construction order; created on first use.
    static List& GetRegisteredMessages();
    // Frees the global list (engine shutdown).
    static void Cleanup();
};

// The 48 built-in messages.
extern MessageIdentifier kEnterTrigger;
extern MessageIdentifier kExitTrigger;
extern MessageIdentifier kStayTrigger;
extern MessageIdentifier kEnterContact;
extern MessageIdentifier kExitContact;
extern MessageIdentifier kStayContact;
extern MessageIdentifier kJointBreak;
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kParticleCollisionEvent;
extern MessageIdentifier kDidModifyValidity;
extern MessageIdentifier kDidDeleteMesh;
extern MessageIdentifier kDidModifyBounds;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kDidModifyMeshBlendShapeCount;
extern MessageIdentifier kLayerChanged;
extern MessageIdentifier kDestroyedComponentNotification;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kPreCull;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kAnimatorMove;
extern MessageIdentifier kAnimatorMoveBuiltin;
extern MessageIdentifier kAnimatorIK;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kServerInitialized;
extern MessageIdentifier kPlayerConnected;
extern MessageIdentifier kConnectedToServer;
extern MessageIdentifier kPlayerDisconnected;
extern MessageIdentifier kDisconnectedFromServer;
extern MessageIdentifier kConnectionAttemptFailed;
extern MessageIdentifier kMasterServerConnectionAttemptFailed;
extern MessageIdentifier kDisconnectedFromMasterServer;
extern MessageIdentifier kMasterServerEvent;
extern MessageIdentifier kLevelWasLoaded;
extern MessageIdentifier kPlayerPause;
extern MessageIdentifier kPlayerFocus;
extern MessageIdentifier kPlayerQuit;
extern MessageIdentifier kTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
extern MessageIdentifier kDidModifyAnimatorController;
extern MessageIdentifier kDidModifyMotion;
extern MessageIdentifier kDidVelocityChange;
extern MessageIdentifier kDidModifyAvatar;
