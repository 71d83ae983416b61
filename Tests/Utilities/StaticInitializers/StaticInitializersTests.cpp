// The engine-wide globals built before main, checked in a program linked like the player:
// against the real static libraries, with the player's entry point pulling in what it uses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "PlatformDependent/WinPlayer/PlayerSubsystemSetup.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GLESBuiltinUniformTable.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/EnginePropertyNames.h"
#include "Runtime/Shaders/EngineShaderKeywords.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/memory_pool.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// The player executable's two calls: linking them brings every module the player links.
int (*volatile s_PlayerEntry)(HINSTANCE, HINSTANCE, int, const char* const*, int) = &PlayerWinMain;
// The pointer itself is volatile, so the compiler cannot assume its value and fold away the null
// check in the marker test. The reference to the function therefore stays, and the linker has to
// take its definition from the static libraries.
void (*volatile s_PlayerSetup)() = &InstallPlayerSubsystems;

// The distinct marker names of each group, as the profiler's documentation of its groups lists them.
const std::map<int, std::set<std::string> >& ExpectedGroupNames()
{
    // Keyed by group number. A set keeps a shared name once, so it can be smaller than the group's
    // marker count: group 4 lists 26 names for 27 markers, because "Retarget" occurs twice. Groups
    // 11 and 13 have no key, so a marker appearing there would fail the comparison.
    static const std::map<int, std::set<std::string> > s_Names = {
        {0, {"Batch.DrawDynamic", "Batch.DrawStatic", "Camera.AAResolve", "Camera.GUILayer", "Camera.ImageEffect",
             "Camera.ImageEffects", "Camera.Render", "Camera.RenderSkybox", "Camera.RenderToCubemap", "Clear",
             "CombineIndices", "CombineMeshes", "CombineVertices", "Compute.Dispatch", "Culling",
             "DeformableMeshRenderer.Render", "DetailMesh.AssignToMesh", "DetailMesh.BuildData",
             "DetailMesh.ExtractLightmap", "DetailMesh.Setup", "Device.Present", "Drawing", "Dynamic Collider.Create",
             "Font.CacheFontForText", "Graphics.BeginFrame", "Graphics.Blit", "Graphics.DrawProcedural",
             "Graphics.PresentAndSync", "Halo.Render", "LOD.ComputeLOD", "Mesh.CreateVBO", "Mesh.DrawVBO",
             "Mesh.SubmitVBO", "MeshRenderer.ComputeScaledMesh", "MeshRenderer.Render", "MeshRenderer.RenderDynamicBatch",
             "MeshRenderer.RenderStaticBatch", "MeshSkinning.GenericPath", "MeshSkinning.OptimizedPath",
             "MeshSkinning.Prepare", "MeshSkinning.Render", "MeshSkinning.Update", "MeshSkinning.UpdateImmediate",
             "MeshSkinning.WaitForSkinThreads", "Render.OpaqueGeometry", "Render.Prepare", "Render.TransparentGeometry",
             "RenderForwardAlpha.Prepare", "RenderForwardAlpha.Render", "RenderForwardAlpha.Sort",
             "RenderForwardOpaque.CollectShadows", "RenderForwardOpaque.Prepare", "RenderForwardOpaque.Render",
             "RenderForwardOpaque.Sort", "RenderPrePass.CombineDepthNormals", "RenderPrePass.FinalPass",
             "RenderPrePass.ForwardObjectsToDepth", "RenderPrePass.FwdObjectsIntoDepth",
             "RenderPrePass.FwdObjectsIntoDepthNormals", "RenderPrePass.GeometryPass", "RenderPrePass.LightPass",
             "RenderPrePass.Sort", "RenderTexture.GarbageCollectTemporary", "RenderTexture.GrabPixels",
             "RenderTexture.SetActive", "Shader.CreateGPUProgram", "Shader.Parse", "Shader.SetPass",
             "Shader.SetShadowCasterPass", "Shader.SetShadowCollectorPass", "Shader.WarmupAllShaders",
             "Shadows.CullCastersDir", "Shadows.CullCastersPoint", "Shadows.CullCastersSpot", "Shadows.RenderShadowmap",
             "Shadows.RenderShadowmapDir", "Shadows.RenderShadowmapPoint", "Shadows.RenderShadowmapSpot",
             "Substance.Update", "Terrain.Details.BuildPatchMesh", "TextRendering.Cleanup", "TrailRenderer.Render",
             "UpdateDepthNormalsTexture", "UpdateDepthTexture"}},
        {1, {"Monobehaviour.OnMouse_"}},
        {2, {"GUI.ProcessEvents", "GUI.Repaint", "GUIText.Render", "GUITexture.Render"}},
        {3, {"Mesh.Bake PhysX CollisionData", "Mesh.Bake Scaled Mesh PhysX CollisionData", "Physics.CapsuleCast",
             "Physics.CapsuleCastAll", "Physics.CheckCapsule", "Physics.Interpolation", "Physics.OverlapSphere",
             "Physics.Raycast", "Physics.RaycastAll", "Physics.Simulate", "Physics.TestSphere",
             "Physics.UpdateSkinnedCloth", "Rigidbody.SweepTest", "Rigidbody.SweepTestAll",
             "SkinnedCloth.SetUpSkinnedBuffers", "Static Collider.Create (Expensive delayed cost)",
             "Static Collider.Modify (Expensive delayed cost)", "Static Collider.Move (Expensive delayed cost)"}},
        {4, {"Animation.AddClip [Triggers RebuildInternalState]",
             "Animation.AddMixingTransform [Triggers RebuildInternalState]", "Animation.Clone [Triggers RebuildInternalState]",
             "Animation.Deactivate [Triggers RebuildInternalState]",
             "Animation.DestroyAnimationClip [Triggers RebuildInternalState]",
             "Animation.ModifyAnimationClip [Triggers RebuildInternalState]", "Animation.RebuildInternalState",
             "Animation.RemoveClip [Triggers RebuildInternalState]",
             "Animation.RemoveMixingTransform [Triggers RebuildInternalState]", "Animation.Sample", "Animation.Update",
             "Animator.EditorOnlySetDirty", "Animator.SendTransfromChanged", "Animator.Update", "Animator.WriteSkeletonPose",
             "Apply Root Position", "EvaluateAvatarEnd", "EvaluateAvatarFK", "EvaluateAvatarIK", "EvaluateAvatarSM",
             "FK & Statemachine", "GameObject.SampleAnimation", "IK & Final Pose Computation", "Retarget",
             "ValidateBoundCurves", "Write"}},
        {5, {"CrowdManager.Avoidance", "CrowdManager.Avoidance.Sampling", "CrowdManager.Collision",
             "CrowdManager.PathFinding", "CrowdManager.PathFollowing", "CrowdManager.Proximity",
             "CrowdManager.Proximity.Collect", "CrowdManager.Proximity.Insert", "CrowdManager.Update"}},
        {6, {"AudioManager.Update", "AudioSource.Update"}},
        {7, {"Particle.Update", "ParticleRenderer.Render", "ParticleSystem.Prewarm", "ParticleSystem.RenderBatch",
             "ParticleSystem.RenderSingle", "ParticleSystem.Sort", "ParticleSystem.Update",
             "ParticleSystem.UpdateCollisions", "ParticleSystem.WaitForUpdateThreads"}},
        {8, {"Network.Instantiate", "Network.Update"}},
        {9, {"Application.Integrate Assets in Background", "Application.LoadLevelAsync Integrate",
             "Application.WaitForAsyncOperationToComplete", "AssetBundle.LoadAsync Integrate", "BatchDeleteObjects",
             "BatchDeleteObjectsThread", "CollectGameManagers", "CollectGameObjects", "GC.BuildLiveObjectMaps",
             "GC.DeleteUnusedAssets", "GC.FindLiveObjects", "GC.MarkDependencies", "GarbageCollectAssetsProfile",
             "Loading.AwakeFromLoad", "Loading.FindInThreadedActivationQueue", "Loading.IDRemapping",
             "Loading.IsObjectAvailaable", "Loading.LoadFile", "Loading.LoadFileHeaders",
             "Loading.LoadFromActivationQueue stalled [wait for loading operation to finish]",
             "Loading.LockPersistentManager", "Loading.MakeObjectUnpersistent", "Loading.ReadObject", "Loading.WriteFile",
             "Mesh.AwakeFromLoad", "Object.CreateObject mutex lock", "ScriptableObject.OnDestroy",
             "TerrainData.AwakeFromLoad", "Texture.AwakeFromLoad", "Texture.IntegrateLoadedImmediately"}},
        {10, {"Destroy", "Instantiate", "Mesh.RecalculateNormals", "ProcessRemoteInput", "Webcam.Update",
              "Webcam.UploadTexture"}},
        {12, {"WaitForTargetFPS"}},
        {14, {"Cleanup Unused Cached Data", "Loading.UpdatePreloading"}},
    };
    return s_Names;
}

TEST(StaticInitializers, ProfilerMarkersAllPresentPerGroup)
{
    // Reading both pointers here is what makes use of the references that pull the player's
    // modules into the link.
    ASSERT_NE(nullptr, s_PlayerEntry);
    ASSERT_NE(nullptr, s_PlayerSetup);
    ProfilerInformation* const* markers = GetEngineProfilerMarkers();
    // Collects addresses, since names repeat: a marker listed in two slots of the table would
    // leave this set smaller than the table.
    std::set<const ProfilerInformation*> objects;
    std::map<int, int> perGroup;
    std::map<int, std::set<std::string> > names;
    std::map<std::string, int> perName;
    for (int i = 0; i < kEngineProfilerMarkerCount; ++i)
    {
        const ProfilerInformation& m = *markers[i];
        objects.insert(&m);
        ++perGroup[m.group];
        names[m.group].insert(m.name);
        ++perName[m.name];
        EXPECT_EQ(0, m.flags) << m.name;
        // Asks only that the lookup finds something; a name shared by several markers, such as
        // "Camera.Render", cannot identify one of them.
        EXPECT_NE(nullptr, ProfilerInformation::FindStatic(m.name)) << m.name;
    }
    EXPECT_EQ(205u, objects.size());
    // The counts add up to the 205 objects above. They are compared as a whole map, so both a
    // missing group and an additional one fail.
    const std::map<int, int> expectedCounts = {{0, 92}, {1, 1}, {2, 4},  {3, 18}, {4, 27}, {5, 9},  {6, 2},
                                               {7, 9},  {8, 2}, {9, 32}, {10, 6}, {12, 1}, {14, 2}};
    EXPECT_EQ(expectedCounts, perGroup);
    EXPECT_EQ(ExpectedGroupNames(), names);
    // The name sets hide repeats, so those are counted here. Group 0 shows the sum: 84 distinct
    // names, seven further "Mesh.SubmitVBO" and one further "Camera.Render" make its 92 markers.
    EXPECT_EQ(8, perName["Mesh.SubmitVBO"]);
    EXPECT_EQ(2, perName["Camera.Render"]);
    EXPECT_EQ(2, perName["Retarget"]);
    EXPECT_EQ(2, perName["Loading.AwakeFromLoad"]);
    EXPECT_EQ(2, perName["Loading.MakeObjectUnpersistent"]);
    // Pins both ends of the table, slot 204 being the last of 205, because the maps above do not
    // notice a change of order.
    EXPECT_STREQ("Camera.GUILayer", markers[0]->name);
    EXPECT_STREQ("Cleanup Unused Cached Data", markers[204]->name);
}

TEST(StaticInitializers, PropertyNamesInternedBeforeMain)
{
    FastPropertyName* const* names = GetEnginePropertyNames();
    std::map<std::string, int> idOfName;
    for (int i = 0; i < kEnginePropertyNameCount; ++i)
    {
        // Stops the test at an invalid entry, before its name and index are used below.
        ASSERT_TRUE(names[i]->IsValid()) << i;
        const std::string text = names[i]->GetName();
        // The same text always gives the same id; distinct texts distinct ids.
        EXPECT_EQ(FastPropertyName(text.c_str()).index, names[i]->index) << text;
        // insert keeps the first id when a text comes again, so the several "_MainTex" properties
        // make one entry. The check just above has already shown that their ids agree.
        idOfName.insert(std::make_pair(text, names[i]->index));
    }
    EXPECT_EQ("_MainTex", std::string(gPropRenderMainTex.GetName()));
    EXPECT_EQ(gPropRenderMainTex, gPropGUIMainTex);
    EXPECT_EQ(gPropRenderMainTex, gPropTerrainMainTex3);
    EXPECT_STREQ("VornaFogPatchCB", gPropD3D11VornaFogPatchCB.GetName());
    EXPECT_STREQ("_TerrainTreeLightColors3", gPropTerrainTerrainTreeLightColors3.GetName());
    std::set<int> ids;
    for (const auto& entry : idOfName)
        ids.insert(entry.second);
    // Equal sizes mean that no two texts share an id: a shared one would be stored once in the set
    // but twice in the map.
    EXPECT_EQ(idOfName.size(), ids.size());
    EXPECT_EQ(33u, idOfName.size());
}

TEST(StaticInitializers, ShaderKeywordsRegisteredInOrder)
{
    // Positions in the registry: the built-in keywords keep theirs, the one new name takes
    // the first free index (19).
    const int expected[kEngineShaderKeywordCount] = {18, 19, 17, 16, 12, 13, 14, 15, 5, 6, 7, 8, 9, 10, 11};
    // Runs parallel to the expected indices: slot i of both arrays, of the engine's keyword table
    // and of its name table describes the same keyword.
    const char* const kNames[kEngineShaderKeywordCount] = {
        "HDR_LIGHT_PREPASS_ON", "ENABLE_LOD_FADE", "SOFTPARTICLES_ON", "VERTEXLIGHT_ON", "LIGHTMAP_OFF",
        "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "SHADOWS_OFF", "SHADOWS_DEPTH",
        "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"};
    ShaderKeyword* const* keywords = GetEngineShaderKeywords();
    for (int i = 0; i < kEngineShaderKeywordCount; ++i)
    {
        EXPECT_STREQ(kNames[i], GetEngineShaderKeywordNames()[i]);
        // The stored index and the lookup by text have to agree. "ENABLE_LOD_FADE" in slot 1, for
        // example, must give 19 both ways.
        EXPECT_EQ(expected[i], *keywords[i]) << kNames[i];
        EXPECT_EQ(expected[i], ShaderKeywords::GetKeywordIndex(kNames[i])) << kNames[i];
    }
}

TEST(StaticInitializers, GLESBuiltinUniformTableRows)
{
    const GLESBuiltinUniform* table = GetGLESBuiltinUniformTable();
    // Built in the table's own row order, because the comparison at the end goes row by row.
    std::vector<std::pair<std::string, std::string> > expected = {
        {"gl_ProjectionMatrix", "glstate_matrix_projection"},
        {"gl_NormalMatrix", "_glesNormalMatrix"},
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
        {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
        {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
        {"gl_ModelViewMatrix", "glstate_matrix_modelview0"}};
    for (int i = 0; i < 8; ++i)
        expected.push_back({"gl_TextureMatrix" + std::to_string(i), "glstate_matrix_texture" + std::to_string(i)});
    // A percent sign marks where the light number goes; names without one get it appended. For
    // light 2 that gives "glstate_light2_spotDirection" but "vorna_LightColor2".
    const char* const kLightFields[4][2] = {{"diffuse", "vorna_LightColor"}, {"position", "vorna_LightPosition"},
                                            {"spotDirection", "glstate_light%_spotDirection"}, {"atten", "vorna_LightAtten"}};
    // The field is the outer loop, so the rows are grouped by field: four diffuse rows for lights
    // 0 to 3, then four position rows, and so on.
    for (const auto& field : kLightFields)
        for (int i = 0; i < 4; ++i)
        {
            std::string builtin = field[1];
            const size_t mark = builtin.find('%');
            if (mark != std::string::npos)
                builtin.replace(mark, 1, std::to_string(i));
            else
                builtin += std::to_string(i);
            expected.push_back({"_glesLightSource[" + std::to_string(i) + "]." + field[0], builtin});
        }
    expected.push_back({"_glesLightModel.ambient", "glstate_lightmodel_ambient"});
    // Six matrices, eight texture matrices, sixteen light rows and the ambient row make 31. It has
    // to hold before the loop, which indexes both tables up to the same count.
    ASSERT_EQ(size_t(kGLESBuiltinUniformCount), expected.size());
    for (int i = 0; i < kGLESBuiltinUniformCount; ++i)
    {
        EXPECT_EQ(expected[i].first, table[i].glslName) << i;
        // Must stop the test on null, since comparing a std::string with a null character pointer
        // is undefined.
        ASSERT_NE(nullptr, table[i].builtinName) << i;
        EXPECT_EQ(expected[i].second, table[i].builtinName) << i;
    }
}

TEST(StaticInitializers, ConstantsAndMatrixStacks)
{
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix whether it is stored by rows or by
    // columns.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, Matrix4x4f::identity.m_Data[i]) << i;
    EXPECT_EQ(0.0f, AABB::zero.m_Center.x + AABB::zero.m_Center.y + AABB::zero.m_Center.z);
    EXPECT_EQ(0.0f, AABB::zero.m_Extent.x + AABB::zero.m_Extent.y + AABB::zero.m_Extent.z);
    // isinf accepts either sign, hence the separate test for a positive value.
    EXPECT_TRUE(std::isinf(Vector3f::infinity) && Vector3f::infinity > 0);
    EXPECT_EQ(Vector3f::infinity, Vector3f::infinityVec.y);
    MatrixStack* stacks[] = {&GetViewMatrixStack(), &GetWorldMatrixStack(), &GetProjectionMatrixStack()};
    for (MatrixStack* stack : stacks)
    {
        // A stack starts with one matrix, the identity. These are the process-wide stacks, so a
        // test that pushes onto one has to pop again for this to hold.
        EXPECT_EQ(1, stack->GetDepth());
        // Compares bytes, which is stricter than comparing values: a -0.0 in place of 0.0 would
        // fail.
        EXPECT_EQ(0, std::memcmp(Matrix4x4f::identity.m_Data, stack->GetMatrix().m_Data, sizeof(Matrix4x4f::identity.m_Data)));
    }
}

// Starts this program again to print its global random state.
FILE* StartGlobalRandomPrinter()
{
    // The path carries this process's number because popen runs the command through a shell, where
    // /proc/self would no longer mean the test program. The printer is a disabled test, so it
    // needs the flag as well as the filter.
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=StaticInitializers.DISABLED_PrintGlobalRandomState 2>/dev/null";
    // popen returns without waiting for the command, which lets the caller have two printers
    // running at once.
    return popen(command.c_str(), "r");
}

// The "state: ..." line the printer wrote; "" when it failed.
std::string ReadGlobalRandomState(FILE* pipe)
{
    // A failed start becomes an empty result, which the caller's assertion turns into a test
    // failure.
    if (pipe == nullptr)
        return "";
    std::string output;
    char buffer[256];
    // Reads to the end of the output in pieces of up to 255 characters; appending joins a longer
    // line again.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    // Waits for the printer to end, and comes after the pipe has been drained.
    pclose(pipe);
    // The test framework prints its own lines around the printer's, so only the part from "state:"
    // to the end of that line is kept. Without a line end the count becomes huge and substr stops
    // at the end of the text.
    const size_t start = output.find("state:");
    return start == std::string::npos ? "" : output.substr(start, output.find('\n', start) - start);
}

// The prefix keeps this out of ordinary runs. It checks nothing itself; the line it prints is read
// by the parent process.
TEST(StaticInitializers, DISABLED_PrintGlobalRandomState)
{
    const Rand& r = GetGlobalRandom();
    std::printf("state: %u %u %u %u\n", r.GetWord(0), r.GetWord(1), r.GetWord(2), r.GetWord(3));
}

TEST(StaticInitializers, GlobalRandomSeededFromSecondsOfStart)
{
    const Rand& r = GetGlobalRandom();
    // The first word is the seed, the second in which the process started, so it cannot be later
    // than now.
    EXPECT_LE(r.GetWord(0), UInt32(std::time(nullptr)));
    // Each word is the one before times 1812433253 plus 1, modulo 2 to the 32nd: the product is
    // formed in 64 bits and the outer cast drops the upper half.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(UInt32(UInt64(1812433253u) * r.GetWord(i) + 1u), r.GetWord(i + 1));
    // The same rule with known numbers: seed 1 gives 1 * 1812433253 + 1 = 1812433254 as the second
    // word.
    const Rand seeded(1u);
    EXPECT_EQ(1812433254u, seeded.GetWord(1));

    // Two processes started together (within one second) share the state; tried again when
    // the two starts straddle a second.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        FILE* firstPipe = StartGlobalRandomPrinter();
        // Started before the first one's output is read. Reading first would wait for that process
        // to finish and push the two starts apart.
        FILE* secondPipe = StartGlobalRandomPrinter();
        const std::string first = ReadGlobalRandomState(firstPipe);
        const std::string second = ReadGlobalRandomState(secondPipe);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        // "state: " is seven characters long, so the search from position 7 finds the space after
        // the first word, and "state: 5 6 7 8" is cut to "state: 5". Different first words mean
        // different start seconds, which says nothing about the seeding, so another pair is
        // started.
        if (first.substr(0, first.find(' ', 7)) != second.substr(0, second.find(' ', 7)))
            continue;
        // With equal seeds the remaining three words have to match too.
        EXPECT_EQ(first, second);
        return;
    }
    // Reached only when all five pairs had different seeds; a pair with equal seeds returns from
    // the loop.
    ADD_FAILURE() << "five pairs of starts all straddled a second";
}

TEST(StaticInitializers, RegistrationsInTheListsOrderWithNoneDropped)
{
    const RuntimeInitializeRegistry& registry = RegisterRuntimeInitializeAndCleanup::GetRegistry();
    // The owners the player links: the animation binder, tags, component requirements, the
    // resource manager's record, safe reading, name conversions, the memory-pool list, the
    // compressed stream.
    const int kPresent[] = {kRuntimeOrderAnimationBinder, kRuntimeOrderTags, kRuntimeOrderComponentRequirements, kRuntimeOrderResourceManager,
                            kRuntimeOrderSafeBinaryRead, kRuntimeOrderTransferNameConversions,
                            kRuntimeOrderMemoryPools, kRuntimeOrderCompressedFileStream};
    for (int order : kPresent)
        EXPECT_TRUE(registry.HasOrder(order)) << order;
    // Neighbours may be equal, because pairs outside the list share the one unlisted order.
    for (int i = 1; i < registry.GetCount(); ++i)
        EXPECT_LE(registry.GetOrder(i - 1), registry.GetOrder(i)) << i;
    // A registration beyond the registry's capacity is only counted, so this is what shows that
    // every module's pair was kept.
    EXPECT_EQ(0, registry.GetRejectedCount());
}

// In a child process: the shutdown's clean-ups free every registered pool (the test program
// itself keeps its pools until exit); a pooled container used after them (a global at exit)
// gets a new pool instead of the destroyed one.
TEST(StaticInitializers, CleanupFreesTheMemoryPools)
{
    // The child works on its own copy of the process memory, so destroying the pools there leaves
    // the parent's untouched.
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        // Results are gathered in a flag because a failed expectation in the child would not be
        // recorded in the parent; only the exit code gets across.
        bool ok = RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        MemoryPool* pool = CreateMemoryPoolForSize(24);
        ok = ok && pool->Allocate() != nullptr && GetRegisteredMemoryPoolCount() >= 1;
        // Taken beforehand so that the check after the clean-up can ask for exactly one more,
        // whatever the count was.
        const unsigned cleanups = GetMemoryPoolCleanupCount();
        {
            // The inner scope destroys this list before the clean-up, so its node goes back while
            // the pool still exists.
            std::list<int, memory_pool<int> > before;
            before.push_back(1);
        }
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        ok = ok && GetRegisteredMemoryPoolCount() == 0 && GetMemoryPoolCleanupCount() == cleanups + 1;
        // The registry was just seen to be empty, so the count of 1 after the push shows that the
        // container got a newly registered pool.
        std::list<int, memory_pool<int> > later;
        later.push_back(2);
        ok = ok && later.front() == 2 && GetRegisteredMemoryPoolCount() == 1;
        // Gives the node back explicitly, since _exit does not run the list's destructor.
        later.pop_front();
        // Ends the child here without exit handlers or global destructors, and without returning
        // into the test runner it inherited from the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The exit status has a meaning only after a normal exit, so a child killed by a signal has to
    // fail here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
}
