// The scene's rendering components and the assets they draw, fed damaged stored forms: each is made
// valid in code, written, damaged deterministically (counts, sizes, enums and references included),
// read back by the streamed reader of either byte order and by the safe reader, woken as a loaded
// object on a game object of a live scene, and then culled, skinned and drawn by the camera with the
// recording device. Every input must load and render without reading or writing past its blocks;
// the AddressSanitizer and UBSan runs of CI catch any that does.
#include <functional>
#include <random>
#include <string>
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/LineRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Filters/TrailRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Camera/CameraSceneTest.h"
#include "Tests/Camera/ScopedGlobalProperties.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The ways Probe reads a stored form. The streamed readers rely on the bytes alone, while the safe
// reader is also given the type tree. Only kStreamedBig uses bytes written big-endian.
enum ReaderKind
{
    kStreamedLittle,
    kStreamedBig,
    kSafeReader,
};

const char kPlainShader[] = "Shader \"Probe\" { SubShader { Pass { } } }";

// Fixture holding one sound instance of each asset that the components refer to. The probes write
// valid objects that point to these, so a stored form holds real references that damage can hit.
class StoredComponentFuzzTest : public CameraSceneTest
{
protected:
    // The graphics caps are global, so they are copied before the body turns cube textures on, and
    // the destructor puts the copy back.
    StoredComponentFuzzTest() : savedCaps(gGraphicsCaps)
    {
        device.createRecordingVBOs = true;
        gGraphicsCaps.hasCubeTextures = true;
        InstallLightCulling();
        material = MakeMaterial(kPlainShader);
        texture = NewTestObject<Texture2D>();
        objects.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1));
        cube = NewTestObject<Cubemap>();
        objects.push_back(cube);
        EXPECT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, 0, 6));
        target = NewTestObject<RenderTexture>();
        objects.push_back(target);
        target->SetWidth(32);
        target->SetHeight(32);
        mesh = MakeMesh();
        flare = NewTestObject<Flare>();
        objects.push_back(flare);
        flare->SetTexture(texture);
        flare->SetTextureLayout(2);
        flare->GetElements().resize(2);
        flare->GetElements()[1].m_ImageIndex = 3;
        // Two bones, as many as the mesh has bind poses, at (0, 0, 5) and (1, 0, 5). They have
        // game objects of their own, so they outlive every loaded copy, and renderers refer to
        // them by instance ID.
        for (int i = 0; i < 2; ++i)
        {
            Vorna::GameObject* go = MakeGameObject("Bone");
            made.push_back(go);
            go->QueryComponent<Transform>()->SetPosition(Vector3f(float(i), 0, 5));
            bones.push_back(go->QueryComponent<Transform>()->GetInstanceID());
        }
        // Places the camera at z = -5, so that the meshes near the origin and the bones at z = 5
        // lie along one axis from it.
        camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -5));
    }

    ~StoredComponentFuzzTest() override { gGraphicsCaps = savedCaps; }

    // A skinned quad of two sub-meshes with normals, uvs and colours, two bind poses and a blend shape.
    Mesh* MakeMesh()
    {
        Mesh* m = CreateObjectFromCode<Mesh>();
        objects.push_back(m);
        const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
        const Vector3f n[4] = { Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1) };
        const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1) };
        const PackedColor32 c[4] = { PackedColor32(1, 2, 3, 4), PackedColor32(5, 6, 7, 8), PackedColor32(), PackedColor32() };
        m->SetVertices(p, 4);
        m->SetNormals(n, 4);
        m->SetUv(0, uv, 4);
        m->SetColors(c, 4);
        // Two sub-meshes with different topologies, a list of three indices and a strip of four,
        // so damage can hit either kind.
        m->SetSubMeshCount(2);
        const UInt32 first[3] = { 0, 1, 2 };
        const UInt32 second[4] = { 0, 2, 3, 1 };
        m->SetIndices(first, 3, 0, kTopologyTriangles);
        m->SetIndices(second, 4, 1, kTopologyTriangleStrip);
        BoneInfluence skin[4];
        // The weights add up to 1. The second influence gives a quarter to bone i / 2, so vertices
        // 0 and 1 name bone 0 there and vertices 2 and 3 bone 1.
        for (int i = 0; i < 4; ++i)
            skin[i].weight[0] = 0.75f, skin[i].weight[1] = 0.25f, skin[i].boneIndex[1] = i / 2;
        EXPECT_TRUE(m->SetBoneWeights(skin, 4));
        const Matrix4x4f poses[2];
        m->SetBindposes(poses, 2);
        return m;
    }

    template<class T>
    T* Attach(Vorna::GameObject& go)
    {
        // The component joins the game object and is then reset to its defaults, so a maker has to
        // set its own values after this call; values set earlier would be lost.
        T* component = NewTestObject<T>();
        go.AddComponentInternal(component);
        component->Reset();
        return component;
    }

    // A renderer's materials: the probe's material on both sub-meshes.
    void Dress(Renderer& renderer)
    {
        // Two slots, one for each sub-mesh of the fixture's mesh.
        renderer.SetMaterialCount(2);
        renderer.SetMaterial(PPtr<Material>(material), 0);
        renderer.SetMaterial(PPtr<Material>(material), 1);
    }

    // Culls and draws a frame, with the skinning pass, halos and flares.
    void RenderFrame()
    {
        // The order matters: renderers are updated and skinned before the camera culls and draws
        // them. Halos and flares come last, over the drawn scene, and halos are left out when
        // there is no halo manager.
        UpdateAllRenderers();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1);
        camera->Cull();
        camera->Render(Camera::kRenderFlagSetRenderTarget);
        if (HaloManager* halos = GetHaloManager())
            halos->RenderHalos(false);
        GetFlareManager().RenderFlares();
    }

    // Makes the valid component on the game object (or the asset, returned), so that it can be written.
    typedef std::function<Object*(Vorna::GameObject&)> Maker;
    // Wakes a loaded copy: components join the inactive game object which is then activated; an
    // asset is handed to the scene by the hook.
    typedef std::function<void(Object&, Vorna::GameObject&)> Use;

    // seenByCamera: the undamaged copy is a renderer that the camera finds visible.
    void Probe(const char* name, const Maker& make, const Use& use, int rounds, unsigned seed, bool seenByCamera = false)
    {
        // The fixed seed makes every run repeat the same damage. One generator serves all three
        // readers, so each gets different damage, and replaying a given round means running the
        // ones before it too.
        std::mt19937 random(seed);
        for (ReaderKind kind : { kStreamedLittle, kStreamedBig, kSafeReader })
        {
            const bool bigEndian = kind == kStreamedBig;
            // The source stays in the scene until the fixture is torn down, so the valid original
            // is present in each frame beside the loaded copies.
            Vorna::GameObject* source = MakeGameObject(name);
            made.push_back(source);
            Object* original = make(*source);
            // A failed assertion leaves Probe only, so the cases after this one still run.
            ASSERT_NE(nullptr, original) << name;
            const int classID = original->GetClassID();
            // Describes the undamaged object. The safe reader gets this same tree in every round,
            // so the damage is in the bytes and never in the tree.
            TypeTree tree;
            BuildObjectTree(*original, tree);
            const ByteArray seedBytes = WriteObject(*original, bigEndian);
            ASSERT_GT(seedBytes.size(), 8u) << name;
            // The bound is inclusive: 120 rounds mean 121 loads for each reader, the sound form
            // first and then 120 damaged ones.
            for (int round = 0; round <= rounds; ++round)
            {
                // Round 0 is the undamaged form.
                const ByteArray bytes = round == 0 ? seedBytes : DamageStoredForm(seedBytes, random);
                // Taken before the copy exists, so both counts already include the original when
                // that is itself a light or a camera.
                const size_t lightsBefore = LightCount(), camerasBefore = CameraCount();
                // Made inactive, so the component can be read, attached and woken before Activate
                // brings it into the scene.
                Vorna::GameObject* holder = MakeGameObject(name, nullptr, false);
                // Created from the class ID alone, so the copy starts without anything the maker
                // set; its values come from the bytes.
                Object* loaded = Object::Produce(classID);
                ASSERT_NE(nullptr, loaded) << name;
                if (kind == kSafeReader)
                    SafeReadObject(*loaded, tree, bytes, false);
                else
                    ReadObject(*loaded, bytes, bigEndian);
                const bool component = loaded->IsDerivedFrom(ClassID(Component));
                // Attached before it is woken, so AwakeFromLoad already finds the game object and
                // its transform.
                if (component)
                    Vorna::GameObject::AddComponentInternal(*holder, *static_cast<Vorna::Component*>(loaded));
                loaded->AwakeFromLoad(kDidLoadFromDisk);
                // Runs after waking but before activation, so what the hook adds to the holder
                // becomes active together with it.
                use(*loaded, *holder);
                holder->Activate();
                RenderFrame();
                if (round == 0 && seenByCamera)
                {
                    // The cast is unchecked, so seenByCamera may be true only for cases whose
                    // object is a Renderer. Damaged copies may end up hidden, which is why only
                    // round 0 is checked.
                    EXPECT_TRUE(static_cast<Renderer*>(loaded)->IsVisibleInScene()) << name << " " << kind;
                }
                // Destroys a loaded component along with its holder. For an asset it removes the
                // components that use it, so they are gone before the asset is destroyed below.
                DestroyHierarchy(holder);
                if (!component)
                {
                    // The hook made this copy the scene's render settings; the context must let go
                    // of it before it is destroyed, or the next frame would read a dead object.
                    if (loaded->IsDerivedFrom(ClassID(RenderSettings)))
                        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
                    DestroySingleObject(loaded);
                }
                // A second frame without the copy: a manager that still listed it would touch it
                // here.
                RenderFrame();
                // Whatever the copy was, gone it leaves no light or camera registered.
                EXPECT_EQ(lightsBefore, LightCount()) << name << " " << kind << " round " << round;
                EXPECT_EQ(camerasBefore, CameraCount()) << name << " " << kind << " round " << round;
            }
        }
    }

    // For components that need nothing on the holder beyond themselves.
    static void NoUse(Object&, Vorna::GameObject&) {}
    static size_t LightCount()
    {
        const auto& lights = GetLightManager().GetAllLights();
        size_t count = 0;
        // The list is walked node by node up to its end marker, so an empty list gives 0.
        for (const ListNode* node = lights.front(); node != lights.end(); node = node->GetNext())
            ++count;
        return count;
    }
    // Adds both lists together, so a camera counts whichever one it is registered in.
    static size_t CameraCount()
    {
        return GetRenderManager().GetOnscreenCameras().size() + GetRenderManager().GetOffscreenCameras().size();
    }

    ScopedGlobalProperties globalSheet;  // global textures set by the probes point into this device
    GraphicsCaps savedCaps;
    Material* material = nullptr;
    Texture2D* texture = nullptr;
    Cubemap* cube = nullptr;
    RenderTexture* target = nullptr;
    Mesh* mesh = nullptr;
    Flare* flare = nullptr;
    std::vector<int> bones;
};
}  // namespace

TEST_F(StoredComponentFuzzTest, LightsCamerasAndEffectsSurviveDamagedStoredForms)
{
    LogCapture quiet;  // damaged inputs log by design
    struct Case
    {
        const char* name;
        Maker make;
    };
    // Each maker sets the references and enums its type stores, so the damage has more than
    // default values to work on.
    const Case cases[] = {
        { "SpotLight", [this](Vorna::GameObject& go) -> Object* {
             Light* light = Attach<Light>(go);
             light->SetType(Light::kSpot);
             light->SetCookie(texture);
             light->SetShadows(2);
             light->SetRenderMode(Light::kRenderImportant);
             // The light stores a FlareReference, so the pointer is built from the flare's
             // instance ID instead of from the Flare itself.
             light->SetFlare(PPtr<FlareReference>(flare->GetInstanceID()));
             return light;
         } },
        { "PointLight", [this](Vorna::GameObject& go) -> Object* {
             Light* light = Attach<Light>(go);
             light->SetType(Light::kPoint);
             // A point light takes the cubemap as its cookie, where the spot light above takes the
             // flat texture.
             light->SetCookie(cube);
             light->SetRange(20.0f);
             return light;
         } },
        { "Camera", [this](Vorna::GameObject& go) -> Object* {
             Camera* second = Attach<Camera>(go);
             // Renders into the fixture's 32 by 32 texture, so the stored form holds a target
             // reference that damage can turn into something else.
             second->SetTargetTexture(target);
             second->SetDepth(-1);
             return second;
         } },
        { "Projector", [this](Vorna::GameObject& go) -> Object* {
             Projector* projector = Attach<Projector>(go);
             projector->SetMaterial(material);
             return projector;
         } },
        { "LensFlare", [this](Vorna::GameObject& go) -> Object* {
             LensFlare* lens = Attach<LensFlare>(go);
             lens->SetFlare(flare);
             return lens;
         } },
        { "Halo", [this](Vorna::GameObject& go) -> Object* { return Attach<Halo>(go); } },
        { "Skybox", [this](Vorna::GameObject& go) -> Object* {
             Skybox* sky = Attach<Skybox>(go);
             sky->SetMaterial(material);
             return sky;
         } },
        { "OcclusionArea", [this](Vorna::GameObject& go) -> Object* { return Attach<OcclusionArea>(go); } },
        { "OcclusionPortal", [this](Vorna::GameObject& go) -> Object* { return Attach<OcclusionPortal>(go); } },
    };
    // Incremented before use, so the nine cases run with seeds 101 to 109. A case inserted in the
    // middle shifts the seeds, and so the damage, of those after it.
    unsigned seed = 100;
    for (const Case& c : cases)
        Probe(c.name, c.make, &NoUse, 120, ++seed);
}

TEST_F(StoredComponentFuzzTest, RenderersAndTheirGroupsSurviveDamagedStoredForms)
{
    LogCapture quiet;  // damaged inputs log by design
    // Each loaded renderer gets the mesh filter it would find on its game object.
    const Use giveMesh = [this](Object&, Vorna::GameObject& go) {
        MeshFilter* filter = NewTestObject<MeshFilter>();
        Vorna::GameObject::AddComponentInternal(go, *filter);
        // The filter points to the fixture's sound mesh, so in this test the damage is confined to
        // the renderer's own stored form.
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
    };
    struct Case
    {
        const char* name;
        bool seenByCamera;
        Maker make;
        Use use;
    };
    const Case cases[] = {
        { "MeshRenderer", true, [this](Vorna::GameObject& go) -> Object* {
             // This filter serves the original only. It is a component of its own and not part of
             // the renderer's bytes, which is why the loaded copy is given another by giveMesh.
             Attach<MeshFilter>(go)->SetSharedMesh(PPtr<Mesh>(mesh));
             MeshRenderer* renderer = Attach<MeshRenderer>(go);
             Dress(*renderer);
             renderer->SetLightmapIndexInt(3);
             return renderer;
         }, giveMesh },
        { "StaticBatchedRenderer", true, [this](Vorna::GameObject& go) -> Object* {
             Attach<MeshFilter>(go)->SetSharedMesh(PPtr<Mesh>(mesh));
             MeshRenderer* renderer = Attach<MeshRenderer>(go);
             Dress(*renderer);
             // The subset indices are crossed, 0 to 1 and 1 to 0. Both exist in the two-part mesh,
             // so the undamaged copy must still be visible.
             renderer->SetSubsetIndex(0, 1);
             renderer->SetSubsetIndex(1, 0);
             // The batch root is the source's transform, so a loaded copy refers to an object
             // outside its own holder.
             renderer->SetStaticBatchRoot(PPtr<Transform>(go.QueryComponent<Transform>()));
             return renderer;
         }, giveMesh },
        { "SkinnedMeshRenderer", true, [this](Vorna::GameObject& go) -> Object* {
             SkinnedMeshRenderer* renderer = Attach<SkinnedMeshRenderer>(go);
             Dress(*renderer);
             renderer->SetMesh(PPtr<Mesh>(mesh));
             // As many bones as the mesh has bind poses, because a renderer whose counts differ is
             // refused for skinning.
             renderer->SetBones(bones.data(), bones.size());
             // Makes the bounds follow the bones, so the bone references are also used when the
             // bounds are computed and not just for skinning.
             renderer->SetUpdateWhenOffscreen(true);
             return renderer;
         }, &NoUse },
        { "LineRenderer", true, [this](Vorna::GameObject& go) -> Object* {
             LineRenderer* line = Attach<LineRenderer>(go);
             Dress(*line);
             // Positions 1 and 2 are set below; position 0 keeps the value that SetVertexCount
             // gave it.
             line->SetVertexCount(3);
             line->SetPosition(1, Vector3f(1, 1, 5));
             line->SetPosition(2, Vector3f(2, 0, 5));
             return line;
         }, &NoUse },
        { "TrailRenderer", false, [this](Vorna::GameObject& go) -> Object* {
             TrailRenderer* trail = Attach<TrailRenderer>(go);
             Dress(*trail);
             return trail;
         }, &NoUse },
        { "LODGroup", false, [this](Vorna::GameObject& go) -> Object* {
             Attach<MeshFilter>(go)->SetSharedMesh(PPtr<Mesh>(mesh));
             MeshRenderer* near = Attach<MeshRenderer>(go);
             Dress(*near);
             LODGroup* group = Attach<LODGroup>(go);
             LODGroup::LODArray lods(2);
             lods[0].screenRelativeHeight = 0.5f;
             lods[0].renderers.resize(1);
             // The renderer belongs to the source object, so every loaded group refers to one
             // outside its own holder.
             lods[0].renderers[0].renderer = near;
             // The second level has a height but no renderers, so an empty level is stored as
             // well.
             lods[1].screenRelativeHeight = 0.1f;
             group->SetLODs(lods);
             return group;
         }, &NoUse },
    };
    // Seeds 201 to 206, apart from those of the other two tests.
    unsigned seed = 200;
    for (const Case& c : cases)
        Probe(c.name, c.make, c.use, 150, ++seed, c.seenByCamera);
}

TEST_F(StoredComponentFuzzTest, DrawnAssetsSurviveDamagedStoredForms)
{
    LogCapture quiet;  // damaged inputs log by design
    // A loaded mesh is drawn whole, skinned and combined; a loaded flare shines from a lens flare; loaded
    // render settings are the scene's.
    struct Case
    {
        const char* name;
        Maker make;
        Use use;
    };
    // The makers here return an asset and leave the game object unused, so Probe destroys each
    // loaded copy itself instead of through the holder.
    const Case cases[] = {
        { "Mesh", [this](Vorna::GameObject&) -> Object* { return mesh; },
          [this](Object& loaded, Vorna::GameObject& go) {
              // The cast holds because Probe creates the copy from the original's class ID.
              Mesh* m = static_cast<Mesh*>(&loaded);
              MeshFilter* filter = NewTestObject<MeshFilter>();
              Vorna::GameObject::AddComponentInternal(go, *filter);
              filter->SetSharedMesh(PPtr<Mesh>(m));
              MeshRenderer* plain = NewTestObject<MeshRenderer>();
              Vorna::GameObject::AddComponentInternal(go, *plain);
              plain->Reset();
              Dress(*plain);
              // A child of the holder, so destroying the holder's hierarchy removes it too; it is
              // not entered in made.
              Vorna::GameObject* skinned = MakeGameObject("Skinned", go.QueryComponent<Transform>());
              SkinnedMeshRenderer* skin = NewTestObject<SkinnedMeshRenderer>();
              Vorna::GameObject::AddComponentInternal(*skinned, *skin);
              skin->Reset();
              Dress(*skin);
              // The same loaded mesh is used here as in the plain renderer, so its vertices, skin
              // and bind poses are all exercised in one frame.
              skin->SetMesh(PPtr<Mesh>(m));
              skin->SetBones(bones.data(), bones.size());
              skin->SetUpdateWhenOffscreen(true);
              // Static batching combines the loaded mesh's sub-meshes with a sound mesh, merged and not.
              CombineInstances instances(3);
              instances[0].mesh = m;
              instances[1].mesh = m;
              // After damage the loaded mesh may have no second sub-mesh, so CombineMeshes has to
              // cope with an index that does not exist.
              instances[1].subMeshIndex = 1;
              instances[2].mesh = mesh;
              for (bool merge : { false, true })
              {
                  Mesh* combined = CreateObjectFromCode<Mesh>();
                  CombineMeshes(instances, *combined, merge, true);
                  Mesh::TemporaryIndexContainer triangles;
                  combined->GetTriangles(triangles);
                  // Whatever indices the loaded mesh held, the combined mesh may refer only to its
                  // own vertices: with 12 of them the highest index allowed is 11.
                  for (UInt32 index : triangles)
                      EXPECT_LT(index, combined->GetVertexCount());
                  // Not entered in objects, so each of the two combined meshes is destroyed in its
                  // own round.
                  DestroySingleObject(combined);
              }
          } },
        { "Flare", [this](Vorna::GameObject&) -> Object* { return flare; },
          [this](Object& loaded, Vorna::GameObject& go) {
              LensFlare* lens = NewTestObject<LensFlare>();
              Vorna::GameObject::AddComponentInternal(go, *lens);
              lens->Reset();
              // Set after Reset, which would otherwise put the flare reference back to its
              // default.
              lens->SetFlare(static_cast<Flare*>(&loaded));
          } },
        { "RenderSettings", [this](Vorna::GameObject&) -> Object* {
             RenderSettings* settings = NewTestObject<RenderSettings>();
             // Probe calls the maker once per reader, so three settings objects are made, and the
             // fixture destroys them. They are never installed in the context themselves.
             objects.push_back(settings);
             settings->Reset();
             settings->SetUseFog(true);
             settings->SetFogMode(2);
             settings->SetSkyboxMaterial(material);
             return settings;
         },
          [](Object& loaded, Vorna::GameObject&) {
              // The next frame then draws with the loaded fog and sky values. Probe clears this
              // pointer again before it destroys the copy.
              SetManagerPtrInContext(ManagerContext::kRenderSettings, static_cast<RenderSettings*>(&loaded));
          } },
    };
    // Seeds 301 to 303, one for each asset.
    unsigned seed = 300;
    for (const Case& c : cases)
        Probe(c.name, c.make, c.use, 150, ++seed);
}
