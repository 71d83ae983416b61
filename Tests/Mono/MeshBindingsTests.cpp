// VornaEngine.Mesh's, VornaEngine.MeshFilter's and VornaEngine.CombineInstance's internal calls
// reached from C#: the readable gate, channels and colours, vertex limits, indices and topologies,
// sub-mesh counts, strips, the skin, combining and the filter's own copy.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Creates meshes through the script class MeshCalls, passes their wrappers back into its methods
// and checks both the text reply and the native object. Most tests start from the four-vertex mesh
// of Build, whose indices are 0, 1, 2, 2, 1, 3, and several run their cases on one mesh, so the
// state left by one case is what the next one sees.
class MeshBindingsTest : public BindingCallTest
{
protected:
    MeshBindingsTest() : BindingCallTest("MeshCalls") {}

    // A mesh made by the script's constructor, destroyed with the world.
    Mesh* NewMesh(const char* name)
    {
        MonoObject* wrapper = Invoke("NewMesh", nullptr);
        // The wrapper's cached pointer leads to the native mesh, so a test can look at the same
        // object the script changes.
        Mesh* mesh = static_cast<Mesh*>(GetScriptingObjectCachedPtr(wrapper));
        EXPECT_NE(mesh, nullptr);
        mesh->SetName(name);
        // Registered by instance ID for the world's clean-up. Meshes that don't come from here,
        // such as the filter's copies, have to be added by the test itself.
        world.objects.push_back(mesh->GetInstanceID());
        return mesh;
    }
    Mesh* BuiltMesh(const char* name)
    {
        Mesh* mesh = NewMesh(name);
        // Only the vertex count at the start of the reply is compared; the round-trip test checks
        // the whole of it.
        EXPECT_EQ(Call1("Build", Wrap(mesh)).substr(0, 2), "4|");
        return mesh;
    }
    MonoArray* Ints(std::initializer_list<int> values)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), values.size());
        int i = 0;
        for (int v : values)
            GetScriptingArrayData<int>(array)[i++] = v;
        return array;
    }
    std::string Indices(Mesh* mesh, MonoArray* indices, int topology, int submesh)
    {
        // Objects and arrays go in as the pointer itself, ints by their address.
        void* arguments[] = { Wrap(mesh), indices, &topology, &submesh };
        return Call("Indices", arguments);
    }
    // Either object may be null, which reaches the script as a C# null.
    std::string Call2Objects(const char* name, MonoObject* a, MonoObject* b)
    {
        void* arguments[] = { a, b };
        return Call(name, arguments);
    }
    std::string CallMI(const char* name, Mesh* mesh, int value)
    {
        void* arguments[] = { Wrap(mesh), &value };
        return Call(name, arguments);
    }
};

TEST_F(MeshBindingsTest, ChannelsAndColoursRoundTripThroughScripts)
{
    Mesh* mesh = NewMesh("Quad");
    // 0.5 stores byte 128; values clamp to 0..1; colors is bytes / 255.
    EXPECT_EQ(Call1("Build", Wrap(mesh)), "4|2|4|0|128 255 255 0 64|0.5019608|0.5 1 1|[0,1,2,2,1,3]|TrueTrue");
    // 0.5 * 255 is 127.5 and is stored as 128; read back, 128 / 255 gives the 0.5019608 above.
    EXPECT_EQ(mesh->GetColorBegin()[0].r, 128);
    // A null array removes a channel; uv2 of the vertex count adds channel 4.
    EXPECT_EQ(Call1("RemoveNormals", Wrap(mesh)), "0");
    // The channel itself has to be gone; a count of 0 in the script alone would not show that.
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kShaderChannelNormal));
    EXPECT_EQ(Call1("AddUv2", Wrap(mesh)), "4 4");
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kShaderChannelTexCoord1));
}

TEST_F(MeshBindingsTest, AnUnreadableMeshLogsEachAccessAndAnswersEmptyArrays)
{
    Mesh* mesh = BuiltMesh("X");
    // Turned off only after Build, whose own writes would otherwise be refused.
    mesh->SetIsReadable(false);
    LogCapture log;
    // The ten zeros are the lengths of the arrays the script gets. The refused calls throw
    // nothing, or the reply would be an exception's text.
    EXPECT_EQ(Call1("Unreadable", Wrap(mesh)), "0 0 0 0 0 0 0 0 0 0|4 1 FalseFalse");
    const char* const messages[] = {
        "Not allowed to access vertices on mesh 'X'", "Not allowed to access normals on mesh 'X'",
        "Not allowed to access tangents on mesh 'X'", "Not allowed to access uv on mesh 'X'",
        "Not allowed to access uv2 on mesh 'X'", "Not allowed to access colors on mesh 'X'",
        "Not allowed to access triangles on mesh 'X'", "Not allowed to call GetTriangles() on mesh 'X'",
        "Not allowed to call GetIndices() on mesh 'X'", "Not allowed to call SetTriangles() on mesh 'X'",
        "Not allowed to call SetIndices() on mesh 'X'", "Not allowed to call RecalculateBounds() on mesh 'X'",
        "Not allowed to call RecalculateNormals() on mesh 'X'",
    };
    for (const char* message : messages)
        EXPECT_TRUE(log.Contains(message)) << message;
    // Nothing was changed, and MarkDynamic stayed silent.
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kShaderChannelNormal));
    // The script also called SetTriangles and SetIndices, so the six indices from Build show that
    // neither got through.
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u);
    EXPECT_FALSE(mesh->GetIsDynamic());
    EXPECT_FALSE(log.Contains("MarkDynamic"));
}

TEST_F(MeshBindingsTest, VertexArraysUpTo65535Pass)
{
    Mesh* mesh = NewMesh("Big");
    const char kTooLarge[] = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
    struct Case { int count; std::string result; bool logs; };
    // The order matters, as all cases share one mesh. 65536 is refused, so the count stays at the
    // 65535 of the case before, and 3 then shows that the mesh still takes new vertices. The
    // message speaks of 65000, but 65535 passes without it.
    const Case cases[] = { { 65535, "65535", false }, { 65536, "65535", true }, { 3, "3", false } };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the message of 65536 from counting against the case
        // after it.
        LogCapture log;
        EXPECT_EQ(CallMI("SetVertexCount", mesh, c.count), c.result) << c.count;
        EXPECT_EQ(log.Contains(kTooLarge), c.logs) << c.count;
    }
}

TEST_F(MeshBindingsTest, IndicesAreCheckedByTopologyAndRange)
{
    Mesh* mesh = BuiltMesh("Idx");
    struct Case { std::initializer_list<int> indices; int topology; int submesh; const char* log; std::string result; };
    const char kMultiple[] = "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.";
    const char kRange[] = "Failed setting triangles. Some indices are referencing out of bounds vertices.";
    // Each result lists the indices, the triangles and the topology of the sub-mesh. The two
    // refused cases come first and leave the indices of Build in place. Four indices aren't a
    // multiple of 3, yet they pass with topologies 3 and 2. In the last case sub-mesh 0 still has
    // topology 2, so the 0 is the answer for a sub-mesh that doesn't exist.
    const Case cases[] = {
        { { 0, 1, 2, 3 }, 0, 0, kMultiple, "[0,1,2,2,1,3] [0,1,2,2,1,3] 0" },
        { { 0, -1, 2 }, 0, 0, kRange, "[0,1,2,2,1,3] [0,1,2,2,1,3] 0" },
        { { 0, 1, 2, 3 }, 3, 0, nullptr, "[0,1,2,3] [0,1,2,3] 3" },
        // Quads give (a, b, c) and (a, c, d).
        { { 0, 1, 3, 2 }, 2, 0, nullptr, "[0,1,3,2] [0,1,3,0,3,2] 2" },
        { { 0, 1, 2 }, 0, 1, "Failed setting triangles. Submesh index is out of bounds.", "[] [] 0" },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Indices(mesh, Ints(c.indices), c.topology, c.submesh), c.result) << c.topology;
        // With no message given, the case is judged by its result alone.
        if (c.log != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.log)) << log.Text();
        }
    }
    LogCapture log;
    EXPECT_EQ(CallMI("Topology", mesh, 5), "0");
    EXPECT_TRUE(log.Contains("Failed getting topology. Submesh index is out of bounds.")) << log.Text();
    EXPECT_EQ(CallMI("Topology", mesh, -1), "0");
}

TEST_F(MeshBindingsTest, SubMeshCountsAndStrips)
{
    Mesh* mesh = BuiltMesh("Sub");
    {
        LogCapture log;
        // The reply "set" only means that no exception was thrown; the refusal shows in the log
        // and in the unchanged count further down.
        EXPECT_EQ(CallMI("SubMeshCount", mesh, -1), "set");
        EXPECT_TRUE(log.Contains("subMeshCount can't be set to negative value"));
        // Refused before the mesh is looked at: no exception for a missing one.
        void* dead[] = { WrapperOfID("Mesh", 0), nullptr };
        int minusOne = -1;
        dead[1] = &minusOne;
        EXPECT_EQ(Call("SubMeshCount", dead), "set");
        int three = 3;
        // The same wrapper with a valid count gets past the sign check, and only then is the
        // missing mesh noticed.
        dead[1] = &three;
        EXPECT_EQ(Call("SubMeshCount", dead), "NullReferenceException:");
    }
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(CallMI("SubMeshCount", mesh, 3), "set");
    EXPECT_EQ(mesh->GetSubMeshCount(), 3u);
    // Setting triangles leaves one sub-mesh.
    EXPECT_EQ(Call1("Build", Wrap(mesh)).substr(0, 2), "4|");
    EXPECT_EQ(Call1("CountAndTriangles", Wrap(mesh)), "1 [0,1,2,2,1,3]");
    // Zero is a valid count, unlike -1, and leaves no triangles to read.
    EXPECT_EQ(CallMI("SubMeshCount", mesh, 0), "set");
    EXPECT_EQ(Call1("CountAndTriangles", Wrap(mesh)), "0 []");

    // The strips need a sub-mesh to go into, and the count has just been set to 0.
    EXPECT_EQ(CallMI("SubMeshCount", mesh, 1), "set");
    struct Case { std::initializer_list<int> strip; std::string result; };
    // Each result lists the triangles and then the strip read back. Every second triangle is
    // flipped to keep the winding: 0, 1, 2, 3 gives (0, 1, 2) and (2, 1, 3). In 0, 1, 2, 2, 3 the
    // later triangles repeat an index and are dropped, and two indices make no triangle at all.
    const Case cases[] = {
        // One strip of the same faces (the builder starts where it likes).
        { { 0, 1, 2, 3 }, "[0,1,2,2,1,3] [3,2,1,0]" },
        { { 0, 1, 2, 2, 3 }, "[0,1,2] [2,0,1]" },
        { { 0, 1 }, "[] []" },
    };
    for (const Case& c : cases)
    {
        void* arguments[] = { Wrap(mesh), Ints(c.strip) };
        EXPECT_EQ(Call("Strip", arguments), c.result);
    }
}

TEST_F(MeshBindingsTest, TheSkinIgnoresReadabilityAndKeepsWeightsOfAWrongCount)
{
    Mesh* mesh = BuiltMesh("Skin");
    mesh->SetIsReadable(false);
    EXPECT_EQ(CallMI("Skin", mesh, 4), "4 1.5 8 3 5");
    LogCapture log;
    // Three weights don't fit four vertices, so they are refused and the reply repeats the values
    // of the call before.
    EXPECT_EQ(CallMI("Skin", mesh, 3), "4 1.5 8 3 5");
    EXPECT_TRUE(log.Contains("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."));
    // An empty array is not a wrong count: it removes the weights, while the last two values stay.
    EXPECT_EQ(CallMI("Skin", mesh, 0), "0 3 5");
}

TEST_F(MeshBindingsTest, CombiningWarnsOfNullInstancesAndNeedsATarget)
{
    Mesh* source = BuiltMesh("Source");
    Mesh* target = NewMesh("Target");
    // A C# bool takes one byte, so the value passed by address is a mono_byte.
    mono_byte merge = 1;
    {
        LogCapture log;
        void* arguments[] = { Wrap(target), Wrap(source), &merge };
        // The instance without a mesh only brings a warning; the other one is still combined and
        // supplies the four vertices.
        EXPECT_EQ(Call("Combine", arguments), "4 1 11 True True");
        EXPECT_TRUE(log.Contains("Combine mesh instance 0 is null.")) << log.Text();
    }
    // A missing target throws, whereas a missing source mesh was only warned about.
    void* dead[] = { WrapperOfID("Mesh", 0), Wrap(source), &merge };
    EXPECT_EQ(Call("Combine", dead), "NullReferenceException:");
    // Optimize resolves nothing, so a missing mesh is no error.
    EXPECT_EQ(Call1("Optimize", WrapperOfID("Mesh", 0)), "done");
}

TEST_F(MeshBindingsTest, TheFilterHandsOutOneOwnCopy)
{
    Mesh* shared = BuiltMesh("X");
    Vorna::GameObject* go = world.MakeGameObject("Holder");
    EngineString error;
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponentUnchecked(*go, CLASS_MeshFilter, nullptr, &error));
    ASSERT_NE(filter, nullptr) << error;
    filter->SetSharedMesh(PPtr<Mesh>(shared));
    // The shared mesh is named first, then the one handed out. The last flag is False here because
    // reading has just replaced X by a copy, and True on the second read, where both are the same
    // mesh.
    EXPECT_EQ(Call1("FilterMesh", Wrap(filter)), "X|X Instance|True|True|False");
    Mesh* copy = CheckedPPtrCast<Mesh>(filter->GetSharedMesh());
    ASSERT_NE(copy, nullptr);
    // The filter made this copy, so the world doesn't know it until its ID is added.
    world.objects.push_back(copy->GetInstanceID());
    EXPECT_EQ(copy->GetVertexCount(), 4u);
    // Reading again keeps the copy.
    EXPECT_EQ(Call1("FilterMesh", Wrap(filter)), "X Instance|X Instance|True|True|True");

    EXPECT_EQ(Call2Objects("SetShared", Wrap(filter), nullptr), "null");
    EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), 0);
    // A wrapper of another class stores no mesh.
    EXPECT_EQ(Call2Objects("SetShared", Wrap(filter), WrapperOfID("Mesh", go->GetInstanceID())), "null");
    // Assigning a mesh makes no copy, or the name would be "X Instance".
    EXPECT_EQ(Call2Objects("SetMesh", Wrap(filter), Wrap(shared)), "X");
    // Without a mesh, the copy is a new empty mesh named after the game object.
    filter->SetSharedMesh(PPtr<Mesh>());
    const std::string fresh = Call1("FilterMesh", Wrap(filter));
    Mesh* made = CheckedPPtrCast<Mesh>(filter->GetSharedMesh());
    ASSERT_NE(made, nullptr);
    world.objects.push_back(made->GetInstanceID());
    // The name is that of the game object, without the " Instance" that a copy gets.
    EXPECT_EQ(fresh, "null|Holder|True|True|False");
    EXPECT_EQ(made->GetVertexCount(), 0u);
}

TEST_F(MeshBindingsTest, PlanesAreAllTestedAndExtractedInOrder)
{
    struct Case { int count; float x; bool exclude; std::string result; };
    // With no planes nothing can exclude the box, so even x = -100 passes. The pair -1.5 and
    // -1.5001 lies on either side of the exact touching point.
    const Case cases[] = {
        { 0, -100.0f, false, "True" },
        // Touching from the front (distance plus projected extent exactly 0) is inside.
        { 6, -1.5f, false, "True" },
        { 6, -1.5001f, false, "False" },
        // Planes past the 32nd are tested too.
        { 40, 0.0f, true, "False" },
        { 40, 0.0f, false, "True" },
        { 1, 0.0f, true, "False" },
    };
    for (const Case& c : cases)
    {
        int count = c.count;
        float x = c.x;
        mono_byte exclude = c.exclude;
        void* arguments[] = { &count, &x, &exclude };
        EXPECT_EQ(Call("Planes", arguments), c.result) << c.count << " " << c.x;
    }
    // Rows r0 = (2, 0, 0, 0), r1 = (0, 1, 0, 0), r2 = (0, 0, 1, 0), r3 = (0, 0, 0, 1): r3 +- r_i normalised.
    int six = 6;
    void* arguments[] = { &six };
    // Each row is added first and then subtracted: r3 + r0 = (2, 0, 0, 1) has a normal of length 2
    // and becomes (1, 0, 0, 0.5). The distance is divided along with the normal.
    EXPECT_EQ(Call("ExtractPlanes", arguments), "1 0 0 0.5;-1 0 0 0.5;0 1 0 1;0 -1 0 1;0 0 1 1;0 0 -1 1;");
    // An array that is too short throws instead of being filled in part; an empty one is treated
    // the same way.
    for (int count : { 5, 0 })
    {
        void* shortArray[] = { &count };
        EXPECT_EQ(Call("ExtractPlanes", shortArray), "ArgumentException:Planes array must be of length 6.") << count;
    }
    // ID 0 refers to no object, so the lookup must answer null without an exception.
    int id = 0;
    void* none[] = { &id };
    EXPECT_EQ(Call("GetMeshOfID", none), "True 0");
}
}
