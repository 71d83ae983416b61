/*
 * Exercises the message system from numbering to dispatch. Message definitions are sorted into
 * IDs, handlers are registered per class, and InitializeMessageHandlers then resolves them into
 * what HasMessageCallback and HandleMessage consult, so registrations have to come before that
 * call. The fixture starts its tests from fresh numbering and an empty call list. The recording
 * handlers append a tag and the message ID to that list, which lets a test see which handler ran
 * and in what order.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

namespace
{
std::vector<std::string> s_Calls;
// The recorders ignore their receiver, which is why the tests can dispatch with a null object.
void OwnHandler(void*, int messageID, MessageData&) { s_Calls.push_back("own:" + std::to_string(messageID)); }
void BaseHandler(void*, int messageID, MessageData&) { s_Calls.push_back("base:" + std::to_string(messageID)); }
void AllHandler(void*, int messageID, MessageData&) { s_Calls.push_back("all:" + std::to_string(messageID)); }
// Accepts a single message, so a test can tell a handler that exists from one that is willing to
// take the message.
bool CanHandle(void*, int messageID, MessageData&) { return messageID == kEnterContact.messageID; }

// Renumbers the global messages and clears the registrations, as start-up does.
class Messages : public testing::Test
{
protected:
    void SetUp() override
    {
        Vorna::InitializeMessageIdentifiers();
        s_Calls.clear();
    }
    const MessageHandler& Handler() { return Vorna::GetMessageHandler(); }
};
}

TEST_F(Messages, BuiltInMessagesAreNumberedByName)
{
    // Rows follow construction order, while the IDs follow the names in alphabetical order:
    // ForceRecreateCollider is 0, OnAnimatorIK is 1, and ShiftLightmapIndex comes last with 46.
    // OnDestroyedComponent gets -1 and uses up no number, so its neighbours
    // OnControllerColliderHit and OnDidAddComponent are 13 and 14 without a gap.
    struct Expected { const char* name; int id; };
    const Expected expected[] = {
        {"OnTriggerEnter", 41},
        {"OnTriggerExit", 42},
        {"OnTriggerStay", 43},
        {"OnCollisionEnter", 9},
        {"OnCollisionExit", 10},
        {"OnCollisionStay", 11},
        {"OnJointBreak", 28},
        {"OnTransformChanged", 40},
        {"OnParticleCollision", 32},
        {"OnDidModifyMeshValidity", 21},
        {"OnDidModifyMeshDelete", 20},
        {"OnDidModifyMeshBounds", 19},
        {"OnDidModifyMesh", 17},
        {"OnDidModifyMeshBlendShapeCount", 18},
        {"OnLayersChanged", 29},
        {"OnDestroyedComponent", -1},
        {"OnDidAddComponent", 14},
        {"OnBecameVisible", 8},
        {"OnBecameInvisible", 7},
        {"OnWillRenderObject", 44},
        {"OnPreCull", 36},
        {"OnPostRender", 35},
        {"OnPreRender", 37},
        {"OnControllerColliderHit", 13},
        {"OnAnimatorMove", 2},
        {"OnAnimatorMoveBuiltin", 3},
        {"OnAnimatorIK", 1},
        {"ForceRecreateCollider", 0},
        {"ShiftLightmapIndex", 46},
        {"OnServerInitialized", 38},
        {"OnPlayerConnected", 33},
        {"OnConnectedToServer", 12},
        {"OnPlayerDisconnected", 34},
        {"OnDisconnectedFromServer", 25},
        {"OnFailedToConnect", 26},
        {"OnFailedToConnectToMasterServer", 27},
        {"OnDisconnectedFromMasterServer", 24},
        {"OnMasterServerEvent", 31},
        {"OnLevelWasLoaded", 30},
        {"OnApplicationPause", 5},
        {"OnApplicationFocus", 4},
        {"OnApplicationQuit", 6},
        {"OnTerrainChanged", 39},
        {"SetLightmapIndex", 45},
        {"OnDidModifyAnimatorController", 15},
        {"OnDidModifyMotion", 22},
        {"OnDidVelocityChange", 23},
        {"OnDidModifyAvatar", 16},
    };
    const MessageIdentifier::List& all = MessageIdentifier::GetRegisteredMessages();
    // Fatal on a mismatch, because the loop below indexes the 48 expected rows by the position in
    // this list.
    ASSERT_EQ(48u, all.size());
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_STREQ(expected[i].name, all[i]->messageName);  // construction order
        EXPECT_EQ(expected[i].id, all[i]->messageID) << all[i]->messageName;
    }
    // One less than the 48 definitions, since the one with ID -1 is not counted.
    EXPECT_EQ(47, Handler().GetMessageCount());
    EXPECT_EQ(1, kAnimatorIK.messageID);
    EXPECT_EQ(40, kTransformChanged.messageID);
    EXPECT_EQ(-1, kDestroyedComponentNotification.messageID);
    EXPECT_EQ(-1, Handler().MessageNameToIndex("OnDestroyedComponent"));
    EXPECT_STREQ("OnTransformChanged", Handler().MessageIDToName(40));
    EXPECT_EQ(kIntMessageParameter, Handler().MessageIDToParameter(40));
    EXPECT_STREQ("NetworkPlayer", Handler().MessageIDToMessageIdentifier(kPlayerConnected.messageID).scriptParamName);
    // IDs end at 46, so 47 is the first one out of range and yields an empty string, not null.
    EXPECT_STREQ("", Handler().MessageIDToName(47));
}

TEST_F(Messages, ConflictingDefinitionsKeepTheFirst)
{
    // The second argument is the options value and the third the parameter type. Five definitions
    // share the name OnThing, and all but the second differ from the first in one property:
    // parameter, type name or options.
    MessageIdentifier a("OnThing", 1, kIntMessageParameter, nullptr, false);
    MessageIdentifier sameAgain("OnThing", 1, kIntMessageParameter, nullptr, false);
    MessageIdentifier otherParameter("OnThing", 1, kFloatMessageParameter, nullptr, false);
    MessageIdentifier otherType("OnThing", 1, kIntMessageParameter, "NetworkPlayer", false);
    MessageIdentifier otherOptions("OnThing", 0, kIntMessageParameter, nullptr, false);
    MessageIdentifier earlier("OnAaa", 0, 0, nullptr, false);
    MessageIdentifier note("OnNote", 2, 0, nullptr, false);
    MessageIdentifier::List list{&a, &sameAgain, &otherParameter, &otherType, &otherOptions, &earlier, &note};
    MessageHandler handler;
    // Capturing has to start before the handler is initialized, because the conflicts are reported
    // during that call.
    LogCapture log;
    handler.InitializeMessageIdentifiers(list);
    const std::string text = log.Take();
    const std::string definitions = "There are conflicting definitions of the message: OnThing. The parameter of one "
                                    "message has to be the same across all definitions of that message.";
    size_t first = text.find(definitions);
    ASSERT_NE(std::string::npos, first);
    EXPECT_NE(std::string::npos, text.find(definitions, first + 1));  // once for the parameter, once for the type
    EXPECT_NE(std::string::npos, text.find("There are conflicting options of the message: OnThing"));
    // Seven definitions shrink to two numbered messages: OnAaa takes 0, the five OnThing
    // definitions share 1, and OnNote, whose options are 2, is left at -1.
    EXPECT_EQ(2, handler.GetMessageCount());
    EXPECT_EQ(0, earlier.messageID);
    // The ID is written back into every duplicate, so code holding any of these definitions sends
    // the same message.
    for (MessageIdentifier* m : {&a, &sameAgain, &otherParameter, &otherType, &otherOptions})
        EXPECT_EQ(1, m->messageID);
    EXPECT_EQ(-1, note.messageID);
    // The first definition in the list decides: the int parameter wins over float, and options 1
    // over the later 0.
    EXPECT_EQ(kIntMessageParameter, handler.MessageIDToParameter(1));
    EXPECT_EQ(1, handler.MessageIDToMessageIdentifier(1).options);
}

TEST_F(Messages, HandlerParameterMustMatchTheMessage)
{
    // The message carries an int. Camera declares the same type and Light declares 0, meaning it
    // takes no parameter; both are accepted. Projector declares a Collider, so its handler is
    // refused and an error is logged.
    Vorna::RegisterMessageHandler(CLASS_Camera, kTransformChanged, &OwnHandler, kIntMessageParameter);
    Vorna::RegisterMessageHandler(CLASS_Light, kTransformChanged, &OwnHandler, 0);
    Vorna::RegisterMessageHandler(CLASS_Projector, kTransformChanged, &OwnHandler, CLASS_Collider);
    // The capture begins after the registrations, so the text found below must come from
    // InitializeMessageHandlers, which is where the types are compared.
    LogCapture log;
    Vorna::InitializeMessageHandlers();
    EXPECT_NE(std::string::npos,
              log.Take().find("The message: OnTransformChanged in the class with classID: 119 uses a parameter type "
                              "that is different from the message's parameter type: 56 != 100000."));
    EXPECT_TRUE(Handler().HasMessageCallback(CLASS_Camera, 40));
    EXPECT_TRUE(Handler().HasMessageCallback(CLASS_Light, 40));
    EXPECT_FALSE(Handler().HasMessageCallback(CLASS_Projector, 40));
    // Out-of-range input is answered with false: a negative class ID, message 47 just past the
    // last one, and a class ID far too large.
    EXPECT_FALSE(Handler().HasMessageCallback(-1, 40));
    EXPECT_FALSE(Handler().HasMessageCallback(CLASS_Camera, 47));
    EXPECT_FALSE(Handler().HasMessageCallback(100000, 0));
}

TEST_F(Messages, HandlersPropagateDownTheHierarchy)
{
    // Renderer handles two messages. MeshRenderer replaces one of them, and SkinnedMeshRenderer
    // adds one of its own without registering the other two, so its callbacks for those have to be
    // inherited.
    Vorna::RegisterMessageHandler(CLASS_Renderer, kTransformChanged, &BaseHandler, 0);
    Vorna::RegisterMessageHandler(CLASS_Renderer, kLayerChanged, &BaseHandler, 0);
    Vorna::RegisterMessageHandler(CLASS_MeshRenderer, kTransformChanged, &OwnHandler, kIntMessageParameter);
    Vorna::RegisterMessageHandler(CLASS_SkinnedMeshRenderer, kDidModifyMesh, &OwnHandler, 0);
    Vorna::InitializeMessageHandlers();
    const int transform = kTransformChanged.messageID, layers = kLayerChanged.messageID;
    EXPECT_TRUE(Handler().HasMessageCallback(CLASS_SkinnedMeshRenderer, transform));
    EXPECT_TRUE(Handler().HasMessageCallback(CLASS_SkinnedMeshRenderer, layers));
    EXPECT_TRUE(Handler().HasMessageCallback(CLASS_SkinnedMeshRenderer, kDidModifyMesh.messageID));
    // Inheritance runs downwards only: a handler of a derived class must not show up in its base,
    // nor Renderer's in Component.
    EXPECT_FALSE(Handler().HasMessageCallback(CLASS_Renderer, kDidModifyMesh.messageID));
    EXPECT_FALSE(Handler().HasMessageCallback(CLASS_Component, transform));
    MessageData data;
    data.SetInt(3);
    // SetInt also records the type, so the data fits the transform message, which takes an int,
    // but not the layer message.
    EXPECT_TRUE(Vorna::CheckMessageDataType(transform, data));
    EXPECT_FALSE(Vorna::CheckMessageDataType(layers, data));
    // The nearest registration wins. MeshRenderer has its own transform handler, giving own:40.
    // ParticleRenderer registered nothing and falls back to Renderer, giving base:40. MeshRenderer
    // has no layer handler of its own, giving base:29.
    Handler().HandleMessage(nullptr, CLASS_MeshRenderer, transform, data);
    Handler().HandleMessage(nullptr, CLASS_ParticleRenderer, transform, data);
    Handler().HandleMessage(nullptr, CLASS_MeshRenderer, layers, data);
    EXPECT_EQ((std::vector<std::string>{"own:40", "base:40", "base:29"}), s_Calls);
}

TEST_F(Messages, AllMessagesHandlerTakesScriptMessagesOnly)
{
    // One handler stands in for many messages, paired with a predicate that decides per message
    // whether the receiver wants it.
    Vorna::RegisterAllMessagesHandler(CLASS_MonoBehaviour, &AllHandler, &CanHandle);
    Vorna::InitializeMessageHandlers();
    EXPECT_TRUE(Handler().HasMessageCallback(CLASS_MonoBehaviour, kEnterContact.messageID));
    EXPECT_TRUE(Handler().HasMessageCallback(CLASS_MonoBehaviour, kPreCull.messageID));
    EXPECT_FALSE(Handler().HasMessageCallback(CLASS_MonoBehaviour, kTransformChanged.messageID));
    // WillHandleMessage also asks the predicate, so OnPreCull has a callback yet is declined here.
    // The transform message has no callback at all for this class.
    EXPECT_TRUE(Handler().WillHandleMessage(nullptr, CLASS_MonoBehaviour, kEnterContact.messageID));
    EXPECT_FALSE(Handler().WillHandleMessage(nullptr, CLASS_MonoBehaviour, kPreCull.messageID));
    EXPECT_FALSE(Handler().WillHandleMessage(nullptr, CLASS_MonoBehaviour, kTransformChanged.messageID));
    MessageData data;
    // HandleMessage does not ask the predicate: OnPreCull was declined above and is still
    // delivered. A caller that cares must ask WillHandleMessage first.
    Handler().HandleMessage(nullptr, CLASS_MonoBehaviour, kPreCull.messageID, data);
    EXPECT_EQ((std::vector<std::string>{"all:36"}), s_Calls);
}

TEST(MessageData, WordsRoundTrip)
{
    // One object is reused for all three types, so each setter must fully replace the previous
    // value. The float -2.5 has an exact binary form, which makes the equality check valid, and -7
    // shows that the sign survives.
    MessageData d;
    EXPECT_EQ(0, d.type);
    d.SetFloat(-2.5f);
    EXPECT_EQ(kFloatMessageParameter, d.type);
    EXPECT_EQ(-2.5f, d.GetFloat());
    d.SetBool(true);
    EXPECT_TRUE(d.GetBool());
    d.SetInt(-7);
    EXPECT_EQ(-7, d.GetInt());
}
