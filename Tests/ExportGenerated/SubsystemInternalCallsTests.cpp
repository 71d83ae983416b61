// The rendering, physics, GUI, terrain and animation binding tables: where the player installs them in the master
// table, that start-up registers every name once in table order, and that each table lists
// its classes in the documented order.
#include <cstring>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "AnimatorBindings.gen.h"
#include "AudioComponentsBindings.gen.h"
#include "AvatarBindings.gen.h"
#include "BaseClassBindings.gen.h"
#include "CursorBindingsBindings.gen.h"
#include "EventBindings.gen.h"
#include "GUIBindings.gen.h"
#include "GUILayoutUtilityBindings.gen.h"
#include "GUISettingsBindings.gen.h"
#include "GUIStyleBindings.gen.h"
#include "GUIUtilityBindings.gen.h"
#include "GizmoBindings.gen.h"
#include "GraphicsBindings.gen.h"
#include "LODBindingsBindings.gen.h"
#include "LightProbeBindingsBindings.gen.h"
#include "NetworkingBindings.gen.h"
#include "NewDynamicsBindings.gen.h"
#include "ParticleSystemBindingsBindings.gen.h"
#include "SubstanceUtilityBindings.gen.h"
#include "TerrainsBindings.gen.h"
#include "VornaEngineAnimationsBindings.gen.h"
#include "VornaEngineCameraBindings.gen.h"
#include "VornaEngineComputeShaderBindings.gen.h"
#include "VornaEngineDisplayBindings.gen.h"
#include "VornaEngineLightBindings.gen.h"
#include "VornaEngineWebCamTextureBindings.gen.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/SubsystemInternalCalls.h"

namespace
{
// Ties one binding table to the master slot it must land in and to the class order its names must
// follow. The placement test uses the routine and the accessor, and the class-order test walks the
// accessor's names against the classes, so one row of Tables() feeds both checks.
struct TableCase
{
    // Counted from 1, like the argument of GetInternalCallTable and SetInternalCallTable. The
    // fixture's snapshot array counts from 0, so routine 2 is kept there at index 1.
    int routine;
    // Held as a function pointer, so building a row fetches no table. The placement test keeps the
    // address of the returned table after the vector of rows is gone, so the accessor has to
    // return storage that outlives the call.
    const InternalCallTable& (*table)();
    // The managed classes of the table in the order their calls are registered.
    std::vector<std::string> classes;
};

// Test data: the master-table routine of each binding file and the order of its classes.
std::vector<TableCase> Tables()
{
    // The numbers left out matter as much as those listed: the placement test expects slots such
    // as 4, 14 and 16 to stay untouched. Slot 1 is left out for another reason: its table is
    // joined from two parts, and the placement test adds it by hand. A binding table newly
    // installed in the master table needs a row here, or its slot is reported as changed.
    return {
        { 2, &GetVornaEngineAnimationsBindingsTable, { "AnimationEvent", "AnimationClip", "AnimationCurve", "Animation", "AnimationState" } },
        { 3, &GetAnimatorBindingsTable, { "Animator" } },
        { 5, &GetAvatarBindingsTable, { "Avatar" } },
        { 6, &GetGraphicsBindingsTable,
          { "OcclusionArea", "OcclusionPortal", "RenderSettings", "QualitySettings", "Shader", "Texture", "Texture2D",
            "Cubemap", "Texture3D", "MeshFilter", "CombineInstance", "Mesh", "SkinnedMeshRenderer", "Material",
            "LensFlare", "Renderer", "Projector", "Skybox", "TextMesh", "ParticleEmitter", "ParticleAnimator",
            "TrailRenderer", "ParticleRenderer", "LineRenderer", "MaterialPropertyBlock", "Graphics", "LightProbes",
            "LightmapSettings", "GeometryUtility", "Screen", "RenderTexture", "MovieTexture", "GL", "GUIElement",
            "GUITexture", "GUIText", "Font", "GUILayer", "StaticBatchingUtility" } },
        { 7, &GetGUIBindingsTable, { "GUI" } },
        { 8, &GetGUIUtilityBindingsTable, { "GUIUtility", "GUIClip" } },
        { 9, &GetGUILayoutUtilityBindingsTable, { "GUILayoutUtility" } },
        { 10, &GetGUISettingsBindingsTable, { "GUISettings" } },
        { 11, &GetGUIStyleBindingsTable, { "GUIStyleState", "RectOffset", "GUIStyle" } },
        { 12, &GetEventBindingsTable, { "Event" } },
        { 13, &GetGizmoBindingsTable, { "Gizmos" } },
        { 15, &GetParticleSystemBindingsTable, { "ParticleSystem", "ParticleSystemRenderer" } },
        { 18, &GetCameraBindingsTable, { "Camera" } },
        { 20, &GetComputeShaderBindingsTable, { "ComputeShader", "ComputeBuffer" } },
        { 24, &GetLODBindingsTable, { "LODGroup" } },
        { 28, &GetDisplayBindingsTable, { "Display" } },
        { 29, &GetLightBindingsTable, { "Light" } },
        { 33, &GetWebCamTextureBindingsTable, { "WebCamTexture" } },
        { 34, &GetLightProbeBindingsTable, { "LightProbeGroup" } },
        { 35, &GetCursorBindingsTable, { "Cursor" } },
        { 37, &GetNetworkingBindingsTable,
          { "Network", "NetworkPlayer", "NetworkView", "NetworkViewID", "NetworkMessageInfo", "BitStream", "MasterServer", "Ping" } },
        { 38, &GetNewDynamicsBindingsTable,
          { "Physics", "Rigidbody", "Joint", "HingeJoint", "SpringJoint", "CharacterJoint", "ConfigurableJoint",
            "ConstantForce", "Collider", "BoxCollider", "SphereCollider", "MeshCollider", "CapsuleCollider",
            "RaycastCollider", "WheelCollider", "RaycastHit", "PhysicMaterial", "CharacterController", "Cloth",
            "InteractiveCloth", "SkinnedCloth", "ClothRenderer" } },
        { 40, &GetTerrainsBindingsTable, { "TerrainRenderer", "DetailRenderer", "TerrainData", "TreeRenderer", "WindZone", "Tree", "TerrainCollider" } },
        { 42, &GetSubstanceBindingsTable, { "ProceduralMaterial", "ProceduralTexture" } },
    };
}

// Where RecordAdd writes. The registration hook is a plain function pointer with no context
// argument, so the target has to be reachable from a static. It points at a vector on a test's
// stack and must be set before registration starts and cleared before that vector dies.
std::vector<std::pair<std::string, const void*>>* s_Added = nullptr;
// Stands in for the real registration function. The name is copied into a std::string and the
// function is kept as a bare address, so the recorded pairs can later be compared by text and by
// pointer. It dereferences s_Added unchecked, so it may run only while a test has set that
// pointer.
void RecordAdd(const char* name, const void* function) { s_Added->emplace_back(name, function); }

// The master table is shared by the whole process, and the tests here overwrite its slots. The
// fixture copies the slots before each test body and writes them back afterwards, so a test may
// fill the table with markers or empty tables without disturbing the tests that follow.
class SubsystemInternalCallsTest : public testing::Test
{
protected:
    // Entry i - 1 holds slot i. What is copied is each slot's pair of pointers, not the name and
    // function arrays they lead to, so restoring an entry makes the slot refer to the same arrays
    // as before.
    InternalCallTable saved[kInternalCallTableCount];
    void SetUp() override
    {
        // Runs before the test body, so the copy is taken before any marker or empty table goes
        // in. A test that changed slots before this point would have its own changes restored as
        // the original state.
        for (int i = 1; i <= kInternalCallTableCount; ++i)
            saved[i - 1] = GetInternalCallTable(i);
    }
    // GoogleTest calls this even when the body stopped at a failed ASSERT, so the restore belongs
    // here and not at the end of each test.
    void TearDown() override
    {
        // Writes back each slot, whether the test changed it or not, so a test need not track
        // which slots it touched.
        for (int i = 1; i <= kInternalCallTableCount; ++i)
            SetInternalCallTable(i, saved[i - 1]);
        // Takes RecordAdd out of the hook. By now the vector it wrote to is gone, and a later
        // registration that still went through it would write through a null s_Added.
        SetAddInternalCallFunction(nullptr);
    }
};

// Checks placement by identity: a slot passes when it holds the very arrays its accessor hands
// out, so a slot with an equal copy of the names would fail. Slots that no row claims must still
// hold the marker, which catches a table installed under the wrong number from both sides: the
// right slot is unchanged and the wrong one is not.
TEST_F(SubsystemInternalCallsTest, TheTablesGoToTheirRoutinesAndNoOtherSlotChanges)
{
    // A marker in every slot shows which ones the installation replaces.
    static const char* const kMarkerNames[] = { nullptr };
    // The name list is just the terminating null, so the marker reads as an empty table and its
    // null function array is never indexed. The address of kMarkerNames is what identifies it,
    // since no installed table can share that array.
    const InternalCallTable marker = { kMarkerNames, nullptr };
    // Has to come before the installation. Filling the slots afterwards would overwrite the tables
    // under test, and leaving them alone would make a slot the installer skipped look the same as
    // one that was filled earlier.
    for (int i = 1; i <= kInternalCallTableCount; ++i)
        SetInternalCallTable(i, marker);
    // The only call under test here: whatever differs from the marker after it was put there by
    // the installer.
    InstallSubsystemInternalCalls();
    // Keyed by routine number, so the loop below can ask for each slot whether a table is due
    // there. The values point at the tables themselves, not at the rows of Tables(), whose
    // temporary vector is destroyed after the loop that fills this map.
    std::map<int, const InternalCallTable*> expected;
    for (const TableCase& c : Tables())
        expected[c.routine] = &c.table();
    // Slot 1 takes the joined general table. Its contents are checked separately, against its two
    // parts.
    expected[1] = &GetGeneralInternalCallTable();
    for (int i = 1; i <= kInternalCallTableCount; ++i)
    {
        // A reference to the live slot, read after the installation, so it shows the current
        // contents and not the snapshot of the fixture.
        const InternalCallTable& slot = GetInternalCallTable(i);
        // A map holds a key at most once, so count gives 0 or 1. Slot 2 gives 1 and must hold the
        // animations table; slot 4 gives 0 and must hold the marker.
        if (expected.count(i))
        {
            // The slot number is streamed into each message because the loop runs through the
            // whole master table, and a failing pointer comparison would otherwise print two
            // addresses and no hint of where they belong.
            EXPECT_EQ(slot.names, expected[i]->names) << i;
            // Names and functions are parallel arrays matched by index, so both pointers must come
            // from the same table. The right names with another table's functions would bind each
            // name to a wrong body.
            EXPECT_EQ(slot.functions, expected[i]->functions) << i;
            // States outright that the marker was replaced, independent of what the accessor
            // returned.
            EXPECT_NE(slot.names, kMarkerNames) << i;
        }
        else
            EXPECT_EQ(slot.names, kMarkerNames) << i;
    }
}

// Runs the real start-up path with a recording hook and compares the result with a walk over the
// slots. Since the expected list is read from the installed tables, this test pins the
// registration order and the pairing of name and body, while the contents of the tables are left
// to the tests further down.
TEST_F(SubsystemInternalCallsTest, StartUpRegistersEachNameOnceInTableOrder)
{
    // An empty table needs a real array with a null in it, not a null names pointer: the walk
    // below reads names[0] of each slot without checking the pointer first. Slots the installer
    // does not fill then contribute no rows.
    static const char* const kEmpty[] = { nullptr };
    // Clears out whatever earlier code left in the slots, so the expected rows come from this
    // installation alone.
    for (int i = 1; i <= kInternalCallTableCount; ++i)
        SetInternalCallTable(i, InternalCallTable{ kEmpty, nullptr });
    // Must follow the clearing and precede the registration, which would otherwise walk empty
    // slots.
    InstallSubsystemInternalCalls();
    std::vector<std::pair<std::string, const void*>> added;
    // Set before the hook goes in, because RecordAdd writes through it on its first call.
    s_Added = &added;
    // Replaces the function that registration hands its names to, so the calls end up in the
    // vector.
    SetAddInternalCallFunction(&RecordAdd);
    // The step under test. Each call it registers reaches RecordAdd as one name and one function
    // address, in the order of registration.
    RegisterAllInternalCalls();

    // Built with the same pair type as the recorded list, so a single comparison covers the text,
    // the address and the order.
    std::vector<std::pair<std::string, const void*>> expected;
    for (int i = 1; i <= kInternalCallTableCount; ++i)
    {
        // Slots are taken by rising number and rows by rising index. All of slot 1 therefore
        // precedes all of slot 2, which is the order the recording has to show.
        const InternalCallTable& table = GetInternalCallTable(i);
        // The null name ends the table. The functions array is indexed only while a name is
        // present, so the empty slots with their null functions pointer are never read through.
        for (int k = 0; table.names[k] != nullptr; ++k)
            expected.emplace_back(table.names[k], table.functions[k]);
    }
    // The modules' own calls follow the tables.
    added.resize(std::min(added.size(), expected.size()));
    // Only the leading part is compared, because the recording was cut to the expected length.
    // With 1000 expected rows and 1010 recorded, the last 10 are dropped first. With 990 recorded,
    // the minimum leaves the list as it is and the differing lengths fail here.
    EXPECT_EQ(added, expected);
    // Spans all slots, so a name that sits in two different tables is caught as well as one
    // repeated within a table.
    std::set<std::string> unique;
    // The second member of insert's result is false when the name was already in the set. The
    // function address plays no part: one name with two bodies counts as a duplicate, while two
    // names that share a body do not.
    for (const auto& entry : expected)
        EXPECT_TRUE(unique.insert(entry.first).second) << entry.first << " registered twice";
    // The vector is a local and dies at the closing brace, so the static must not keep pointing at
    // it. The checks above are EXPECTs, which do not leave the function, so this line is reached
    // even when they fail.
    s_Added = nullptr;
}

// Slot 1 is served by a table joined from two others. The test rebuilds the join from the parts
// and then checks the class order of the audio part, which has no row in Tables() and so is not
// covered by the general class-order test.
TEST_F(SubsystemInternalCallsTest, TheGeneralTableHoldsTheAudioComponentsRowsThenTheHostsRows)
{
    // Built from the two parts in the order of the loop below: the audio rows first, then the base
    // class rows. Swapping the two accessors would make the comparison fail even though the same
    // names are present.
    std::vector<std::string> expected;
    for (const InternalCallTable* part : {&GetAudioComponentsBindingsTable(), &GetBaseClassBindingsTable()})
        for (int k = 0; part->names[k] != nullptr; ++k)
            expected.push_back(part->names[k]);
    // The joined table must carry a single terminator at its very end. If the null of the first
    // part had been copied along, the walk below would stop after the audio rows and the lists
    // would differ in length.
    const InternalCallTable& general = GetGeneralInternalCallTable();
    std::vector<std::string> names;
    for (int k = 0; general.names[k] != nullptr; ++k)
        names.push_back(general.names[k]);
    // Compares the names as text, so the joined table may have its own array or its own copies of
    // the strings.
    EXPECT_EQ(expected, names);
    // The order in which the classes may appear. The walk below relies on it, so a class moved in
    // the table has to be moved here too.
    const std::vector<std::string> audioClasses = {"AudioClip", "AudioListener", "AudioSource", "AudioReverbZone",
                                                   "AudioLowPassFilter", "AudioHighPassFilter", "AudioDistortionFilter",
                                                   "AudioEchoFilter", "AudioChorusFilter", "AudioReverbFilter"};
    // Index of the class that the current row may belong to. It is never reset, which is what
    // turns a simple search into an order check.
    size_t place = 0;
    const InternalCallTable& audio = GetAudioComponentsBindingsTable();
    for (int k = 0; audio.names[k] != nullptr; ++k)
    {
        // Copied into a std::string so that the class can be cut out with find and substr.
        const std::string name = audio.names[k];
        // 12 is the length of "VornaEngine.", so the class starts there. For a name that begins
        // "VornaEngine.AudioClip::" the colons are at 21, and 21 - 12 = 9 characters give
        // "AudioClip".
        const std::string cls = name.substr(12, name.find("::") - 12);
        // Stays put while the class repeats and moves forward when it changes. A row whose class
        // was already passed, or is not listed, drives the index to the end.
        while (place < audioClasses.size() && audioClasses[place] != cls)
            ++place;
        // Once the index has reached the end it stays there, so each row after the first misplaced
        // one is reported too. The first name reported is the one to look at.
        EXPECT_LT(place, audioClasses.size()) << name << " is out of its table's class order";
    }
}

// Applies the forward-only class walk to each table in Tables(), and checks the form of each name
// and that it has a body. It fixes which classes a table may hold and in what order; the members
// within a class are the concern of the tests below.
TEST_F(SubsystemInternalCallsTest, EachTableListsItsClassesInTheirOrder)
{
    // The range-for keeps the temporary vector alive for the whole loop, so the reference c stays
    // valid.
    for (const TableCase& c : Tables())
    {
        const InternalCallTable& table = c.table();
        // An ASSERT, because the loop below would read through the null pointer. The routine
        // number tells which table is absent.
        ASSERT_NE(table.names, nullptr) << c.routine;
        // Starts again at the first class for each table, unlike the name index, which belongs to
        // the inner loop.
        size_t place = 0;
        for (int k = 0; table.names[k] != nullptr; ++k)
        {
            const std::string name = table.names[k];
            // The two arrays are tied together by index alone, so a name without a function would
            // be registered as a call with no body.
            EXPECT_NE(table.functions[k], nullptr) << name;
            // The first dot is wanted, not the last: "VornaEngine.Ping::.ctor" has a second one in
            // the member name. There the dot is at 11 and the colons at 16.
            const size_t dot = name.find('.'), colons = name.find("::");
            // The cuts below do arithmetic on both positions, which makes no sense when either is
            // npos, so a malformed name ends the test here.
            ASSERT_TRUE(dot != std::string::npos && colons != std::string::npos) << name;
            // The namespace is checked on its own because the class walk below compares only the
            // part after the dot.
            EXPECT_EQ(name.substr(0, dot), "VornaEngine") << name;
            // The length leaves out the dot itself. With the dot at 11 and the colons at 16,
            // substr(12, 4) gives "Ping".
            const std::string cls = name.substr(dot + 1, colons - dot - 1);
            // Later classes only: a class's calls stay together, in the table's class order.
            while (place < c.classes.size() && c.classes[place] != cls)
                ++place;
            // Running off the list means the class is unknown to this table or came back after a
            // later one. In the table of routine 8, a GUIUtility row after the first GUIClip row
            // would move the index from 1 to 2, the size of the list, and fail.
            EXPECT_LT(place, c.classes.size()) << name << " is out of its table's class order";
        }
    }
}
// Test data: the members of the landed classes in the documented order.
TEST_F(SubsystemInternalCallsTest, LandedClassesHoldTheirMembersInTheirOrder)
{
    // The arrays from here on hold bare member names; the comparison loop puts the namespace and
    // the class in front. The order within an array is part of the expectation, so a new call has
    // to go in at its place in the table and not at the end. Camera is the one class of its table,
    // so this array spells out that whole table.
    const char* const camera[] = {
        "get_fieldOfView", "set_fieldOfView", "get_nearClipPlane", "set_nearClipPlane", "get_farClipPlane",
        "set_farClipPlane", "get_renderingPath", "set_renderingPath", "get_actualRenderingPath", "get_hdr", "set_hdr",
        "get_orthographicSize", "set_orthographicSize", "get_orthographic", "set_orthographic",
        "get_transparencySortMode", "set_transparencySortMode", "get_depth", "set_depth", "get_aspect", "set_aspect",
        "INTERNAL_CALL_ResetAspect", "get_cullingMask", "set_cullingMask", "get_eventMask", "set_eventMask",
        "INTERNAL_get_backgroundColor", "INTERNAL_set_backgroundColor", "INTERNAL_get_rect", "INTERNAL_set_rect",
        "INTERNAL_get_pixelRect", "INTERNAL_set_pixelRect", "get_pixelWidth", "get_pixelHeight", "get_clearFlags",
        "set_clearFlags", "INTERNAL_get_velocity", "get_useOcclusionCulling", "set_useOcclusionCulling",
        "get_layerCullSpherical", "set_layerCullSpherical", "get_depthTextureMode", "set_depthTextureMode",
        "get_layerCullDistances", "set_layerCullDistances", "get_targetTexture", "set_targetTexture",
        "SetTargetBuffersImpl", "CopyFrom", "INTERNAL_get_cameraToWorldMatrix", "INTERNAL_get_worldToCameraMatrix",
        "INTERNAL_set_worldToCameraMatrix", "INTERNAL_CALL_ResetWorldToCameraMatrix", "INTERNAL_get_projectionMatrix",
        "INTERNAL_set_projectionMatrix", "INTERNAL_CALL_ResetProjectionMatrix", "INTERNAL_CALL_WorldToScreenPoint",
        "INTERNAL_CALL_WorldToViewportPoint", "INTERNAL_CALL_ViewportToWorldPoint", "INTERNAL_CALL_ScreenToWorldPoint",
        "INTERNAL_CALL_ScreenToViewportPoint", "INTERNAL_CALL_ViewportToScreenPoint", "INTERNAL_CALL_ViewportPointToRay",
        "INTERNAL_CALL_ScreenPointToRay", "Render", "RenderWithShader", "RenderDontRestore", "SetReplacementShader",
        "INTERNAL_CALL_ResetReplacementShader", "DoClear", "Internal_RenderToCubemapRT", "Internal_RenderToCubemapTexture",
        "SetupCurrent", "get_main",
        "get_current", "get_allCameras", "GetScreenWidth", "GetScreenHeight", "IsFiltered",
    };
    const char* const webCam[] = {
        "Internal_CreateWebCamTexture", "get_devices", "INTERNAL_CALL_Play", "INTERNAL_CALL_Pause", "INTERNAL_CALL_Stop",
        "get_isPlaying", "get_deviceName", "set_deviceName", "get_requestedFPS", "set_requestedFPS", "get_requestedWidth",
        "set_requestedWidth", "get_requestedHeight", "set_requestedHeight", "GetPixel", "GetPixels", "GetPixels32",
        "get_videoRotationAngle", "get_didUpdateThisFrame",
    };
    const char* const cursor[] = { "INTERNAL_CALL_SetCursor" };
    // The shader rows share the graphics table with the rows of 38 other classes, so unlike the
    // camera they are picked out by class before they are compared.
    const char* const shader[] = {
        "Find", "FindBuiltin", "get_isSupported", "EnableKeyword", "DisableKeyword", "get_maximumLOD", "set_maximumLOD",
        "get_globalMaximumLOD", "set_globalMaximumLOD", "get_renderQueue", "INTERNAL_CALL_SetGlobalColor", "SetGlobalFloat",
        "SetGlobalTexture", "INTERNAL_CALL_SetGlobalMatrix", "SetGlobalTexGenMode", "SetGlobalTextureMatrixName",
        "SetGlobalBuffer", "PropertyToID", "WarmupAllShaders",
    };
    const char* const material[] = {
        "get_shader", "set_shader", "INTERNAL_CALL_SetColor", "GetColor", "SetTexture", "GetTexture",
        "Internal_GetTextureOffset", "Internal_GetTextureScale", "Internal_GetTexturePivot",
        "INTERNAL_CALL_SetTextureOffset", "INTERNAL_CALL_SetTextureScale", "INTERNAL_CALL_SetMatrix", "GetMatrix",
        "SetFloat", "GetFloat", "SetBuffer", "HasProperty", "GetTag", "Lerp", "get_passCount", "SetPass",
        "get_renderQueue", "set_renderQueue", "Internal_CreateWithString", "Internal_CreateWithShader",
        "Internal_CreateWithMaterial", "CopyPropertiesFromMaterial", "get_shaderKeywords", "set_shaderKeywords",
    };
    const char* const block[] = {
        "InitBlock", "DestroyBlock", "AddFloat", "INTERNAL_CALL_AddVector", "INTERNAL_CALL_AddColor",
        "INTERNAL_CALL_AddMatrix", "Clear",
    };
    const char* const mesh[] = {
        "Internal_Create", "Clear", "get_isReadable", "get_canAccess", "get_vertices", "set_vertices", "get_normals",
        "set_normals", "get_tangents", "set_tangents", "get_uv", "set_uv", "get_uv2", "set_uv2", "get_colors",
        "set_colors", "get_colors32", "set_colors32", "INTERNAL_get_bounds", "INTERNAL_set_bounds", "get_vertexCount",
        "RecalculateBounds", "RecalculateNormals", "MarkDynamic", "Optimize", "get_triangles", "set_triangles",
        "GetTriangles", "SetTriangles", "GetIndices", "SetIndices", "GetTopology", "get_subMeshCount",
        "set_subMeshCount", "SetTriangleStrip", "GetTriangleStrip", "get_boneWeights", "set_boneWeights",
        "get_bindposes", "set_bindposes", "CombineMeshes",
    };
    // Member names repeat between classes: get_sharedMesh belongs to both MeshFilter and
    // SkinnedMeshRenderer. The class prefix added later is what keeps their rows apart.
    const char* const meshFilter[] = { "get_mesh", "set_mesh", "get_sharedMesh", "set_sharedMesh" };
    const char* const combineInstance[] = { "InternalGetMesh" };
    const char* const skinned[] = {
        "get_bones", "set_bones", "get_rootBone", "set_rootBone", "get_quality", "set_quality", "get_sharedMesh",
        "set_sharedMesh", "get_updateWhenOffscreen", "set_updateWhenOffscreen", "INTERNAL_get_localBounds",
        "INTERNAL_set_localBounds", "BakeMesh",
    };
    const char* const graphics[] = {
        "Internal_DrawMeshTR", "Internal_DrawMeshMatrix", "INTERNAL_CALL_Internal_DrawMeshNow1",
        "INTERNAL_CALL_Internal_DrawMeshNow2", "DrawTexture", "Blit", "Internal_BlitMaterial", "Internal_BlitMultiTap", "DrawProcedural",
        "DrawProceduralIndirect", "Internal_SetRT", "Internal_SetRTBuffer", "Internal_SetRTBuffers", "GetActiveColorBuffer",
        "GetActiveDepthBuffer", "Internal_SetRandomWriteTargetRT", "Internal_SetRandomWriteTargetBuffer",
        "ClearRandomWriteTargets", "SetupVertexLights",
    };
    const char* const staticBatching[] = { "InternalCombineVertices", "InternalCombineIndices" };
    const char* const computeShader[] = {
        "FindKernel", "SetFloat", "SetInt", "INTERNAL_CALL_SetVector", "Internal_SetFloats", "Internal_SetInts",
        "SetTexture", "SetBuffer", "Dispatch",
    };
    const char* const computeBuffer[] = {
        "InitBuffer", "DestroyBuffer", "get_count", "get_stride", "InternalSetData", "InternalGetData", "CopyCount",
    };
    const char* const procedural[] = {
        "HasProceduralProperty", "GetProceduralBoolean", "SetProceduralBoolean", "GetProceduralFloat", "SetProceduralFloat",
        "GetProceduralVector", "INTERNAL_CALL_SetProceduralVector", "GetProceduralColor", "INTERNAL_CALL_SetProceduralColor",
        "GetProceduralEnum", "SetProceduralEnum", "GetProceduralTexture", "SetProceduralTexture", "IsProceduralPropertyCached",
        "CacheProceduralProperty", "GetProceduralPropertyDescriptions", "ClearCache", "get_cacheSize", "set_cacheSize",
        "get_animationUpdateRate", "set_animationUpdateRate", "RebuildTextures", "RebuildTexturesImmediately",
        "get_isProcessing", "get_isLoadTimeGenerated", "set_isLoadTimeGenerated", "get_loadingBehavior", "get_preset",
        "set_preset", "GetGeneratedTextures", "GetGeneratedTexture", "get_isReadable", "set_isReadable", "StopRebuilds",
        "get_isSupported", "get_substanceProcessorUsage", "set_substanceProcessorUsage",
    };
    const char* const proceduralTexture[] = { "GetProceduralOutputType", "GetProceduralMaterial", "HasBeenGenerated", "GetPixels32" };
    // The five animation arrays that start here hold 19, 13, 16, 35 and 24 members. Together they
    // make up the 107 rows that the tally below expects, so a call added to one of them changes
    // that number as well.
    const char* const animationEvent[] = {
        "Create", "Destroy", "get_data", "set_data", "get_stringParameter", "set_stringParameter", "get_floatParameter",
        "set_floatParameter", "get_intParameter", "set_intParameter", "get_objectReferenceParameter",
        "set_objectReferenceParameter", "get_functionName", "set_functionName", "get_time", "set_time",
        "get_messageOptions", "set_messageOptions", "get_animationState",
    };
    const char* const animationClip[] = {
        "Internal_CreateAnimationClip", "get_length", "get_startTime", "get_stopTime", "get_frameRate", "SetCurve",
        "INTERNAL_CALL_EnsureQuaternionContinuity", "INTERNAL_CALL_ClearCurves", "get_wrapMode", "set_wrapMode", "AddEvent",
        "INTERNAL_get_localBounds", "INTERNAL_set_localBounds",
    };
    const char* const animationCurve[] = {
        "Cleanup", "Evaluate", "AddKey", "INTERNAL_CALL_AddKey_Internal", "INTERNAL_CALL_MoveKey", "RemoveKey", "get_length",
        "SetKeys", "GetKey_Internal", "GetKeys", "SmoothTangents", "get_preWrapMode", "set_preWrapMode", "get_postWrapMode",
        "set_postWrapMode", "Init",
    };
    // Names are compared exactly, so near twins are separate rows: get_isPlaying and IsPlaying, or
    // RemoveClip and RemoveClip2.
    const char* const animation[] = {
        "get_clip", "set_clip", "get_playAutomatically", "set_playAutomatically", "get_wrapMode", "set_wrapMode",
        "INTERNAL_CALL_Stop", "Internal_StopByName", "Internal_RewindByName", "INTERNAL_CALL_Rewind", "INTERNAL_CALL_Sample",
        "get_isPlaying", "IsPlaying", "Play", "CrossFade", "Blend", "CrossFadeQueued", "PlayQueued", "AddClip", "RemoveClip",
        "RemoveClip2", "GetClipCount", "PlayDefaultAnimation", "INTERNAL_CALL_SyncLayer", "GetState", "GetStateAtIndex",
        "GetStateCount", "get_animatePhysics", "set_animatePhysics", "get_animateOnlyIfVisible", "set_animateOnlyIfVisible",
        "get_cullingType", "set_cullingType", "INTERNAL_get_localBounds", "INTERNAL_set_localBounds",
    };
    const char* const animationState[] = {
        "get_enabled", "set_enabled", "get_weight", "set_weight", "get_wrapMode", "set_wrapMode", "get_time", "set_time",
        "get_normalizedTime", "set_normalizedTime", "get_speed", "set_speed", "get_normalizedSpeed", "set_normalizedSpeed",
        "get_length", "get_layer", "set_layer", "get_clip", "AddMixingTransform", "RemoveMixingTransform", "get_name",
        "set_name", "get_blendMode", "set_blendMode",
    };
    const char* const renderSettings[] = {
        "get_fog", "set_fog", "get_fogMode", "set_fogMode", "INTERNAL_get_fogColor", "INTERNAL_set_fogColor",
        "get_fogDensity", "set_fogDensity", "get_fogStartDistance", "set_fogStartDistance", "get_fogEndDistance",
        "set_fogEndDistance", "INTERNAL_get_ambientLight", "INTERNAL_set_ambientLight", "get_haloStrength",
        "set_haloStrength", "get_flareStrength", "set_flareStrength", "get_skybox", "set_skybox",
    };
    const char* const qualitySettings[] = {
        "GetQualityLevel", "SetQualityLevel", "get_currentLevel", "set_currentLevel", "IncreaseLevel", "DecreaseLevel",
        "get_names", "get_pixelLightCount", "set_pixelLightCount", "get_shadowProjection", "set_shadowProjection",
        "get_shadowCascades", "set_shadowCascades", "get_shadowDistance", "set_shadowDistance",
        "get_masterTextureLimit", "set_masterTextureLimit", "get_anisotropicFiltering", "set_anisotropicFiltering",
        "get_lodBias", "set_lodBias", "get_maximumLODLevel", "set_maximumLODLevel", "get_particleRaycastBudget",
        "set_particleRaycastBudget", "get_softVegetation", "set_softVegetation", "get_maxQueuedFrames",
        "set_maxQueuedFrames", "get_vSyncCount", "set_vSyncCount", "get_antiAliasing", "set_antiAliasing",
        "get_blendWeights", "set_blendWeights", "get_desiredColorSpace", "get_activeColorSpace",
    };
    const char* const lightmapSettings[] = {
        "get_lightmaps", "set_lightmaps", "get_lightProbes", "set_lightProbes", "get_lightmapsMode",
        "set_lightmapsMode", "get_bakedColorSpace", "set_bakedColorSpace",
    };
    const char* const light[] = {
        "get_type", "set_type", "INTERNAL_get_color", "INTERNAL_set_color", "get_intensity", "set_intensity",
        "get_shadows", "set_shadows", "get_shadowStrength", "set_shadowStrength", "get_shadowBias", "set_shadowBias",
        "get_shadowSoftness", "set_shadowSoftness", "get_shadowSoftnessFade", "set_shadowSoftnessFade", "get_range",
        "set_range", "get_spotAngle", "set_spotAngle", "get_cookie", "set_cookie", "get_flare", "set_flare",
        "get_renderMode", "set_renderMode", "get_cullingMask", "set_cullingMask", "get_pixelLightCount",
        "set_pixelLightCount", "GetLights",
    };
    const char* const screen[] = {
        "get_resolutions", "get_currentResolution", "SetResolution", "get_showCursor", "set_showCursor",
        "get_lockCursor", "set_lockCursor", "get_width", "get_height", "get_dpi", "get_fullScreen", "set_fullScreen",
        "get_autorotateToPortrait", "set_autorotateToPortrait", "get_autorotateToPortraitUpsideDown",
        "set_autorotateToPortraitUpsideDown", "get_autorotateToLandscapeLeft", "set_autorotateToLandscapeLeft",
        "get_autorotateToLandscapeRight", "set_autorotateToLandscapeRight", "get_orientation", "set_orientation",
        "get_sleepTimeout", "set_sleepTimeout",
    };
    const char* const display[] = {
        "GetSystemExtImpl", "GetRenderingExtImpl", "GetRenderingBuffersImpl", "SetRenderingResolutionImpl",
    };
    const char* const gl[] = {
        "Begin", "End", "Vertex3", "INTERNAL_CALL_Vertex", "INTERNAL_CALL_Color", "TexCoord2", "TexCoord3",
        "INTERNAL_CALL_TexCoord", "MultiTexCoord2", "MultiTexCoord3", "INTERNAL_CALL_MultiTexCoord", "LoadOrtho",
        "LoadPixelMatrix", "LoadPixelMatrixArgs", "INTERNAL_CALL_Viewport", "INTERNAL_CALL_LoadProjectionMatrix",
        "LoadIdentity", "INTERNAL_get_modelview", "INTERNAL_set_modelview", "INTERNAL_CALL_MultMatrix", "PushMatrix",
        "PopMatrix", "INTERNAL_CALL_GetGPUProjectionMatrix", "get_wireframe", "set_wireframe", "SetRevertBackfacing",
        "INTERNAL_CALL_Internal_Clear", "ClearWithSkybox", "InvalidateState", "IssuePluginEvent",
    };
    const char* const particleSystem[] = {
        "get_startDelay", "set_startDelay", "get_isPlaying", "get_isStopped", "get_isPaused", "get_loop", "set_loop",
        "get_playOnAwake", "set_playOnAwake", "get_time", "set_time", "get_duration", "get_playbackSpeed",
        "set_playbackSpeed", "get_particleCount", "get_enableEmission", "set_enableEmission", "get_emissionRate",
        "set_emissionRate", "get_startSpeed", "set_startSpeed", "get_startSize", "set_startSize",
        "INTERNAL_get_startColor", "INTERNAL_set_startColor", "get_startRotation", "set_startRotation",
        "get_startLifetime", "set_startLifetime", "get_gravityModifier", "set_gravityModifier", "get_randomSeed",
        "set_randomSeed", "SetParticles", "GetParticles", "Internal_Simulate", "Internal_Play", "Internal_Stop",
        "Internal_Pause", "Internal_Clear", "Internal_IsAlive", "INTERNAL_CALL_Emit", "Internal_Emit",
    };
    const char* const particleSystemRenderer[] = {
        "get_renderMode", "set_renderMode", "get_lengthScale", "set_lengthScale", "get_velocityScale",
        "set_velocityScale", "get_cameraVelocityScale", "set_cameraVelocityScale", "get_maxParticleSize",
        "set_maxParticleSize", "get_mesh", "set_mesh",
    };
    const char* const particleEmitter[] = {
        "get_emit", "set_emit", "get_minSize", "set_minSize", "get_maxSize", "set_maxSize", "get_minEnergy",
        "set_minEnergy", "get_maxEnergy", "set_maxEnergy", "get_minEmission", "set_minEmission", "get_maxEmission",
        "set_maxEmission", "get_emitterVelocityScale", "set_emitterVelocityScale", "INTERNAL_get_worldVelocity",
        "INTERNAL_set_worldVelocity", "INTERNAL_get_localVelocity", "INTERNAL_set_localVelocity",
        "INTERNAL_get_rndVelocity", "INTERNAL_set_rndVelocity", "get_useWorldSpace", "set_useWorldSpace",
        "get_rndRotation", "set_rndRotation", "get_angularVelocity", "set_angularVelocity", "get_rndAngularVelocity",
        "set_rndAngularVelocity", "get_enabled", "set_enabled", "get_particles", "set_particles", "get_particleCount",
        "INTERNAL_CALL_ClearParticles", "Emit2", "Emit3", "Simulate",
    };
    const char* const particleAnimator[] = {
        "get_doesAnimateColor", "set_doesAnimateColor", "INTERNAL_get_worldRotationAxis", "INTERNAL_set_worldRotationAxis",
        "INTERNAL_get_localRotationAxis", "INTERNAL_set_localRotationAxis", "get_sizeGrow", "set_sizeGrow",
        "INTERNAL_get_rndForce", "INTERNAL_set_rndForce", "INTERNAL_get_force", "INTERNAL_set_force", "get_damping",
        "set_damping", "get_autodestruct", "set_autodestruct", "get_colorAnimation", "set_colorAnimation",
    };
    const char* const particleRenderer[] = {
        "get_particleRenderMode", "set_particleRenderMode", "get_lengthScale", "set_lengthScale", "get_velocityScale",
        "set_velocityScale", "get_cameraVelocityScale", "set_cameraVelocityScale", "get_maxParticleSize",
        "set_maxParticleSize", "get_uvAnimationXTile", "set_uvAnimationXTile", "get_uvAnimationYTile",
        "set_uvAnimationYTile", "get_uvAnimationCycles", "set_uvAnimationCycles", "get_uvTiles", "set_uvTiles",
    };
    // Pairs a class with the table it lives in. The table is held by reference, which binds
    // straight to what the accessor returns, and the members are copied into a vector so that
    // arrays of different lengths fit one type.
    struct Case { const InternalCallTable& table; const char* cls; std::vector<const char*> members; };
    // Not each class of a table has to appear here. Of the 39 classes of the graphics table, 17
    // are spelled out member by member; the others are held to their class order by the test
    // above. Several rows may name the same table, since each picks out its own class.
    const Case cases[] = {
        { GetVornaEngineAnimationsBindingsTable(), "AnimationEvent", { std::begin(animationEvent), std::end(animationEvent) } },
        { GetVornaEngineAnimationsBindingsTable(), "AnimationClip", { std::begin(animationClip), std::end(animationClip) } },
        { GetVornaEngineAnimationsBindingsTable(), "AnimationCurve", { std::begin(animationCurve), std::end(animationCurve) } },
        { GetVornaEngineAnimationsBindingsTable(), "Animation", { std::begin(animation), std::end(animation) } },
        { GetVornaEngineAnimationsBindingsTable(), "AnimationState", { std::begin(animationState), std::end(animationState) } },
        { GetCameraBindingsTable(), "Camera", { std::begin(camera), std::end(camera) } },
        { GetWebCamTextureBindingsTable(), "WebCamTexture", { std::begin(webCam), std::end(webCam) } },
        { GetCursorBindingsTable(), "Cursor", { std::begin(cursor), std::end(cursor) } },
        { GetGraphicsBindingsTable(), "RenderSettings", { std::begin(renderSettings), std::end(renderSettings) } },
        { GetGraphicsBindingsTable(), "QualitySettings", { std::begin(qualitySettings), std::end(qualitySettings) } },
        { GetGraphicsBindingsTable(), "LightmapSettings", { std::begin(lightmapSettings), std::end(lightmapSettings) } },
        { GetLightBindingsTable(), "Light", { std::begin(light), std::end(light) } },
        { GetGraphicsBindingsTable(), "Screen", { std::begin(screen), std::end(screen) } },
        { GetDisplayBindingsTable(), "Display", { std::begin(display), std::end(display) } },
        { GetGraphicsBindingsTable(), "GL", { std::begin(gl), std::end(gl) } },
        { GetParticleSystemBindingsTable(), "ParticleSystem", { std::begin(particleSystem), std::end(particleSystem) } },
        { GetParticleSystemBindingsTable(), "ParticleSystemRenderer",
          { std::begin(particleSystemRenderer), std::end(particleSystemRenderer) } },
        { GetGraphicsBindingsTable(), "ParticleEmitter", { std::begin(particleEmitter), std::end(particleEmitter) } },
        { GetGraphicsBindingsTable(), "ParticleAnimator", { std::begin(particleAnimator), std::end(particleAnimator) } },
        { GetGraphicsBindingsTable(), "ParticleRenderer", { std::begin(particleRenderer), std::end(particleRenderer) } },
        { GetGraphicsBindingsTable(), "Shader", { std::begin(shader), std::end(shader) } },
        { GetGraphicsBindingsTable(), "Material", { std::begin(material), std::end(material) } },
        { GetGraphicsBindingsTable(), "MaterialPropertyBlock", { std::begin(block), std::end(block) } },
        { GetGraphicsBindingsTable(), "Mesh", { std::begin(mesh), std::end(mesh) } },
        { GetGraphicsBindingsTable(), "MeshFilter", { std::begin(meshFilter), std::end(meshFilter) } },
        { GetGraphicsBindingsTable(), "CombineInstance", { std::begin(combineInstance), std::end(combineInstance) } },
        { GetGraphicsBindingsTable(), "SkinnedMeshRenderer", { std::begin(skinned), std::end(skinned) } },
        { GetGraphicsBindingsTable(), "Graphics", { std::begin(graphics), std::end(graphics) } },
        { GetGraphicsBindingsTable(), "StaticBatchingUtility", { std::begin(staticBatching), std::end(staticBatching) } },
        { GetComputeShaderBindingsTable(), "ComputeShader", { std::begin(computeShader), std::end(computeShader) } },
        { GetComputeShaderBindingsTable(), "ComputeBuffer", { std::begin(computeBuffer), std::end(computeBuffer) } },
    };
    // The loop over the cases ignores rows of classes it was not asked about, so a row of some
    // sixth class would go unseen there. Counting the whole table closes that gap.
    int animationCalls = 0;
    for (int k = 0; GetVornaEngineAnimationsBindingsTable().names[k] != nullptr; ++k)
        ++animationCalls;
    // 19 + 13 + 16 + 35 + 24 = 107.
    EXPECT_EQ(107, animationCalls) << "the animation table holds its five classes' calls only";
    for (const Case& c : cases)
    {
        // Declared inside the loop, so each class starts with empty lists and a failure in one
        // does not spill into the next.
        std::vector<std::string> expected, actual;
        for (const char* member : c.members)
            expected.push_back(std::string("VornaEngine.") + c.cls + "::" + member);
        // The class's own calls, in table order (a table may hold other classes too).
        const std::string prefix = std::string("VornaEngine.") + c.cls + "::";
        // compare gives 0 when the name starts with the prefix; a name shorter than the prefix
        // simply does not match. The prefix ends in "::", which keeps "Material" from picking up
        // the rows of "MaterialPropertyBlock", and "Mesh" those of "MeshFilter".
        for (int k = 0; c.table.names[k] != nullptr; ++k)
            if (std::string(c.table.names[k]).compare(0, prefix.size(), prefix) == 0)
                actual.push_back(c.table.names[k]);
        // Fails on a member that is absent, extra or out of order. The filter closes up rows that
        // stand apart in the table, so whether a class's rows are contiguous is left to the
        // class-order test.
        EXPECT_EQ(actual, expected) << c.cls;
    }
    // The Substance table: the material's 37 calls, then the texture's 4.
    std::vector<std::string> expected, actual;
    // This table is compared whole, without a filter, so the order of these two loops is the order
    // of the classes in the table.
    for (const char* member : procedural)
        expected.push_back(std::string("VornaEngine.ProceduralMaterial::") + member);
    for (const char* member : proceduralTexture)
        expected.push_back(std::string("VornaEngine.ProceduralTexture::") + member);
    // Takes each row up to the terminator, whatever its class, so a row of a foreign class shows
    // up as a difference.
    for (int k = 0; GetSubstanceBindingsTable().names[k] != nullptr; ++k)
        actual.push_back(GetSubstanceBindingsTable().names[k]);
    // Checked apart from the contents, so that a changed number of rows is reported as a plain
    // figure beside the long list comparison.
    EXPECT_EQ(41u, actual.size());
    EXPECT_EQ(actual, expected);
}
}

// Test data: the terrain table's calls in the documented order: 14 of the patch renderer's
// handle, 7 of the detail renderer's, 65 of the terrain data, 10 of the tree renderer's, 12 of the wind zone, 2 of the tree, 2 of the collider.
TEST_F(SubsystemInternalCallsTest, TheTerrainTableHoldsItsCallsInTheirOrder)
{
    // Declared first but third in the table. The order of the classes is set by the loops that
    // fill the expected list, not by the order of these arrays.
    const char* const terrainData[] = {
        "Internal_Create", "HasUser", "AddUser", "RemoveUser", "get_heightmapWidth", "get_heightmapHeight",
        "get_heightmapResolution", "set_heightmapResolution", "get_heightmapScale", "INTERNAL_get_size",
        "INTERNAL_set_size", "GetHeight", "GetInterpolatedHeight", "GetHeights", "Internal_SetHeights",
        "Internal_SetHeightsDelayLOD", "ComputeDelayedLod", "GetSteepness", "GetInterpolatedNormal", "GetAdjustedSize",
        "get_wavingGrassStrength", "set_wavingGrassStrength", "get_wavingGrassAmount", "set_wavingGrassAmount",
        "get_wavingGrassSpeed", "set_wavingGrassSpeed", "INTERNAL_get_wavingGrassTint", "INTERNAL_set_wavingGrassTint",
        "get_detailWidth", "get_detailHeight", "get_detailResolution", "get_detailResolutionPerPatch",
        "SetDetailResolution", "ResetDirtyDetails", "RefreshPrototypes", "get_detailPrototypes", "set_detailPrototypes",
        "GetSupportedLayers", "GetDetailLayer", "Internal_SetDetailLayer", "RemoveDetailPrototype", "get_treeInstances",
        "set_treeInstances", "HasTreeInstances", "AddTree", "INTERNAL_CALL_RemoveTrees", "get_treePrototypes",
        "set_treePrototypes", "RemoveTreePrototype", "RecalculateTreePositions", "get_alphamapLayers", "GetAlphamaps",
        "Internal_SetAlphamaps", "get_alphamapResolution", "set_alphamapResolution", "get_alphamapWidth",
        "get_alphamapHeight", "get_baseMapResolution", "set_baseMapResolution", "RecalculateBasemapIfDirty",
        "SetBasemapDirty", "GetAlphamapTexture", "get_alphamapTextureCount", "get_splatPrototypes", "set_splatPrototypes",
    };
    // These 14 rows open the table, at 0-13.
    const char* const terrainRenderer[] = {
        "INTERNAL_CALL_TerrainRenderer", "Dispose", "ReloadPrecomputedError", "ReloadBounds", "ReloadAll",
        "Internal_RenderStep1", "RenderStep2", "RenderStep3", "SetNeighbors", "get_terrainData", "set_terrainData",
        "get_lightmapIndex", "set_lightmapIndex", "SetLightmapSize",
    };
    // Rows 14-20. Dispose and get_lightmapIndex occur in the patch renderer too, so the class
    // prefix decides which row is meant.
    const char* const detailRenderer[] = {
        "INTERNAL_CALL_DetailRenderer", "Dispose", "Render", "get_lightmapIndex", "set_lightmapIndex", "ReloadAllDetails",
        "ReloadDirtyDetails",
    };
    // Rows 86-95, after the 65 of the terrain data at 21-85. INTERNAL_CALL_RemoveTrees stands in
    // both classes, and both rows are expected.
    const char* const treeRenderer[] = {
        "INTERNAL_CALL_TreeRenderer", "ReloadTrees", "Render", "RenderShadowCasters", "Cleanup", "InjectTree", "INTERNAL_CALL_RemoveTrees",
        "InvalidateImposters", "get_lightmapIndex", "set_lightmapIndex",
    };
    // Rows 96-107. After them come two rows of the tree at 108-109 and two of the collider at
    // 110-111, which makes 112.
    const char* const windZone[] = {
        "get_mode", "set_mode", "get_radius", "set_radius", "get_windMain", "set_windMain", "get_windTurbulence",
        "set_windTurbulence", "get_windPulseMagnitude", "set_windPulseMagnitude", "get_windPulseFrequency",
        "set_windPulseFrequency",
    };
    std::vector<std::string> expected, actual;
    // From here to the collider loop the expected list is built class by class in table order.
    // Moving one of these loops shifts all rows behind it and fails the comparison.
    for (const char* member : terrainRenderer)
        expected.push_back(std::string("VornaEngine.TerrainRenderer::") + member);
    for (const char* member : detailRenderer)
        expected.push_back(std::string("VornaEngine.DetailRenderer::") + member);
    for (const char* member : terrainData)
        expected.push_back(std::string("VornaEngine.TerrainData::") + member);
    for (const char* member : treeRenderer)
        expected.push_back(std::string("VornaEngine.TreeRenderer::") + member);
    for (const char* member : windZone)
        expected.push_back(std::string("VornaEngine.WindZone::") + member);
    // Two accessors are too few for an array of their own, so the names are listed in the loop.
    for (const char* member : { "get_data", "set_data" })
        expected.push_back(std::string("VornaEngine.Tree::") + member);
    for (const char* member : { "get_terrainData", "set_terrainData" })
        expected.push_back(std::string("VornaEngine.TerrainCollider::") + member);
    // Reads the table as it stands, with no filter, so the comparison covers its full length and a
    // stray row cannot hide.
    for (int k = 0; GetTerrainsBindingsTable().names[k] != nullptr; ++k)
        actual.push_back(GetTerrainsBindingsTable().names[k]);
    // These size checks look at the expected data, not at the table. When the long comparison
    // below fails, they tell whether a name was lost from an array here or the table itself has
    // changed.
    EXPECT_EQ(14u, std::size(terrainRenderer));
    EXPECT_EQ(7u, std::size(detailRenderer));
    EXPECT_EQ(10u, std::size(treeRenderer));
    // The whole table: 14 + 7 + 65 + 10 + 12 + 2 + 2.
    EXPECT_EQ(actual.size(), 112u);
    // Together with the 112 above, this separates a change in the terrain data from one in the
    // smaller classes.
    EXPECT_EQ(65u, std::size(terrainData));
    // The decisive check: the same names at the same indexes, from row 0 to row 111.
    EXPECT_EQ(actual, expected);
}

// Samples the table by index where one class ends and the next begins. A call added or removed in
// one class shifts all rows behind it, so the first failing entry points to the class that
// changed, without listing the members of each class.
TEST_F(SubsystemInternalCallsTest, PhysicsClassesStartWhereTheirPredecessorsEnd)
{
    // Physics holds 27 calls, Rigidbody 62, Joint 10, HingeJoint 14, SpringJoint 8,
    // CharacterJoint 16, ConfigurableJoint 56, ConstantForce 8, Collider 12, BoxCollider 4,
    // SphereCollider 4, MeshCollider 6, CapsuleCollider 8, RaycastCollider 4, WheelCollider 23,
    // RaycastHit 1, PhysicMaterial 17 and CharacterController 17: the joints start at 89, the
    // constant force at 193, the material ends at 280 and the character controller fills 280-296.
    const InternalCallTable& table = GetNewDynamicsBindingsTable();
    // The index counts from 0 over the whole table, not within the class.
    struct Case { int index; const char* name; };
    // Neighbouring entries fix a boundary from both sides. Rows 26 and 27 show that Physics ends
    // after 27 calls; 27 + 62 = 89 is then the first row of Joint, and 89 + 10 = 99 the first of
    // HingeJoint. Where only a first row is listed, as for SphereCollider at 217, the next class's
    // first row at 221 bounds it.
    const Case cases[] = {
        { 0, "VornaEngine.Physics::INTERNAL_get_gravity" },
        { 26, "VornaEngine.Physics::INTERNAL_CALL_OverlapSphere" },
        { 27, "VornaEngine.Rigidbody::INTERNAL_get_velocity" },
        { 88, "VornaEngine.Rigidbody::INTERNAL_CALL_SweepTestAll" },
        { 89, "VornaEngine.Joint::get_connectedBody" },
        { 99, "VornaEngine.HingeJoint::INTERNAL_get_motor" },
        { 112, "VornaEngine.HingeJoint::get_angle" },
        { 113, "VornaEngine.SpringJoint::get_spring" },
        { 120, "VornaEngine.SpringJoint::set_maxDistance" },
        { 121, "VornaEngine.CharacterJoint::INTERNAL_get_swingAxis" },
        { 137, "VornaEngine.ConfigurableJoint::INTERNAL_get_secondaryAxis" },
        { 192, "VornaEngine.ConfigurableJoint::set_swapBodies" },
        { 193, "VornaEngine.ConstantForce::INTERNAL_get_force" },
        { 201, "VornaEngine.Collider::get_enabled" },
        { 212, "VornaEngine.Collider::INTERNAL_CALL_Internal_Raycast" },
        { 213, "VornaEngine.BoxCollider::INTERNAL_get_center" },
        { 217, "VornaEngine.SphereCollider::INTERNAL_get_center" },
        { 221, "VornaEngine.MeshCollider::get_sharedMesh" },
        { 227, "VornaEngine.CapsuleCollider::INTERNAL_get_center" },
        { 235, "VornaEngine.RaycastCollider::INTERNAL_get_center" },
        { 239, "VornaEngine.WheelCollider::INTERNAL_get_center" },
        { 259, "VornaEngine.WheelCollider::get_isGrounded" },
        { 260, "VornaEngine.WheelCollider::GetGroundHit" },
        { 261, "VornaEngine.WheelCollider::get_rpm" },
        { 262, "VornaEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord" },
        { 263, "VornaEngine.PhysicMaterial::Internal_CreateDynamicsMaterial" },
        { 264, "VornaEngine.PhysicMaterial::get_dynamicFriction" },
        { 279, "VornaEngine.PhysicMaterial::set_bounceCombine" },
        { 280, "VornaEngine.CharacterController::INTERNAL_CALL_SimpleMove" },
        { 281, "VornaEngine.CharacterController::INTERNAL_CALL_Move" },
        { 284, "VornaEngine.CharacterController::get_collisionFlags" },
        { 296, "VornaEngine.CharacterController::set_detectCollisions" },
    };
    // Compares text, not addresses. The index is streamed because the names alone do not show how
    // far the rows have moved.
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, table.names[c.index]) << c.index;
    // The cloth classes follow the controller and end the table at 346.
    ASSERT_NE(nullptr, table.names[297]);
    // 19 is the length of "VornaEngine.Cloth::". With the colons included, a row of ClothRenderer
    // would not pass for one of Cloth. The ASSERT before this keeps strncmp from being handed a
    // null name.
    EXPECT_EQ(0, std::strncmp(table.names[297], "VornaEngine.Cloth::", 19)) << table.names[297];
    // Rows 297-345 are the 49 calls of the four cloth classes. The last name and the terminator
    // right behind it fix the length of the whole table at 346.
    EXPECT_STREQ("VornaEngine.ClothRenderer::set_pauseWhenNotVisible", table.names[345]);
    EXPECT_EQ(nullptr, table.names[346]);
}

// Checks each GUI table by its length and its first and last name, and all of them together for
// repeated names. The rows in between are held to their class order by the general test, not to a
// list of members.
TEST_F(SubsystemInternalCallsTest, TheGUITablesHoldEveryCallOnce)
{
    const struct
    {
        // Called once per case inside the loop, so the array itself holds nothing but
        // expectations.
        const InternalCallTable& (*table)();
        // The number of calls, without the terminating null.
        int count;
        // With the count known, first and last are the rows at 0 and count - 1. A table of one
        // call, like that of GUISettings, names the same row twice.
        const char* first;
        const char* last;
    } cases[] = {
        {&GetGUIBindingsTable, 35, "VornaEngine.GUI::INTERNAL_get_color", "VornaEngine.GUI::Internal_EndWindows"},
        {&GetGUIUtilityBindingsTable, 33, "VornaEngine.GUIUtility::GetControlID",
         "VornaEngine.GUIClip::Internal_GetAbsoluteMousePosition"},
        {&GetGUILayoutUtilityBindingsTable, 3, "VornaEngine.GUILayoutUtility::Internal_GetWindowRect",
         "VornaEngine.GUILayoutUtility::GetWindowsBounds"},
        {&GetGUISettingsBindingsTable, 1, "VornaEngine.GUISettings::Internal_GetCursorFlashSpeed",
         "VornaEngine.GUISettings::Internal_GetCursorFlashSpeed"},
        {&GetGUIStyleBindingsTable, 70, "VornaEngine.GUIStyleState::Init", "VornaEngine.GUIStyle::Internal_CalcMinMaxWidth"},
        {&GetEventBindingsTable, 28, "VornaEngine.Event::Init", "VornaEngine.Event::Use"},
        {&GetGizmoBindingsTable, 12, "VornaEngine.Gizmos::INTERNAL_CALL_DrawLine", "VornaEngine.Gizmos::INTERNAL_set_matrix"},
    };
    // Lives outside the loop, so it collects the names of all seven tables, 35 + 33 + 3 + 1 + 70 +
    // 28 + 12 = 182 in total, and a name repeated in another table is caught.
    std::set<std::string> seen;
    for (const auto& c : cases)
    {
        const InternalCallTable& table = c.table();
        // Counted afresh for each table, and used as the row index during the walk.
        int count = 0;
        while (table.names[count] != nullptr)
        {
            // Names the repeated call in the message. The walk goes on afterwards, so the count
            // below stays right even when a duplicate is found.
            EXPECT_TRUE(seen.insert(table.names[count]).second) << table.names[count] << " registered twice";
            ++count;
        }
        // An ASSERT, because names[count - 1] is read next. The expected counts are at least 1, so
        // once they match the index cannot fall below 0.
        ASSERT_EQ(c.count, count) << c.first;
        EXPECT_STREQ(c.first, table.names[0]);
        // For the GUI table this is row 34, the last before the terminator.
        EXPECT_STREQ(c.last, table.names[count - 1]);
    }
}

// Pins the whole networking table. The expected names are built class by class from one nested
// list and compared with the table without a filter, so absent, extra and misplaced rows all fail.
TEST_F(SubsystemInternalCallsTest, TheNetworkingTableHoldsItsCallsInTheirOrder)
{
    // The outer order is the order of the classes in the table and the inner order that of their
    // calls. Network fills rows 0-57, NetworkPlayer 58-66 and NetworkView 67-78, and Ping ends the
    // table at 109-113. Ping's ".ctor" keeps its dot, so its full name reads
    // "VornaEngine.Ping::.ctor".
    const std::pair<const char*, std::vector<const char*>> classes[] = {
        { "Network",
          { "InitializeServer", "Internal_InitializeServerDeprecated", "get_logLevel", "set_logLevel", "InitializeSecurity",
            "Disconnect", "CloseConnection", "Internal_GetPlayer", "Internal_AllocateViewID", "INTERNAL_CALL_Destroy",
            "DestroyPlayerObjects", "INTERNAL_CALL_Internal_RemoveRPCs", "get_isClient", "get_isServer", "get_peerType",
            "SetLevelPrefix", "GetLastPing", "GetAveragePing", "get_sendRate", "set_sendRate", "get_isMessageQueueRunning",
            "set_isMessageQueueRunning", "SetReceivingEnabled", "Internal_SetSendingGlobal", "Internal_SetSendingSpecific",
            "Internal_GetTime", "get_minimumAllocatableViewIDs", "set_minimumAllocatableViewIDs", "get_useNat", "set_useNat",
            "get_natFacilitatorIP", "set_natFacilitatorIP", "get_natFacilitatorPort", "set_natFacilitatorPort",
            "TestConnection", "TestConnectionNAT", "get_connectionTesterIP", "set_connectionTesterIP",
            "get_connectionTesterPort", "set_connectionTesterPort", "HavePublicAddress", "get_maxConnections",
            "set_maxConnections", "get_proxyIP", "set_proxyIP", "get_proxyPort", "set_proxyPort", "get_useProxy",
            "set_useProxy", "get_proxyPassword", "set_proxyPassword", "get_incomingPassword", "set_incomingPassword",
            "get_connections", "Internal_ConnectToSingleIP", "Internal_ConnectToGuid", "Internal_ConnectToIPs",
            "INTERNAL_CALL_Instantiate" } },
        { "NetworkPlayer",
          { "Internal_GetIPAddress", "Internal_GetPort", "Internal_GetExternalIP", "Internal_GetExternalPort",
            "Internal_GetLocalIP", "Internal_GetLocalPort", "Internal_GetPlayerIndex", "Internal_GetGUID",
            "Internal_GetLocalGUID" } },
        { "NetworkView",
          { "Internal_RPC", "Internal_RPC_Target", "get_observed", "set_observed", "get_stateSynchronization",
            "set_stateSynchronization", "Internal_GetViewID", "INTERNAL_CALL_Internal_SetViewID", "get_group", "set_group",
            "SetScope", "INTERNAL_CALL_Find" } },
        { "NetworkViewID",
          { "get_unassigned", "INTERNAL_CALL_Internal_IsMine", "INTERNAL_CALL_Internal_GetOwner",
            "INTERNAL_CALL_Internal_Compare", "INTERNAL_CALL_Internal_GetString" } },
        { "NetworkMessageInfo", { "NullNetworkView" } },
        { "BitStream",
          { "Serializeb", "Serializec", "Serializes", "Serializei", "Serializef", "INTERNAL_CALL_Serializeq",
            "INTERNAL_CALL_Serializev", "INTERNAL_CALL_Serializen", "Serialize", "get_isReading", "get_isWriting" } },
        { "MasterServer",
          { "get_ipAddress", "set_ipAddress", "get_port", "set_port", "RequestHostList", "PollHostList", "RegisterHost",
            "UnregisterHost", "ClearHostList", "get_updateRate", "set_updateRate", "get_dedicatedServer",
            "set_dedicatedServer" } },
        { "Ping", { ".ctor", "DestroyPing", "get_isDone", "get_time", "get_ip" } },
    };
    // 58 + 9 network manager and player calls, 47 of views, identifiers, streams, master server, pings.
    const size_t counts[] = { 58, 9, 12, 5, 1, 11, 13, 5 };
    std::vector<std::string> expected, actual;
    // classes and counts are parallel arrays. The loop takes its length from classes, so a class
    // added there needs its number at the same place in counts.
    for (size_t i = 0; i < std::size(classes); ++i)
    {
        // Checks the list above against its stated size before the table comes into play, so that
        // a name dropped from the test's own data is reported under its class.
        EXPECT_EQ(classes[i].second.size(), counts[i]) << classes[i].first;
        for (const char* member : classes[i].second)
            expected.push_back(std::string("VornaEngine.") + classes[i].first + "::" + member);
    }
    // Stops at the null name, so the terminator is not counted among the 114 rows.
    for (int k = 0; GetNetworkingBindingsTable().names[k] != nullptr; ++k)
        actual.push_back(GetNetworkingBindingsTable().names[k]);
    // 58 + 9 + 12 + 5 + 1 + 11 + 13 + 5 = 114. If the sizes per class pass and this fails, it is
    // the table that has gained or lost a row.
    EXPECT_EQ(actual.size(), 114u);
    EXPECT_EQ(actual, expected);
}
