// Stored references of renderers and cameras that name an object of another class (a damaged or
// hostile data folder): each reads as no reference, so nothing is used as what it is not; and a
// stored subset list shorter than the materials leaves the other slots on their own sub-meshes.
#include <functional>
#include <cstring>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Camera/CameraSceneTest.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

namespace
{
// Saves a component that holds a good reference, swaps the stored instance ID for that of an
// object of another class, loads the bytes into a new component and draws a frame, then asks the
// copy whether it dropped the reference. The fixture supplies the objects to refer to: a material,
// a one-triangle mesh and a render texture. Each table row says how to build the component, which
// ID to swap and how to question the copy, so a further reference needs just another row. The
// second test stores nothing and checks how a short subset list is spread over three material
// slots.
class StoredReferenceClassTest : public CameraSceneTest
{
protected:
    StoredReferenceClassTest()
    {
        device.createRecordingVBOs = true;
        material = MakeMaterial("Shader \"Plain\" { SubShader { Pass { } } }");
        mesh = CreateObjectFromCode<Mesh>();
        objects.push_back(mesh);
        const Vector3f p[3] = { Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(0, 1, 5) };
        mesh->SetVertices(p, 3);
        const UInt32 triangle[3] = { 0, 1, 2 };
        mesh->SetIndices(triangle, 3, 0, kTopologyTriangles);
        target = NewTestObject<RenderTexture>();
        objects.push_back(target);
    }

    // The stored form with every word that holds the instance ID `from` changed to `to`.
    static ByteArray Retarget(ByteArray bytes, int from, int to)
    {
        int changed = 0;
        // The scan goes in steps of four from offset 0, so it finds an ID only where it is stored
        // on a four-byte boundary. With 10 bytes it reads offsets 0 and 4 and leaves the last two
        // alone. Writing the bound as at + 4 keeps it right for arrays shorter than four bytes,
        // where size() - 4 would wrap around.
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        {
            int word;
            // Copied out and back with memcpy because the array holds bytes, which may not be read
            // through an int pointer.
            std::memcpy(&word, &bytes[at], 4);
            if (word == from)
            {
                std::memcpy(&bytes[at], &to, 4);
                ++changed;
            }
        }
        // Without this check a row whose ID never reached the bytes would load an unchanged
        // reference, and the result would say nothing about the class test.
        EXPECT_GT(changed, 0) << "the reference is stored";
        return bytes;
    }

    Material* material = nullptr;
    Mesh* mesh = nullptr;
    RenderTexture* target = nullptr;
};
}  // namespace

TEST_F(StoredReferenceClassTest, ReferencesToObjectsOfAnotherClassReadAsNone)
{
    struct Case
    {
        const char* field;
        // Adds the component, whose stored reference names `valid`, to the game object.
        std::function<Vorna::Component*(Vorna::GameObject&)> make;
        Object* valid;
        Object* wrong;
        // Whether the loaded copy, on its active game object and drawn once, ignored the reference.
        std::function<bool(Vorna::Component&)> ignored;
    };
    // The material row needs a wrong object that is not a material, so it takes the render
    // texture; the other rows use the material as theirs.
    Texture* texture = target;
    const Case cases[] = {
        { "Renderer.m_Materials", [this](Vorna::GameObject& go) -> Vorna::Component* {
             MeshRenderer* r = NewTestObject<MeshRenderer>();
             go.AddComponentInternal(r);
             r->SetMaterialCount(1);
             r->SetMaterial(PPtr<Material>(material), 0);
             return r;
         }, material, texture,
          [](Vorna::Component& c) { return static_cast<Renderer&>(c).GetMaterial(0).IsNull(); } },
        { "Renderer.m_StaticBatchRoot", [this](Vorna::GameObject& go) -> Vorna::Component* {
             MeshRenderer* r = NewTestObject<MeshRenderer>();
             go.AddComponentInternal(r);
             r->SetMaterialCount(1);
             r->SetSubsetIndex(0, 0);
             r->SetStaticBatchRoot(PPtr<Transform>(camera->GetGameObject().QueryComponent<Transform>()));
             return r;
         }, camera->GetGameObject().QueryComponent<Transform>(), material,
          [](Vorna::Component& c) {
              // The question is not whether the result is null but whether it is a Transform: the
              // renderer must still name a usable transform once the stored one is refused.
              return static_cast<Renderer&>(c).GetRenderTransform().IsDerivedFrom(ClassID(Transform));
          } },
        { "SkinnedMeshRenderer.m_Mesh", [this](Vorna::GameObject& go) -> Vorna::Component* {
             SkinnedMeshRenderer* r = NewTestObject<SkinnedMeshRenderer>();
             go.AddComponentInternal(r);
             r->SetMesh(PPtr<Mesh>(mesh));
             return r;
         }, mesh, material,
          [](Vorna::Component& c) { return static_cast<SkinnedMeshRenderer&>(c).GetCachedMesh() == nullptr; } },
        { "SkinnedMeshRenderer.m_RootBone", [this](Vorna::GameObject& go) -> Vorna::Component* {
             SkinnedMeshRenderer* r = NewTestObject<SkinnedMeshRenderer>();
             go.AddComponentInternal(r);
             r->SetMesh(PPtr<Mesh>(mesh));
             r->SetRootBone(PPtr<Transform>(camera->GetGameObject().QueryComponent<Transform>()));
             return r;
         }, camera->GetGameObject().QueryComponent<Transform>(), material,
          [](Vorna::Component& c) {
              return static_cast<SkinnedMeshRenderer&>(c).GetActualRootBone().IsDerivedFrom(ClassID(Transform));
          } },
        { "MeshRenderer mesh of its filter", [this](Vorna::GameObject& go) -> Vorna::Component* {
             // The component that is stored and loaded here is the filter. The source object has
             // no renderer, and the loaded one gets its renderer in the check below.
             MeshFilter* filter = NewTestObject<MeshFilter>();
             go.AddComponentInternal(filter);
             filter->SetSharedMesh(PPtr<Mesh>(mesh));
             return filter;
         }, mesh, material,
          [](Vorna::Component& c) {
              MeshRenderer* r = NewTestObject<MeshRenderer>();
              c.GetGameObject().AddComponentInternal(r);
              // Setting the filter's own mesh again, now that a renderer sits beside it, lets the
              // check look at what the renderer ends up with and not just at the filter's field.
              static_cast<MeshFilter&>(c).SetSharedMesh(static_cast<MeshFilter&>(c).GetSharedMesh());
              return r->GetCachedMesh() == nullptr;
          } },
        { "Camera.m_TargetTexture", [this](Vorna::GameObject& go) -> Vorna::Component* {
             Camera* c = NewTestObject<Camera>();
             c->Reset();
             go.AddComponentInternal(c);
             c->SetTargetTexture(target);
             return c;
         }, target, material,
          [](Vorna::Component& c) { return static_cast<Camera&>(c).GetTargetTexture() == nullptr; } },
    };
    for (const Case& c : cases)
    {
        Vorna::GameObject* source = MakeGameObject("Source");
        made.push_back(source);
        Vorna::Component* original = c.make(*source);
        // The original keeps its good reference; the swap touches just the bytes that the copy
        // will read.
        const ByteArray bytes = Retarget(WriteObject(*original), c.valid->GetInstanceID(), c.wrong->GetInstanceID());

        // The holder starts inactive, so the component is read, attached and awoken before
        // Activate brings it to life with the reference already in place.
        Vorna::GameObject* holder = MakeGameObject("Loaded", nullptr, false);
        made.push_back(holder);
        // Made from the original's class ID, so one loop serves renderers, filters and cameras
        // alike.
        Vorna::Component* loaded = static_cast<Vorna::Component*>(Object::Produce(original->GetClassID()));
        ReadObject(*loaded, bytes);
        Vorna::GameObject::AddComponentInternal(*holder, *loaded);
        loaded->AwakeFromLoad(kDidLoadFromDisk);
        holder->Activate();
        // The update, cull and draw give the loaded copy its chance to use the reference. A wrong
        // object that had got through would be handled here as a mesh, material or transform,
        // before the check below is reached.
        UpdateAllRenderers();
        camera->Cull();
        camera->Render(Camera::kRenderFlagSetRenderTarget);
        EXPECT_TRUE(c.ignored(*loaded)) << c.field;
    }
}

TEST_F(StoredReferenceClassTest, ASubsetListShorterThanTheMaterialsLeavesTheOtherSlotsOnTheirOwnSubMeshes)
{
    const struct
    {
        std::vector<UInt32> stored;
        std::vector<int> expected;  // for three material slots
    } cases[] = {
        { {}, { 0, 1, 2 } },
        { { 2 }, { 2, 1, 2 } },
        { { 1, 0 }, { 1, 0, 2 } },
        { { 2, 2, 0 }, { 2, 2, 0 } },
    };
    for (const auto& c : cases)
    {
        Vorna::GameObject* go = MakeGameObject("Batched");
        made.push_back(go);
        MeshRenderer* r = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(r);
        // The three slots share one material, so the slots differ in nothing but their subset
        // index.
        Renderer::MaterialArray materials(3, PPtr<Material>(material));
        Renderer::IndexArray subsets(c.stored.begin(), c.stored.end());
        // Slot i takes entry i of the list while there is one and i itself after that. With { 1, 0
        // } slots 0 and 1 read 1 and 0, and slot 2 falls back to 2. A repeated index, as in { 2,
        // 2, 0 }, is kept as given.
        r->SetMaterialsAndSubsetIndices(materials, subsets);
        std::vector<int> got;
        for (int slot = 0; slot < 3; ++slot)
            got.push_back(r->GetSubsetIndex(slot));
        // The size printed on failure names the row, since the four lists have the lengths 0 to 3.
        EXPECT_EQ(c.expected, got) << c.stored.size();
    }
}
