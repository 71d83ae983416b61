// Script RPCs with managed arguments: packing and invoking by the declared parameter types, the
// argument errors, arguments cut short or claiming more bytes than the packet holds, and the
// script hooks of network views (state serializer, instantiation callback, RPC names).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/Peer/LightweightDatabase.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/GUID.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/PollUntil.h"

namespace NetworkRPCTestsLocal
{
// Most tests here skip the network: arguments are packed into a BitStream with
// SerializeRPCParameters and handed straight to InvokeRPCOnGameObject, and the result is judged by
// the text the scripts left in ScriptLog. The fixtures further down add views, managers, real
// peers and stored scenes on top of the same helpers.
class NetworkRPCTest : public testing::Test
{
protected:
    // ScriptLog is one list for the whole process, so lines left by an earlier test would be read
    // as this one's. The world member is built before SetUp and destroyed after TearDown, so this
    // also drops what the scripts logged while the world came up.
    void SetUp() override { ScriptLog().clear(); }
    void TearDown() override { ScriptLog().clear(); }

    // The order fixes the component indices that later tests count on: the Transform is 0,
    // NetRPCTarget is 1 and, when asked for, NetRPCSecond is 2. A view added afterwards comes
    // behind them.
    Vorna::GameObject& MakeTarget(const char* name, bool withSecond = false)
    {
        Vorna::GameObject* go = world.MakeGameObject(name);
        world.AddBehaviour(*go, world.MakeScript("NetRPCTarget"));
        if (withSecond)
            world.AddBehaviour(*go, world.MakeScript("NetRPCSecond"));
        return *go;
    }
    // Builds the object[] a script would pass as RPC arguments. An element may be null, which one
    // refusal case uses. References go in through the store helper because a collector may have to
    // be told of a reference written into a heap array.
    static MonoArray* Args(std::initializer_list<MonoObject*> values)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_object_class(), values.size());
        MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
        size_t i = 0;
        for (MonoObject* value : values)
            StoreScriptingArrayReference(array, &elements[i++], value);
        return array;
    }
    static MonoObject* Int(int v) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &v); }
    static MonoObject* Float(float v) { return mono_value_box(mono_domain_get(), mono_get_single_class(), &v); }
    // mono_value_box copies as many bytes as the managed type has, and a managed boolean has one.
    // The value is therefore put into a mono_byte of exactly 0 or 1 instead of passing the address
    // of a C++ bool.
    static MonoObject* Bool(bool v)
    {
        mono_byte b = v ? 1 : 0;
        return mono_value_box(mono_domain_get(), mono_get_boolean_class(), &b);
    }
    // Managed strings and arrays start with the MonoObject header, so the cast is enough to store
    // them among object references. The text is passed as a C string and so ends at its first NUL.
    static MonoObject* Text(const std::string& s) { return reinterpret_cast<MonoObject*>(CreateScriptingString(s.c_str())); }
    static MonoObject* Bytes(const std::vector<uint8_t>& bytes)
    {
        return reinterpret_cast<MonoObject*>(CreateScriptingArrayFromBytes(bytes.data(), bytes.size(), mono_get_byte_class()));
    }
    // The memory behind value must have the size and layout of klass, for example three floats for
    // vector3 or one int for networkPlayer; nothing checks this. The const_cast is there for
    // Mono's signature, as boxing only reads the value.
    static MonoObject* Box(MonoClass* klass, const void* value) { return mono_value_box(mono_domain_get(), klass, const_cast<void*>(value)); }
    static MonoObject* Wrap(Object* object) { return ObjectToScriptingObjectImpl2(object); }

    // Joins the lines with " | " and empties the log, so each call returns only what was logged
    // since the last one: lines "a" and "b" give "a | b", and a second call gives an empty string.
    static std::string Logged()
    {
        std::string text;
        for (const std::string& line : ScriptLog())
            text += (text.empty() ? "" : " | ") + line;
        ScriptLog().clear();
        return text;
    }
    // Packs the arguments for the game object's scripts and invokes the method from the stream
    // as an arriving call at the time stamp 2500 ms; what the scripts logged, or "refused".
    std::string RoundTrip(Vorna::GameObject& go, const char* name, MonoArray* arguments)
    {
        BitStream stream;
        // A refusal returns before Logged is called, so lines written by a script that ran by
        // mistake stay in the log, where the caller can still find them.
        if (!SerializeRPCParameters(go, name, stream, arguments, &go))
            return "refused";
        // The identifier and the time stamp stand in for what an arriving packet would carry. 2500
        // ms reaches the script as 2.5, and the empty SystemAddress is why the sender reads -1.
        if (!InvokeRPCOnGameObject(go, name, stream, SystemAddress(), NetworkViewID::AllocatedID(7), 2500, &go))
            return "failed: " + Logged();
        return Logged();
    }

    // Being a member, the world outlives the test body and TearDown, so a manager that is local to
    // a test is gone before the world is. Derived fixtures that need the opposite order call
    // DestroyAll themselves.
    ScriptWorld world;
};

TEST_F(NetworkRPCTest, ArgumentsArriveAsTheMethodDeclaresThem)
{
    Vorna::GameObject& go = MakeTarget("Target");
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const float vector[3] = {1.0f, -2.5f, 3.0f};
    const float quaternion[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const int player = 3;
    // 5000 characters lie above the 4096 limit, so this string must be cut on its way.
    const std::string longText(5000, 'x');
    struct Case
    {
        const char* name;
        MonoArray* arguments;
        const char* expected;
    };
    // The boxed arguments are referenced only from this table. Mono looks for references on thread
    // stacks but not in ordinary native heap memory, so the table should stay a local and not move
    // to a static or a std::vector. In the byte rows the script logs the length, then the first
    // and last byte: {9, 1, 8} gives "3 9 8".
    const Case cases[] = {
        // The trailing NetworkMessageInfo is filled locally: no sender in a player table, 2.5 s.
        {"TakeInt", Args({Int(5)}), "TakeInt Target 5 sender -1 time 2.5"},
        {"TakeIntString", Args({Int(7), Text("abc")}), "TakeIntString 7 3 abc"},
        {"TakeBytes", Args({Bytes({})}), "TakeBytes 0"},
        {"TakeBytes", Args({Bytes({9, 1, 8})}), "TakeBytes 3 9 8"},
        {"TakeValues", Args({Box(common.vector3, vector), Box(common.quaternion, quaternion), Bool(true), Float(0.25f), Box(common.networkPlayer, &player)}),
         "TakeValues 1 -2.5 3 1 True 0.25 3"},
        // A coroutine RPC runs its first step at once.
        {"Later", Args({Int(4)}), "Later first 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundTrip(go, c.name, c.arguments), c.expected) << c.name;

    // Too long a string is reported and arrives cut to the compressor's limit.
    LogCapture log;
    // Of the 5000 characters sent 4096 arrive. The comparison is exact, so the trailing space
    // matters: the script's line has the length and then no text.
    EXPECT_EQ(RoundTrip(go, "TakeIntString", Args({Int(1), Text(longText)})), "TakeIntString 1 4096 ");
    EXPECT_TRUE(log.Contains("Strings sent via RPC calls may not be larger than 4096 UTF8 characters"));
}

// Arguments are packed once per call, not once per script, so invoking must give both receivers
// the same decoded values and not read on in the stream for the second.
TEST_F(NetworkRPCTest, TwoScriptsDeclaringOneRPCBothRunFromOneCopyOfTheArguments)
{
    Vorna::GameObject& go = MakeTarget("Both", true);
    BitStream stream;
    ASSERT_TRUE(SerializeRPCParameters(go, "TakeInt", stream, Args({Int(11)}), &go));
    // 32 bits are the int alone: no count, no type tag, and nothing for the trailing
    // NetworkMessageInfo, which the receiving side fills in. Both ends therefore rely on the same
    // method declaration.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 32u) << "the int is written once";
    ASSERT_TRUE(InvokeRPCOnGameObject(go, "TakeInt", stream, SystemAddress(), NetworkViewID(), 1000, &go));
    // The scripts run in the order they were added to the game object, and the time stamp of 1000
    // ms reads as 1.
    EXPECT_EQ(Logged(), "TakeInt Both 11 sender -1 time 1 | Second.TakeInt 11");
}

// Each row breaks one rule of packing: the number of arguments, the exact type (a float is not
// converted to an int), a supported type, a null, the RPC attribute, or the method's existence.
TEST_F(NetworkRPCTest, ArgumentsThatDoNotFitTheDeclarationAreRefusedWithTheirReason)
{
    Vorna::GameObject& go = MakeTarget("Target");
    const float color[4] = {1, 0, 0, 1};
    struct Case
    {
        const char* name;
        MonoArray* arguments;
        const char* error;
    };
    // The messages are searched for letter by letter. The two wordings of the count error differ
    // in "rpc" and "RPC": no argument for two parameters, or two for one, gives the first, while
    // one for two gives the second. Changing a message in the engine means changing it here.
    const Case cases[] = {
        {"TakeBytes", Args({Bytes({1}), Bytes({2})}),
         "Sending RPC 'TakeBytes' failed because the number of supplied parameters doesn't match the rpc declaration. Expected 1 but got 2 parameters."},
        {"TakeIntString", Args({}),
         "Sending RPC 'TakeIntString' failed because the number of supplied parameters doesn't match the rpc declaration. Expected 2 but got 0 parameters."},
        {"TakeIntString", Args({Int(1)}),
         "Sending RPC 'TakeIntString' failed because the number of supplied parameters doesn't match the RPC declaration. Expected 2 but got 1 parameters."},
        {"TakeInt", Args({Float(1.5f)}),
         "Sending RPC failed because 'TakeInt' parameter 0 didn't match the RPC declaration. Expected 'System.Int32' but got 'System.Single'"},
        {"TakeColor", Args({Box(GetCommonScriptingClasses().color, color)}),
         "Sending RPC failed because 'TakeColor' parameter 0 (VornaEngine.Color) is not supported."},
        {"TakeIntString", Args({Int(1), nullptr}), "Sending RPC failed because 'TakeIntString' parameter 1 was null"},
        {"NotAnRPC", Args({Int(1)}),
         "RPC call failed because the function 'NotAnRPC' in 'NetRPCTarget' does not have the RPC attribute. You need to add the RPC attribute in front of the function declaration"},
        {"Missing", Args({}), "RPC call failed because the function 'Missing' does not exist in the any script attached to'Target'"},
    };
    for (const Case& c : cases)
    {
        // A capture of its own for each row keeps a message logged by an earlier row from
        // satisfying this one.
        LogCapture log;
        EXPECT_EQ(RoundTrip(go, c.name, c.arguments), "refused") << c.name;
        EXPECT_TRUE(log.Contains(c.error)) << c.name << ": " << log.Text();
    }
    // RoundTrip leaves the log alone when it answers "refused", so this single check covers all
    // the rows above.
    EXPECT_EQ(Logged(), "") << "no method ran";
}

TEST_F(NetworkRPCTest, ArrivingArgumentsCutShortOrOversizedInvokeNothing)
{
    Vorna::GameObject& go = MakeTarget("Target");
    BitStream full;
    // The packed form is the int in four bytes followed by the string. Keeping five bytes leaves
    // the int whole and the string broken off, so the failure comes at the second parameter, after
    // the first was read well.
    ASSERT_TRUE(SerializeRPCParameters(go, "TakeIntString", full, Args({Int(7), Text("abc")}), &go));
    // The int and part of the string.
    BitStream cut(full.GetData(), 5);
    // A byte array claiming a million bytes in a packet of two.
    BitStream oversized;
    // A byte array travels as a 32-bit count and then its bytes. The count must be compared with
    // what is left in the stream before it is used for an allocation or a copy.
    oversized.WriteInt32(1000000);
    oversized.WriteUInt8(1);
    oversized.WriteUInt8(2);
    struct Case
    {
        const char* name;
        BitStream* stream;
        const char* error;
    };
    const Case cases[] = {
        {"TakeIntString", &cut,
         "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'TakeIntString' of 'NetRPCTarget'."},
        {"TakeBytes", &oversized,
         "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'TakeBytes' of 'NetRPCTarget'."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The streams are made by hand, so this calls the invoking half directly instead of
        // RoundTrip, whose packing half would write correct data.
        EXPECT_FALSE(InvokeRPCOnGameObject(go, c.name, *c.stream, SystemAddress(), NetworkViewID(), 0, &go)) << c.name;
        EXPECT_TRUE(log.Contains(c.error)) << log.Text();
    }
    EXPECT_EQ(Logged(), "");

    // A method that throws is logged and reported as failed.
    LogCapture log;
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    // Packing succeeds here; it is the invocation that reports failure, which is why the text is
    // "failed" and not "refused".
    EXPECT_EQ(RoundTrip(go, "Throws", Args({Int(2)})).rfind("failed", 0), 0u);
    EXPECT_TRUE(log.Contains("RPC threw 2")) << log.Text();
}

// A network manager of the test, current while alive.
class CurrentNetworkManager
{
public:
    // Views and scripts made while this object lives find the manager through the context, so it
    // has to be declared before they are made.
    CurrentNetworkManager() : manager(CreateObjectFromCode<NetworkManager>()) { SetManagerPtrInContext(ManagerContext::kNetworkManager, manager); }
    ~CurrentNetworkManager()
    {
        // The context pointer is cleared first so that nothing run by the manager's destruction,
        // or after it, can reach a dead manager through the context. Objects of the world are
        // still alive at this point.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroySingleObject(manager);
    }
    NetworkManager* manager;
};

TEST_F(NetworkRPCTest, AViewObservingAScriptHandsItAStreamOnlyForTheCall)
{
    CurrentNetworkManager current;
    Vorna::GameObject& go = MakeTarget("Observed");
    NetworkView* view = static_cast<NetworkView*>(Object::Produce(CLASS_NetworkView));
    go.AddComponentInternal(view);
    // The view was added last, so counting back from the end finds the script: Transform 0,
    // NetRPCTarget 1, view 2 gives a count of 3, and 3 - 2 = 1.
    view->SetObserved(&go.GetComponentAtIndex(go.GetComponentCount() - 2));
    view->SetViewID(NetworkViewID::AllocatedID(3));
    BitStream stream;
    // The callback did run, as the next check shows, but wrote no value. PackState reports that as
    // false, meaning there is no state to send.
    EXPECT_FALSE(view->PackState(stream, nullptr, nullptr, 0, 127)) << "the script serialized nothing";
    EXPECT_EQ(Logged(), "OnSerializeNetworkView packer True sender -1");
    MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
    // The method is static, hence the null instance in the invoke below. It tells whether the
    // stream object that the script kept from the callback has lost its native stream; a script
    // using it later would otherwise reach a BitStream that is gone.
    MonoMethod* cleared = mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", "NetRPCTarget"), "LastStreamCleared", 0);
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(ScriptingStringToCpp(reinterpret_cast<MonoString*>(mono_runtime_invoke(cleared, nullptr, nullptr, nullptr))), "True");
}

TEST_F(NetworkRPCTest, ScriptRPCNamesReachTheCurrentManagersPeer)
{
    {
        // The inner block ends this manager's life before the next one is made, so the second half
        // cannot be answered by the first manager's peer.
        CurrentNetworkManager current;
        // The names are handed over when a script class's methods are cached.
        Vorna::GameObject& go = MakeTarget("Named");
        (void)go;
        // The peer is asked only after MakeTarget, because adding the behaviour is what caches the
        // script class and hands over its RPC names.
        NetworkPeer& peer = current.manager->GetPeer();
        for (const char* name : {"TakeInt", "TakeIntString", "TakeBytes", "TakeColor", "Later"})
            EXPECT_TRUE(peer.IsRegisteredRemoteProcedureCall(name)) << name;
        EXPECT_FALSE(peer.IsRegisteredRemoteProcedureCall("NotAnRPC"));
    }
    // A manager made after the classes were cached knows the names as well.
    CurrentNetworkManager later;
    // No script class is cached anew between the two managers, so the names must have been kept
    // outside the first manager and given to this one when it was made.
    for (const char* name : {"TakeInt", "TakeIntString", "TakeBytes", "TakeColor", "Later"})
        EXPECT_TRUE(later.manager->GetPeer().IsRegisteredRemoteProcedureCall(name)) << name;
    EXPECT_FALSE(later.manager->GetPeer().IsRegisteredRemoteProcedureCall("NotAnRPC"));
}
// Scripts reaching views, identifiers and the state stream through their internal calls.
class NetworkScriptCallsTest : public NetworkRPCTest
{
protected:
    // Value-type arguments go by the address of their value, references as they are.
    std::string CallStatic(const char* name, std::initializer_list<void*> arguments)
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        // A parameter count of -1 makes Mono take the first method of that name whatever its
        // parameters, so methods called through this helper need names without overloads. The
        // caller must pass as many arguments as the method takes, in order.
        MonoMethod* method = mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", "NetCalls"), name, -1);
        EXPECT_NE(method, nullptr) << name;
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // above and the function leaves by hand before invoking a null method.
        if (method == nullptr)
            return "";
        // The elements of an initializer_list are const, while mono_runtime_invoke wants a plain
        // array of void*, hence the copy.
        std::vector<void*> args(arguments.begin(), arguments.end());
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, args.data(), &exception);
        EXPECT_EQ(exception, nullptr) << name;
        // A managed exception fails the test through the check above and yields an empty string.
        // An expected exception therefore has to be caught by the script itself and returned as
        // text, as "NullReferenceException:" is further down.
        return exception == nullptr ? ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str() : "";
    }
    // A view observing the game object's script at the given index, in the current manager's lists.
    NetworkView& AddView(Vorna::GameObject& go, int observedIndex, NetworkViewID id, int synchronization)
    {
        NetworkView* view = static_cast<NetworkView*>(Object::Produce(CLASS_NetworkView));
        view->Reset();
        // The view joins the game object before it is switched off and on. Whatever state Reset
        // left, the last call is then a real change from disabled to enabled on an attached view,
        // and that change enters it in the manager's lists. A current manager must exist by then.
        go.AddComponentInternal(view);
        view->SetStateSynchronization(synchronization);
        view->SetEnabled(false);
        view->SetEnabled(true);
        view->SetObserved(&go.GetComponentAtIndex(observedIndex));
        view->SetViewID(id);
        return *view;
    }
};

TEST_F(NetworkScriptCallsTest, AScriptsSerializerWritesAndReadsEveryValueKindThroughItsStream)
{
    CurrentNetworkManager current;
    Vorna::GameObject& from = *world.MakeGameObject("From");
    world.AddBehaviour(from, world.MakeScript("NetStateScript"));
    NetworkView& sender = AddView(from, 1, NetworkViewID::AllocatedID(4), NetworkView::kUnreliableBruteForce);
    Vorna::GameObject& to = *world.MakeGameObject("To");
    MonoBehaviour* receiving = world.AddBehaviour(to, world.MakeScript("NetStateScript"));
    NetworkView& receiver = AddView(to, 1, NetworkViewID::AllocatedID(5), NetworkView::kUnreliableBruteForce);
    // The receiving script starts from other values, which the stream replaces.
    MonoObject* instance = receiving->GetInstance();
    // mono_field_set_value takes a value-type field by the address of its value, but a reference
    // field by the reference itself. That is why count gets &zero and label gets the string
    // directly.
    int32_t zero = 0;
    mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "count"), &zero);
    mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "label"), CreateScriptingString("zzz"));

    BitStream stream;
    EXPECT_TRUE(sender.PackState(stream, nullptr, nullptr, 0, 127));
    // Sender and receiver log the same list of values, so comparing this line with the one after
    // unpacking proves each kind of value in turn.
    EXPECT_EQ(Logged(), "state writing True reading False: 7 1.5 True 1 2 3 abc x 12");
    stream.ResetReadPointer();
    uint8_t byte = 0;
    uint64_t time = 0;
    NetworkViewID id;
    // PackState writes a header before the script's values, and UnpackState expects it to be
    // consumed already. The && chain keeps the reads in order: a byte, the 64-bit time, a byte,
    // the identifier. The first byte is overwritten by the second, since only the read position
    // and the identifier matter here.
    ASSERT_TRUE(stream.ReadUInt8(byte) && stream.ReadUInt64(time) && stream.ReadUInt8(byte) && id.Read(stream));
    NetworkMessageInfo info;
    info.viewID = id;
    receiver.UnpackState(stream, info, 127);
    // A 0 or "zzz" in this line would mean that the receiver still had its own values and the
    // stream was not applied.
    EXPECT_EQ(Logged(), "state writing False reading True: 7 1.5 True 1 2 3 abc x 12");
    // The stream the script kept has no packer once the call has returned.
    EXPECT_EQ(CallStatic("UseEndedStream", {}), "NullReferenceException:");
}

TEST_F(NetworkScriptCallsTest, AScriptSendsRPCsAndFindsOnlyEnabledViews)
{
    CurrentNetworkManager current;
    ASSERT_EQ(current.manager->InitializeServer(2, 0, false), 0);
    Vorna::GameObject& go = MakeTarget("Scripted");
    // Index 0 is the Transform. These tests are about identifiers and calls, so what the view
    // observes makes no difference.
    NetworkView& view = AddView(go, 0, NetworkViewID::AllocatedID(9), NetworkView::kReliableDeltaCompressed);
    int32_t value = 21;
    // The view goes as its managed wrapper, a reference, and the int by its address, as CallStatic
    // requires.
    EXPECT_EQ(CallStatic("SendRPC", {Wrap(&view), &value}), "sent");
    ASSERT_EQ(ScriptLog().size(), 1u);
    // Only the beginning is compared because the sender and the time behind it depend on the
    // running server. The line is there as soon as the call returns, without an update in between,
    // so the script on this side ran immediately.
    EXPECT_EQ(ScriptLog()[0].rfind("TakeInt Scripted 21 sender ", 0), 0u) << ScriptLog()[0];
    ScriptLog().clear();
    EXPECT_EQ(CallStatic("FindByID", {Wrap(&view)}), "True AllocatedID: 9 False 0");
    view.SetEnabled(false);
    LogCapture log;
    // Disabling removes the view from the lookup only; its identifier can still be read from the
    // component, so the text after "null" is unchanged.
    EXPECT_EQ(CallStatic("FindByID", {Wrap(&view)}), "null AllocatedID: 9 False 0");
    // A scene and an allocated identifier of the same number differ; the server owns its batch.
    Vorna::GameObject& other = MakeTarget("Other");
    NetworkView& scene = AddView(other, 0, NetworkViewID::SceneID(9), NetworkView::kReliableDeltaCompressed);
    EXPECT_EQ(CallStatic("SameID", {Wrap(&view), Wrap(&scene)}), "False AllocatedID: 9 True");
    EXPECT_EQ(CallStatic("SameID", {Wrap(&view), Wrap(&view)}), "True AllocatedID: 9 True");
    current.manager->Disconnect(100, true);
}

TEST_F(NetworkScriptCallsTest, ADestroyedPingAnswersNothingAndASecondDestroyDoesNothing)
{
    CurrentNetworkManager current;
    EXPECT_EQ(CallStatic("PingDestroyedTwice", {}), "127.0.0.1 False -1 []");
}

// A master-server interface of the test, current while alive.
class CurrentMasterServer
{
public:
    CurrentMasterServer() : masterServer(CreateObjectFromCode<MasterServerInterface>())
    {
        // Scripts reach the master server through this context slot, so the object must be alive
        // before a script call that uses it, and the destructor empties the slot before destroying
        // the object.
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, masterServer);
    }
    ~CurrentMasterServer()
    {
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        DestroySingleObject(masterServer);
    }
    MasterServerInterface* masterServer;
};

TEST_F(NetworkScriptCallsTest, AScriptStartsAServerAndReadsBackTheSettingsItWrote)
{
    CurrentNetworkManager current;
    CurrentMasterServer master;
    // The bars separate what the script read before it started the server, while the server ran,
    // and after it had ended it. The script closes its own server, so no Disconnect follows here.
    EXPECT_EQ(CallStatic("ServerFromScript", {}),
              "Disconnected 0 -1 | NoError True False Server 0 True 0 | Disconnected 10.1.2.3:5678 5678 127.0.0.1:4321 True");
    // The minimum reached the allocator at once and survives the server's start and end.
    EXPECT_EQ(current.manager->GetMinimumAllocatableViewIDs(), 250);
    // The setting is held in two places, the manager and its allocator, and both are read so that
    // a write reaching only one of them is noticed.
    EXPECT_EQ(current.manager->GetViewIDAllocator().GetMinimumViewIDs(), 250);
    EXPECT_TRUE(master.masterServer->GetDedicatedServer());
}

TEST_F(NetworkScriptCallsTest, OtherThreadsAreRefusedAndADestroyedPrefabRaises)
{
    CurrentNetworkManager current;
    // The text begins with the name of the refused call and two spaces. It is compared whole, both
    // as the exception's message and as the logged line.
    const std::string guard =
        "get_isServer  can only be called from the main thread.\nConstructors and field initializers will be executed from "
        "the loading thread when loading a scene.\nDon't use this function in the constructor or field initializers, "
        "instead move initialization code to the Awake or Start function.";
    LogCapture capture;
    std::string refused;
    MonoDomain* domain = mono_domain_get();
    std::thread([&] {
        // A native thread must be attached to the runtime before it runs managed code, and Mono's
        // current domain is kept per thread, so it is set here again. If attaching fails, refused
        // stays empty and the comparison after the join fails. The join also makes reading refused
        // free of a race.
        if (ScriptingThreadEnter(domain) == 0)
            return;
        mono_domain_set(domain, 0);
        refused = CallStatic("IsServerGuarded", {});
        ScriptingThreadLeave();
    }).join();
    EXPECT_EQ(refused, "ArgumentException:" + guard);
    EXPECT_TRUE(capture.Contains(guard.c_str())) << capture.Text();

    ASSERT_EQ(current.manager->InitializeServer(2, 0, false), 0);
    Vorna::GameObject& prefab = MakeTarget("Prefab");
    // The wrapper has to be fetched while the native object exists. DestroyAll then ends the
    // native side, after which the prefab reference must not be used any more; the managed wrapper
    // remains and is what the script receives.
    MonoObject* wrapper = Wrap(&prefab);
    world.DestroyAll();
    EXPECT_EQ(CallStatic("InstantiateGone", {wrapper}), "NullReferenceException");
    current.manager->Disconnect(100, true);
}

TEST_F(NetworkScriptCallsTest, TheHostListReachesScriptsAsHostData)
{
    CurrentNetworkManager current;
    CurrentMasterServer master;
    EXPECT_EQ(CallStatic("Hosts", {}), "0") << "no reply yet";

    DatabaseTable table;
    // Names and types are matched by index, so the two arrays must keep the same order and length,
    // 13. Cells are addressed by that index below, and the four leading columns get no value.
    const char* const names[] = {"A", "B", "C", "D", "NAT", "Game name", "Connected players", "Player limit",
                                 "Password protected", "IP address", "Port", "Comment", "GUID"};
    const DatabaseCellType types[] = {kDatabaseNumericCell, kDatabaseNumericCell, kDatabaseNumericCell, kDatabaseNumericCell,
                                      kDatabaseNumericCell, kDatabaseStringCell,  kDatabaseNumericCell, kDatabaseNumericCell,
                                      kDatabaseNumericCell, kDatabaseBinaryCell,  kDatabaseNumericCell, kDatabaseStringCell,
                                      kDatabaseStringCell};
    for (size_t i = 0; i < 13; ++i)
        table.columns.push_back({names[i], types[i]});
    DatabaseRow row;
    row.cells.resize(13);
    // Pairs of column index and value: column 4 is NAT, 6 and 7 are the connected players and
    // their limit (3 of 8), 8 is the password flag and 10 the port. The flags come out as True in
    // the script's text.
    const double numbers[][2] = {{4, 1}, {6, 3}, {7, 8}, {8, 1}, {10, 26000}};
    for (const auto& number : numbers)
    {
        row.cells[size_t(number[0])].isEmpty = false;
        row.cells[size_t(number[0])].number = number[1];
    }
    // The address cell is a block of 32 bytes made of 16-byte slots, each a NUL-terminated
    // address. The initializer zeroes the rest of the block, so the second slot is terminated too.
    // The string has to be built with its length of 32, as building it from the pointer alone
    // would stop after the first address.
    char block[32] = "10.0.0.5";
    std::strcpy(block + 16, "192.168.1.9");
    const std::pair<int, EngineString> texts[] = {{5, "Arena"}, {9, EngineString(block, 32)}, {11, "hi"}, {12, "4242"}};
    for (const auto& text : texts)
    {
        row.cells[size_t(text.first)].isEmpty = false;
        row.cells[size_t(text.first)].bytes = text.second;
    }
    table.rows.push_back(row);
    BitStream reply;
    reply.WriteUInt8(ID_DATABASE_QUERY_REPLY);
    SerializeDatabaseTable(reply, table);
    Packet packet;
    // The packet only points at its data, so this buffer must stay alive until HandlePacket has
    // returned. The message's type byte comes first and is part of the length.
    std::vector<uint8_t> bytes(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed());
    packet.data = bytes.data();
    packet.length = uint32_t(bytes.size());
    master.masterServer->HandlePacket(packet);
    EXPECT_EQ(CallStatic("Hosts", {}), "1 [ Arena True 3/8 10.0.0.5,192.168.1.9 26000 True hi 4242]");
}

// A server and clients in this process on 127.0.0.1, each with a game object "Server", "Client0",
// ... carrying the target script and a view of the same identifier.
class NetworkRPCPeersTest : public NetworkRPCTest
{
protected:
    void SetUp() override
    {
        NetworkRPCTest::SetUp();
        m_Time = CreateObjectFromCode<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // The world's objects go first, while the managers their views are entered with still
        // exist. Then the context is emptied, and only then are the managers destroyed; the time
        // manager goes last because it was there before any of them.
        world.DestroyAll();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        for (NetworkManager* manager : m_Managers)
            DestroySingleObject(manager);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        NetworkRPCTest::TearDown();
    }
    // A manager with its view; the script's RPC names go to its peer as its class is cached.
    NetworkManager& MakePeer(const char* name, NetworkView*& view)
    {
        NetworkManager* manager = CreateObjectFromCode<NetworkManager>();
        m_Managers.push_back(manager);
        // The manager becomes current before the target and the view are made, so both are entered
        // with it and not with the peer made before. It also stays current on return: after
        // several calls the last peer made is the current one.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        Vorna::GameObject& go = MakeTarget(name);
        view = static_cast<NetworkView*>(Object::Produce(CLASS_NetworkView));
        view->Reset();
        go.AddComponentInternal(view);
        view->SetEnabled(false);
        view->SetEnabled(true);
        // Each peer's view has the same scene identifier, which is how a call sent by one peer
        // finds its counterpart on another.
        view->SetViewID(NetworkViewID::SceneID(5));
        return *manager;
    }
    bool UpdateUntil(const std::function<bool()>& done)
    {
        // All peers of the process share one context slot, so each manager is made current before
        // its update; otherwise an arriving call would be looked up among another peer's views.
        // Afterwards the last manager is left current, so a test must call Use before it acts as a
        // certain peer.
        return PollUntil(done, [this] {
            for (NetworkManager* manager : m_Managers)
            {
                SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
                manager->NetworkUpdate();
            }
            usleep(1000);
        });
    }
    void Use(NetworkManager& manager) { SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager); }
    // This finds part of a line and does not clear the log: "TakeInt Server 5" would also match a
    // line with 50. Tests therefore use distinct numbers or clear the log between steps. The
    // object's name in the line tells which peer ran the call.
    static bool Has(const char* text)
    {
        for (const std::string& line : ScriptLog())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<NetworkManager*> m_Managers;
    TimeManager* m_Time = nullptr;
};

// The two-process run: this process is the server, a second run of this test program the client.
// The server's view observes its transform, which it moves by 0.05 a frame for 60 frames once the
// client has joined; the client sends an RPC to all (it runs there at once, then here) and ends
// with success once its transform stands where the server's stopped, within 1e-3.
const char kTwoProcessPortVariable[] = "VORNA_NETWORK_TWO_PROCESS_SERVER_PORT";

NetworkView& ObserveTransform(NetworkView& view)
{
    view.SetObserved(view.GetGameObject().QueryComponent<Transform>());
    view.SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
    return view;
}

TEST_F(NetworkRPCPeersTest, AServerAndAClientInTwoProcessesSynchroniseATransformAndRunAnRPC)
{
    NetworkView* view = nullptr;
    NetworkManager& server = MakePeer("Server", view);
    ObserveTransform(*view);
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    // The server was started with port 0, which leaves the choice of a free port to the system, so
    // the real number has to be read back for the client.
    const std::string port = std::to_string(server.GetLocalPort());
    const pid_t client = fork();
    ASSERT_GE(client, 0);
    if (client == 0)
    {
        // After fork the child has only the calling thread, without the other threads of the Mono
        // runtime, so it does nothing but set its environment and replace itself by a new run of
        // the program. GTEST_OUTPUT is removed so that the child does not write over the parent's
        // report file.
        setenv(kTwoProcessPortVariable, port.c_str(), 1);
        unsetenv("GTEST_OUTPUT");
        execl("/proc/self/exe", "MonoTests", "--gtest_filter=NetworkRPCPeersTest.TwoProcessClientHalf", nullptr);
        // Reached only if execl fails. _exit skips the exit handlers and static destructors copied
        // from the parent, and the status 127 makes the check on the client's exit fail.
        _exit(127);
    }
    int status = -1;
    bool ended = false;
    auto clientEnded = [&] {
        // WNOHANG returns at once while the client still runs. The result is remembered in ended
        // because a child can be waited for only once: a second waitpid would return -1 and the
        // client would seem never to have ended.
        if (!ended && waitpid(client, &status, WNOHANG) == client)
            ended = true;
        return ended;
    };
    Transform& moved = *view->GetGameObject().QueryComponent<Transform>();
    // The wait also stops when the client has ended early, so a client that fails at the start
    // does not cost the full waiting time.
    EXPECT_TRUE(UpdateUntil([&] { return server.GetConnectionCount() == 1 || clientEnded(); }));
    for (int frame = 1; frame <= 60; ++frame)
    {
        // The last frame stands at 0.05 * 60 = 3, that is (3, 1, 0), the position the client half
        // waits for. Changing the step or the number of frames means changing it there as well.
        moved.SetPosition(Vector3f(0.05f * float(frame), 1.0f, 0.0f));
        usleep(2000);
        server.NetworkUpdate();
    }
    // The updates must go on after the last move: they deliver the final position, without which
    // the client does not finish, and they receive its RPC.
    EXPECT_TRUE(UpdateUntil([&] { return clientEnded() && Has("TakeInt Server 77"); })) << "the client did not end";
    if (!clientEnded())
    {
        // A client that hangs is killed so that it does not outlive the test. The blocking waitpid
        // then collects it and fills status, which the next check reports.
        kill(client, SIGKILL);
        waitpid(client, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client status " << status;
    EXPECT_TRUE(Has("TakeInt Server 77 sender 1"));
    server.Disconnect(100, true);
}

// The client half of the two-process run; skipped outside it.
TEST_F(NetworkRPCPeersTest, TwoProcessClientHalf)
{
    const char* port = std::getenv(kTwoProcessPortVariable);
    if (port == nullptr)
        GTEST_SKIP() << "runs only as the client of the two-process run";
    NetworkView* view = nullptr;
    NetworkManager& client = MakePeer("Client", view);
    ObserveTransform(*view);
    ASSERT_EQ(client.Connect("127.0.0.1", std::atoi(port), 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return client.IsClient(); }));
    view->RPCCall("TakeInt", 2, Args({Int(77)}));
    EXPECT_TRUE(Has("TakeInt Client 77")) << "mode 2 runs on the sender at once";
    const Transform& synchronised = *view->GetGameObject().QueryComponent<Transform>();
    // The tolerance singles out the final position: the frame before it stands at 0.05 * 59 =
    // 2.95, which is 0.05 away and fifty times the tolerance.
    ASSERT_TRUE(UpdateUntil([&] { return Magnitude(synchronised.GetPosition() - Vector3f(3.0f, 1.0f, 0.0f)) <= 1e-3f; }));
    // The server hears the RPC before this connection closes.
    client.Disconnect(200, true);
}

TEST_F(NetworkRPCPeersTest, AClientsRPCRunsWhereItsModeSaysAndARelayedOneOnlyAtItsTarget)
{
    NetworkView* serverView = nullptr;
    NetworkView* firstView = nullptr;
    NetworkView* secondView = nullptr;
    NetworkManager& server = MakePeer("Server", serverView);
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    NetworkManager& first = MakePeer("Client0", firstView);
    NetworkManager& second = MakePeer("Client1", secondView);
    ASSERT_EQ(first.Connect("127.0.0.1", server.GetLocalPort(), 0, ""), 0);
    ASSERT_EQ(second.Connect("127.0.0.1", server.GetLocalPort(), 0, ""), 0);
    // Each side learns of a connection in its own update, so all three conditions are needed
    // before player numbers are read and calls are sent.
    ASSERT_TRUE(UpdateUntil([&] { return first.IsClient() && second.IsClient() && server.GetConnectionCount() == 2; }));
    const int firstPlayer = first.GetPlayerID();
    const int secondPlayer = second.GetPlayerID();
    ScriptLog().clear();

    // Mode 2 (all) runs on the sender at once, then on the server and the other client.
    Use(first);
    firstView->RPCCall("TakeInt", 2, Args({Int(5)}));
    ASSERT_EQ(ScriptLog().size(), 1u);
    // The space after the number closes it, so player 1 is not taken for player 12. What follows
    // is the time, which is not predictable.
    EXPECT_EQ(ScriptLog()[0].rfind("TakeInt Client0 5 sender " + std::to_string(firstPlayer) + " ", 0), 0u)
        << "a call to itself comes from the player itself: " << ScriptLog()[0];
    ASSERT_TRUE(UpdateUntil([&] { return Has("TakeInt Server 5") && Has("TakeInt Client1 5"); }));
    EXPECT_TRUE(Has(("TakeInt Server 5 sender " + std::to_string(firstPlayer)).c_str()));
    ScriptLog().clear();

    // Mode 0 (server) does not run on the sender.
    Use(first);
    firstView->RPCCall("TakeIntString", 0, Args({Int(6), Text("to server")}));
    // Checked before any update, while only the sender could have run the call. The script's line
    // for this method does not name its game object, so Has could not tell the peers apart later.
    EXPECT_TRUE(ScriptLog().empty());
    ASSERT_TRUE(UpdateUntil([&] { return Has("TakeIntString 6"); }));
    ScriptLog().clear();

    // A player the first client has no record of: the server forwards the call and does not run it.
    Use(first);
    firstView->RPCCallSpecificTarget("TakeInt", secondPlayer, Args({Int(9)}));
    ASSERT_TRUE(UpdateUntil([&] { return Has("TakeInt Client1 9"); }));
    // By the time the target has logged the call, the server has already handled and forwarded it,
    // so a run on the server would be in the log by now.
    EXPECT_FALSE(Has("TakeInt Server 9"));
    EXPECT_FALSE(Has("TakeInt Client0 9"));

    // The server itself knows every player: an unknown one is an error, and nothing is sent.
    LogCapture log;
    Use(server);
    serverView->RPCCallSpecificTarget("TakeInt", 42, Args({Int(1)}));
    EXPECT_TRUE(log.Contains("Can't send RPC function because the target is not connected to the server.")) << log.Text();

    // Only the server forwards: a client handed a call to relay drops it and runs nothing.
    ScriptLog().clear();
    Use(second);
    // The packet is written by hand in the order ReceiveRPC reads it: view identifier, three bits
    // of mode, one set bit, the target player, then the int argument 8. The target is the first
    // client while the second one receives it, so the receiver is being asked to pass it on.
    BitStream relayed;
    NetworkViewID::SceneID(5).Write(relayed);
    const uint8_t mode = 3;
    relayed.WriteBits(&mode, 3);
    relayed.Write1();
    relayed.WriteInt32(firstPlayer);
    relayed.WriteInt32(8);
    // The length is given in bits, as the 3-bit mode and the single bit leave the data unaligned.
    // The structure points into relayed, which must outlive the call, and the server's address is
    // given as the sender.
    RPCParameters parameters{relayed.GetData(), uint32_t(relayed.GetNumberOfBitsUsed()), second.GetServerAddress(), 0, "TakeInt",
                             &second.GetPeer()};
    NetworkView::ReceiveRPC(&parameters);
    EXPECT_TRUE(log.Contains("RPC 'TakeInt' asks to be relayed, but this peer is not the server; it is dropped.")) << log.Text();
    EXPECT_TRUE(ScriptLog().empty());
}
// A data folder with the network manager's prefab map (one prefab carrying a view and the target
// script) and a scene view with a stored identifier.
const char* const kNetworkScene = R"(
file sharedassets0.assets
object 1 MonoScript script
set m_ClassName "NetRPCTarget"
set m_Namespace "VornaTests"
set m_AssemblyName "VornaTests.dll"
awake
object 2 GameObject prefab
set m_Name "Crate"
set m_IsActive true
component prefabTransform
component prefabView
component prefabScript
object 3 Transform prefabTransform
ref m_GameObject prefab
object 4 NetworkView prefabView
ref m_GameObject prefab
set m_Enabled true
ref m_Observed prefabTransform
object 5 MonoBehaviour prefabScript
ref m_Script script
ref m_GameObject prefab
set m_Enabled true
file mainData
object 1 NetworkManager manager
entry m_AssetToPrefab "0123456789abcdef00000000ffffffff" prefab
file level0
object 1 GameObject door
set m_IsActive true
component doorTransform
component doorView
object 2 Transform doorTransform
ref m_GameObject door
object 3 NetworkView doorView
ref m_GameObject door
set m_Enabled true
ref m_Observed doorTransform
set m_ViewID.m_ID 3
set m_ViewID.m_Type 1
)";

// Writes kNetworkScene as real data files into the world's folder and loads objects from them, so
// that stored maps and identifiers pass through the same reading code as a player's data.
class NetworkSceneTest : public NetworkRPCTest
{
protected:
    void SetUp() override
    {
        NetworkRPCTest::SetUp();
        // The process may already have a persistent manager. One is made only if there is none,
        // and TearDown deletes only that one; otherwise the pointer stays null and the delete does
        // nothing.
        if (GetPersistentManagerPtr() == nullptr)
            m_OwnPersistentManager = new PlayerPersistentManager(2);
        DataFolderBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.Parse(kNetworkScene, error)) << error;
        ASSERT_TRUE(builder.Build(world.folder, error)) << error;
    }
    void TearDown() override
    {
        // The network manager here is an object loaded from mainData, so it leaves the context
        // before UnloadFiles destroys it. The persistent manager goes after the files are closed,
        // since loading and closing them depends on it.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        world.DestroyAll();
        ScriptWorld::UnloadFiles({"level0", "mainData", "sharedassets0.assets"});
        delete m_OwnPersistentManager;
        NetworkRPCTest::TearDown();
    }
    template<class T>
    T* Load(const char* file, int pathID)
    {
        // Following the PPtr loads the object from its file if it is not in memory yet. pathID is
        // the number behind "object" in the scene text, and an object of another type gives null
        // through the dynamic_cast.
        Object* object = PPtr<Object>(GetPersistentManager().GetInstanceIDFromPathAndFileID(EngineString(file), pathID)).operator->();
        return dynamic_cast<T*>(object);
    }
    PlayerPersistentManager* m_OwnPersistentManager = nullptr;
};

TEST_F(NetworkSceneTest, TheStoredPrefabMapAndViewIDsInstantiateWithTheScriptsCallback)
{
    NetworkManager* manager = Load<NetworkManager>("mainData", 1);
    ASSERT_NE(manager, nullptr);
    // The manager has to be current before the door is loaded, because a view takes the level
    // prefix from the current manager as it loads.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    ASSERT_EQ(manager->GetAssetToPrefab().size(), 1u);
    const GUID& guid = manager->GetAssetToPrefab().begin()->first;
    EXPECT_EQ(GUIDToString(guid), "0123456789abcdef00000000ffffffff");
    Vorna::GameObject* prefab = Load<Vorna::GameObject>("sharedassets0.assets", 2);
    ASSERT_NE(prefab, nullptr);
    // The map stores a reference into another file. Equal instance IDs show that it leads to the
    // very object loaded from sharedassets0.assets and not to a second copy.
    EXPECT_EQ(manager->GetAssetToPrefab().begin()->second.GetInstanceID(), prefab->GetInstanceID());

    // A scene view loaded while the level prefix is 3 carries it in its identifier.
    manager->SetLevelPrefix(3);
    NetworkView* door = Load<NetworkView>("level0", 3);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetViewID().GetIDNumber(), 3u);
    EXPECT_TRUE(door->GetViewID().IsSceneID());
    EXPECT_EQ(door->GetViewID().GetLevelPrefix(), 3u);

    ASSERT_EQ(manager->InitializeServer(4, 0, false), 0);
    ScriptLog().clear();
    Object* clone = manager->Instantiate(*prefab, Vector3f(1, 2, 3), Quaternionf::identity(), 0);
    ASSERT_NE(clone, nullptr);
    // The clone was made by the network manager and not by the world, so its ID is entered by hand
    // for DestroyAll to destroy it.
    world.objects.push_back(clone->GetInstanceID());
    ASSERT_EQ(ScriptLog().size(), 1u);
    EXPECT_EQ(ScriptLog()[0].rfind("OnNetworkInstantiate Crate(Clone) sender ", 0), 0u) << ScriptLog()[0];
    manager->Disconnect(100, true);
}
TEST_F(NetworkSceneTest, APrefabMapKeyThatIsNoGUIDIsRefused)
{
    // One key is too short; the other has the right 32 characters but ends in "g", which is no hex
    // digit. Length and digits are thus tested apart.
    for (const char* key : {"0123", "0123456789abcdef00000000fffffffg"})
    {
        DataFolderBuilder builder;
        std::string error;
        const std::string text = std::string("file mainData\nobject 2 GameObject prefab\nobject 1 NetworkManager manager\n") +
                                 "entry m_AssetToPrefab \"" + key + "\" prefab\n";
        // The text itself is well formed, so parsing accepts it. The key is examined only when the
        // files are built, and the error must quote it.
        ASSERT_TRUE(builder.Parse(text, error)) << error;
        EXPECT_FALSE(builder.Build(world.folder, error));
        EXPECT_NE(error.find(std::string("takes a GUID of 32 hex digits, not '") + key + "'"), std::string::npos) << error;
    }
}
}  // namespace NetworkRPCTestsLocal
