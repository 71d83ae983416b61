// The physics classes fed damaged stored forms: each class is stored from a working scene, its
// bytes are damaged deterministically and read back (streamed, and through the safe reader with
// the running layout), linked to a game object as a loaded scene links them, awoken, activated
// and simulated for a fixed step on Bullet. Every input must load, simulate and be destroyed
// without a crash, a hang or a read past an array; AddressSanitizer runs catch any that does.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Dynamics/ClothTestSupport.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The stored bytes with every reference to fromID (an instance ID and a zero path in the
// in-memory form) pointing to toID instead; the count of references changed in count.
ByteArray Retarget(const ByteArray& stored, int fromID, int toID, int& count)
{
    ByteArray out = stored;
    count = 0;
    // Steps by one 4-byte word but reads two, so a reference is found at each aligned offset: 12
    // bytes are examined at 0 and at 4. Writing the bound as at + 8 keeps input shorter than 8
    // bytes out of the loop, where size() - 8 would wrap round.
    for (size_t at = 0; at + 8 <= out.size(); at += 4)
    {
        int fileID, pathID;
        std::memcpy(&fileID, &out[at], 4);
        std::memcpy(&pathID, &out[at + 4], 4);
        // The match is by value, with no knowledge of the layout. Requiring the zero path as well
        // keeps a lone integer that happens to equal the ID from being rewritten, unless a zero
        // word follows it. Callers that depend on exactly one hit assert the count.
        if (fileID == fromID && pathID == 0)
        {
            std::memcpy(&out[at], &toID, 4);
            ++count;
        }
    }
    return out;
}

// Fixture that keeps one good set of neighbours and assets for the probes to refer to.
// ProbeComponent damages a component and loads it back, while StepWith builds an undamaged
// consumer around an asset that may be damaged.
class StoredPhysicsFuzzTest : public BulletBodyTest
{
protected:
    void SetUp() override
    {
        BulletBodyTest::SetUp();
        Vorna::GameObject& anchor = Make("Anchor", Vector3f(0, 3, 0));
        Add<BoxCollider>(anchor);
        anchorBody = &Add<Rigidbody>(anchor);
        material = MakeMaterial("Probe", 0.4f);
        clothMesh = MakeClothGrid(4, 2.0f);
        groundMesh = MakeClothGrid(3, 4.0f);
        terrain = MakeRamp();
    }
    // The base class tears down first, so the meshes and the terrain are still alive while it
    // runs.
    void TearDown() override
    {
        BulletBodyTest::TearDown();
        // The element type is spelled out because the list mixes Mesh and TerrainData pointers,
        // from which a plain braced list could not deduce one type.
        for (Object* asset : std::initializer_list<Object*>{ clothMesh, groundMesh, terrain })
            DestroySingleObject(asset);
    }

    // Builds a 9 x 9 heightmap that rises along one axis. Each run of nine values goes from 0 to 1
    // in steps of 1/8, so index 4 and index 13 both hold 0.5.
    static TerrainData* MakeRamp()
    {
        TerrainData* data = CreateObjectFromCode<TerrainData>();
        Heightmap& h = data->GetHeightmap();
        h.SetResolution(9);
        h.SetSize(Vector3f(8, 2, 8));
        std::vector<float> values(81);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float(i % 9) / 8.0f;
        h.SetHeights(0, 0, 9, 9, values.data(), false);
        return data;
    }

    // A component of classID stored from a working game object, then damaged copies loaded onto
    // fresh game objects the way a loaded scene links and awakes them.
    void ProbeComponent(int classID, const std::function<void(Vorna::GameObject&)>& siblings,
                        const std::function<void(Object&)>& configure, int rounds, uint32_t seed)
    {
        // Both outlive the block below, since each round starts again from the same undamaged
        // bytes and the same layout.
        ByteArray stored;
        TypeTree tree;
        {
            Vorna::GameObject& go = Make("Template", Vector3f(0, 1, 0));
            // An empty std::function means that the component needs no neighbours; calling one
            // would throw, hence the test. Neighbours go on before the component, so a joint or a
            // collider finds its body already there.
            if (siblings)
                siblings(go);
            Vorna::Component* component = static_cast<Vorna::Component*>(Object::Produce(classID));
            // Defaults first, then the case's own settings, and only then the game object, so the
            // component is fully set up when it joins.
            component->Reset();
            configure(*component);
            go.AddComponentInternal(component);
            // The component takes part in a step before it is stored, so the bytes come from one
            // that has been simulated. The template is not destroyed here, and the probes below
            // are stepped with it still in the scene.
            FixedStep();
            stored = WriteObject(*component);
            BuildObjectTree(*component, tree);
        }
        // Seeded once for both passes. The damage in a given round is therefore repeated by
        // running the same rounds in the same order with the same seed, not by starting at that
        // round.
        StoredBytesMutator mutator(seed);
        for (bool safe : { false, true })
            for (int round = 0; round < rounds; ++round)
            {
                // Round 0 of each pass loads the bytes untouched, so a failure there points to the
                // load path and not to the damage. With 60 rounds that makes 59 damaged loads
                // streamed and 59 through the safe reader.
                const ByteArray damaged = round == 0 ? stored : mutator.Mutate(stored);
                // Made inactive, so that the component can be read, linked and awoken before
                // Activate brings the whole object into the scene.
                Vorna::GameObject& go = Make("Probe", Vector3f(0, 1, 0), nullptr, false);
                if (siblings)
                    siblings(go);
                Vorna::Component* component = static_cast<Vorna::Component*>(Object::Produce(classID));
                ReadDamaged(*component, safe, tree, damaged);
                // Linking follows the read, so the component ends up on this game object whatever
                // the damaged bytes said about its owner.
                Vorna::GameObject::AddComponentInternal(go, *component);
                // The consistency check has to come before the awake and the activation, so that
                // values it corrects are corrected before anything is built from them.
                component->CheckConsistency();
                component->AwakeFromLoad(kDidLoadFromDisk);
                go.Activate();
                FixedStep();
                // The second step starts from whatever state the first one left, which is where a
                // bad value taken in at load can spread.
                FixedStep();
                // Whatever the data gave the body and its neighbours, the body's state stays finite.
                if (Rigidbody* body = go.QueryComponent<Rigidbody>())
                {
                    // Tests the three components one by one, so a single NaN or infinity is enough
                    // to fail. The checks that use it are expectations, not assertions, so the
                    // probe is still destroyed after a failure.
                    const auto finite = [](const Vector3f& u) { return std::isfinite(u.x) && std::isfinite(u.y) && std::isfinite(u.z); };
                    EXPECT_TRUE(finite(TransformOf(go).GetPosition())) << "round " << round;
                    EXPECT_TRUE(finite(body->GetVelocity()) && finite(body->GetAngularVelocity())) << "round " << round;
                }
                DestroyHierarchy(&go);
                // The probe was the last root made, so its entry is the one at the back. Creating
                // another root object during a round would break this.
                roots.pop_back();
            }
    }

    // A probe game object with a body above a box, stepped twice, then destroyed.
    void StepWith(const std::function<void(Vorna::GameObject&)>& add)
    {
        Vorna::GameObject& go = Make("Consumer", Vector3f(0, 1, 0));
        add(go);
        FixedStep();
        FixedStep();
        // The consumer is gone before this returns, so a caller may destroy the asset straight
        // afterwards. Anything to be checked on the consumer must be checked inside add.
        DestroyHierarchy(&go);
        roots.pop_back();
    }

    // Belongs to the Anchor game object made in SetUp. It gives the joints a real connected body,
    // so their stored form holds a reference that can be damaged or retargeted.
    Rigidbody* anchorBody = nullptr;
    PhysicMaterial* material = nullptr;
    // The two meshes and the terrain are shared by the probes, which refer to them without owning
    // them; TearDown destroys them.
    Mesh* clothMesh = nullptr;
    Mesh* groundMesh = nullptr;
    TerrainData* terrain = nullptr;
};

TEST_F(StoredPhysicsFuzzTest, DamagedStoredComponentsLoadSimulateAndGo)
{
    LogCapture quiet;  // damaged inputs log by design
    const auto body = [](Vorna::GameObject& go) {
        Rigidbody* rigidbody = static_cast<Rigidbody*>(Object::Produce(CLASS_Rigidbody));
        rigidbody->Reset();
        go.AddComponentInternal(rigidbody);
    };
    const auto bodyAndBox = [&](Vorna::GameObject& go) {
        // The body goes on before the box, so the box joins a game object that already has one.
        body(go);
        BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(CLASS_BoxCollider));
        box->Reset();
        go.AddComponentInternal(box);
    };
    const auto skinnedRenderer = [this](Vorna::GameObject& go) {
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(Object::Produce(CLASS_SkinnedMeshRenderer));
        renderer->Reset();
        // The mesh is set before the renderer joins the game object, so the SkinnedCloth added
        // after it finds a renderer with a mesh.
        renderer->SetMesh(PPtr<Mesh>(clothMesh));
        go.AddComponentInternal(renderer);
    };
    const auto joint = [this](Object& o) { static_cast<Joint&>(o).SetConnectedBody(anchorBody); };
    const auto collider = [this](Object& o) { static_cast<Collider&>(o).SetMaterial(material); };
    struct Case
    {
        const char* name;
        int classID;
        std::function<void(Vorna::GameObject&)> siblings;
        // Must always hold a function, because ProbeComponent calls it without a test. This is why
        // ConstantForce passes an empty lambda while siblings may be null.
        std::function<void(Object&)> configure;
    };
    const Case cases[] = {
        { "Rigidbody", CLASS_Rigidbody, nullptr,
          [](Object& o) {
              Rigidbody& r = static_cast<Rigidbody&>(o);
              r.SetMass(2.0f);
              r.SetDrag(0.5f);
          } },
        { "BoxCollider", CLASS_BoxCollider, body, collider },
        { "SphereCollider", CLASS_SphereCollider, body, collider },
        { "CapsuleCollider", CLASS_CapsuleCollider, body, collider },
        { "MeshCollider", CLASS_MeshCollider, nullptr,
          [this](Object& o) { static_cast<MeshCollider&>(o).SetSharedMesh(groundMesh); } },
        { "WheelCollider", CLASS_WheelCollider, body,
          [](Object& o) { static_cast<WheelCollider&>(o).SetSuspensionDistance(0.3f); } },
        { "CharacterController", CLASS_CharacterController, nullptr, collider },
        { "TerrainCollider", CLASS_TerrainCollider, nullptr,
          [this](Object& o) { static_cast<TerrainCollider&>(o).SetTerrainData(terrain); } },
        { "ConstantForce", CLASS_ConstantForce, body, [](Object&) {} },
        { "HingeJoint", CLASS_HingeJoint, bodyAndBox, joint },
        { "FixedJoint", CLASS_FixedJoint, bodyAndBox, joint },
        { "SpringJoint", CLASS_SpringJoint, bodyAndBox, joint },
        { "CharacterJoint", CLASS_CharacterJoint, bodyAndBox, joint },
        { "ConfigurableJoint", CLASS_ConfigurableJoint, bodyAndBox, joint },
        { "InteractiveCloth", CLASS_InteractiveCloth, nullptr,
          [this](Object& o) {
              InteractiveCloth& cloth = static_cast<InteractiveCloth&>(o);
              cloth.SetEnabled(true);
              cloth.SetMesh(PPtr<Mesh>(clothMesh));
          } },
        { "SkinnedCloth", CLASS_SkinnedCloth, skinnedRenderer,
          [](Object& o) { static_cast<SkinnedCloth&>(o).SetEnabled(true); } },
    };
    // Each class gets its own seed, from 1357 for Rigidbody up to 1372 for SkinnedCloth. A case
    // inserted in the middle shifts the seeds, and so the damage, of those after it; one added at
    // the end does not.
    uint32_t seed = 1357;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbeComponent(c.classID, c.siblings, c.configure, 60, seed++);
    }
}

TEST_F(StoredPhysicsFuzzTest, DamagedStoredPhysicsAssetsLoadAndFeedTheirColliders)
{
    LogCapture quiet;  // damaged inputs log by design
    SCOPED_TRACE("PhysicMaterial");
    // An asset does nothing in a scene by itself, so each loaded copy is handed to a component
    // that uses it and stepped. StepWith removes that component before the callback ends, so
    // nothing made here still points to the copy.
    ProbeStoredObject(*material, [this](Object& asset) {
        StepWith([&](Vorna::GameObject& go) {
            Add<SphereCollider>(go, [&](SphereCollider& s) { s.SetMaterial(static_cast<PhysicMaterial*>(&asset)); });
            Add<Rigidbody>(go);
        });
    }, 200, 97);
    // The earlier trace stays in scope until the test ends, so a failure from here on prints the
    // names before it too. The one set last names the asset being probed.
    SCOPED_TRACE("TerrainData");
    ProbeStoredObject(*terrain, [this](Object& asset) {
        StepWith([&](Vorna::GameObject& go) {
            Add<TerrainCollider>(go, [&](TerrainCollider& t) { t.SetTerrainData(static_cast<TerrainData*>(&asset)); });
        });
    }, 200, 98);
    SCOPED_TRACE("Mesh of a MeshCollider");
    ProbeStoredObject(*groundMesh, [this](Object& asset) {
        StepWith([&](Vorna::GameObject& go) {
            Add<MeshCollider>(go, [&](MeshCollider& m) { m.SetSharedMesh(static_cast<Mesh*>(&asset)); });
        });
    }, 200, 99);
    SCOPED_TRACE("Mesh of an InteractiveCloth");
    ProbeStoredObject(*clothMesh, [this](Object& asset) {
        StepWith([&](Vorna::GameObject& go) {
            Add<InteractiveCloth>(go, [&](InteractiveCloth& c) {
                c.SetEnabled(true);
                c.SetMesh(PPtr<Mesh>(static_cast<Mesh*>(&asset)));
            });
        });
    }, 200, 100);
}
TEST_F(StoredPhysicsFuzzTest, StoredReferencesToObjectsOfAnotherClassReadAsMissing)
{
    LogCapture quiet;  // the loads may log
    // Terrains build their trees only in play; the flag is left as it was found.
    struct Playing
    {
        // The member is initialised before the constructor's body runs, so it holds the flag's old
        // value. The destructor restores it even when a failed ASSERT leaves the test early.
        bool was = IsWorldPlaying();
        Playing() { SetWorldPlaying(true); }
        ~Playing() { SetWorldPlaying(was); }
    } playing;
    // Serves as the tree prefab and stays inactive. Its capsule is the collider that a terrain's
    // tree can take its shape from.
    Vorna::GameObject& tree = Make("Tree", Vector3f(), nullptr, false);
    Add<CapsuleCollider>(tree);
    TerrainData::TreePrototypes prototypes(1);
    prototypes[0].prefab = &tree;
    terrain->SetTreePrototypes(prototypes);
    TerrainData::TreeInstances trees(1);
    trees[0].position = Vector3f(0.5f, 0, 0.5f);
    trees[0].widthScale = trees[0].heightScale = 1.0f;
    terrain->SetTreeInstances(trees);
    // With this the terrain's stored form holds one reference to the material and one to the
    // prefab, the two that the last loop retargets.
    terrain->GetHeightmap().SetDefaultPhysicMaterial(material);
    Vorna::GameObject& anchor = *anchorBody->GetGameObjectPtr();
    BoxCollider& anchorBox = *anchor.QueryComponent<BoxCollider>();

    // Whether a component treats the retargeted reference as absent.
    struct Case
    {
        const char* name;
        int classID;
        // The object whose instance ID is searched for in the stored bytes. Its class also decides
        // which replacements are skipped as valid.
        Object* referenced;
        std::function<void(Object&)> configure;
        // Asked after the loaded component has been awoken, activated and stepped, so it judges
        // the final state and not just the value that was read.
        std::function<bool(Object&)> readsAsMissing;
    };
    const Case cases[] = {
        { "MeshCollider.m_Mesh", CLASS_MeshCollider, groundMesh,
          [this](Object& o) { static_cast<MeshCollider&>(o).SetSharedMesh(groundMesh); },
          [](Object& o) { return static_cast<MeshCollider&>(o).GetSharedMesh() == nullptr; } },
        { "Collider.m_Material", CLASS_SphereCollider, material,
          [this](Object& o) { static_cast<Collider&>(o).SetMaterial(material); },
          [](Object& o) { return static_cast<Collider&>(o).GetMaterial() == nullptr; } },
        { "TerrainCollider.m_TerrainData", CLASS_TerrainCollider, terrain,
          [this](Object& o) { static_cast<TerrainCollider&>(o).SetTerrainData(terrain); },
          [](Object& o) { return static_cast<TerrainCollider&>(o).GetTerrainData() == nullptr; } },
        { "InteractiveCloth.m_Mesh", CLASS_InteractiveCloth, clothMesh,
          [this](Object& o) {
              InteractiveCloth& cloth = static_cast<InteractiveCloth&>(o);
              cloth.SetEnabled(true);
              cloth.SetMesh(PPtr<Mesh>(clothMesh));
          },
          [](Object& o) { return static_cast<InteractiveCloth&>(o).GetKitCloth() == nullptr; } },
        { "InteractiveCloth.m_AttachedColliders", CLASS_InteractiveCloth, &anchorBox,
          [&](Object& o) {
              InteractiveCloth& cloth = static_cast<InteractiveCloth&>(o);
              cloth.SetEnabled(true);
              cloth.SetMesh(PPtr<Mesh>(clothMesh));
              ClothAttachment attachment;
              attachment.m_Collider = &anchorBox;
              // The attachment is added before the component is stored, so that its collider
              // reference is in the bytes to be retargeted.
              cloth.GetAttachedColliders().push_back(attachment);
          },
          // The attachment is skipped; the cloth itself is still built.
          [](Object& o) { return static_cast<InteractiveCloth&>(o).GetKitCloth() != nullptr; } },
        { "HingeJoint.m_ConnectedBody", CLASS_HingeJoint, anchorBody,
          [this](Object& o) { static_cast<Joint&>(o).SetConnectedBody(anchorBody); },
          [](Object& o) { return static_cast<Joint&>(o).GetConnectedRigidbody() == nullptr; } },
    };
    // Live objects of seven classes, with the game object class present twice. Each replacement ID
    // therefore leads to an object that exists, and the class alone makes the reference wrong.
    Object* const others[] = { &anchor, anchor.QueryComponent<Transform>(), &anchorBox, anchorBody, material,
                               groundMesh, terrain, &tree };
    for (const Case& c : cases)
        for (Object* other : others)
        {
            // An object of the right class would be a valid reference and would not read as
            // missing. For MeshCollider.m_Mesh this skips groundMesh and leaves seven
            // replacements.
            if (other->IsDerivedFrom(c.referenced->GetClassID()))
                continue;
            SCOPED_TRACE(std::string(c.name) + " -> " + Object::ClassIDToString(other->GetClassID()).c_str());
            Vorna::GameObject& go = Make("Probe", Vector3f(0, 1, 0));
            // The hinge acts on a body of its own, so the body and its box are put on before the
            // joint.
            if (c.classID == CLASS_HingeJoint)
            {
                Add<Rigidbody>(go);
                Add<BoxCollider>(go);
            }
            Vorna::Component& stored = *static_cast<Vorna::Component*>(Object::Produce(c.classID));
            stored.Reset();
            c.configure(stored);
            go.AddComponentInternal(&stored);
            int count = 0;
            const ByteArray damaged =
                Retarget(WriteObject(stored), c.referenced->GetInstanceID(), other->GetInstanceID(), count);
            // A count of zero would mean that nothing was damaged and the case proved nothing;
            // more than one would mean that some other value was changed as well.
            ASSERT_EQ(1, count) << "the stored form holds the reference once";
            // The stored component is exchanged for the loaded one while the game object is
            // inactive, so the new one comes in through Activate just as the fuzzed components do.
            go.Deactivate();
            Vorna::Component* component = static_cast<Vorna::Component*>(Object::Produce(c.classID));
            ReadObject(*component, damaged);
            // Taken off the game object before it is destroyed, so the component list does not
            // keep a pointer to a dead object.
            Vorna::GameObject::RemoveComponentFromGameObjectInternal(stored);
            DestroySingleObject(&stored);
            Vorna::GameObject::AddComponentInternal(go, *component);
            component->CheckConsistency();
            component->AwakeFromLoad(kDidLoadFromDisk);
            go.Activate();
            FixedStep();
            EXPECT_TRUE(c.readsAsMissing(*component));
            DestroyHierarchy(&go);
            roots.pop_back();
        }

    // The physics manager's default material, applied when the manager loads.
    for (Object* other : others)
    {
        if (other->IsDerivedFrom(CLASS_PhysicMaterial))
            continue;
        SCOPED_TRACE(std::string("PhysicsManager.m_DefaultMaterial -> ") +
                     Object::ClassIDToString(other->GetClassID()).c_str());
        // Set again on each pass, because the read below overwrites the live manager and the end
        // of the loop clears the material.
        manager->SetDefaultMaterial(material);
        const ByteArray stored = WriteObject(*manager);
        int count = 0;
        const ByteArray damaged = Retarget(stored, material->GetInstanceID(), other->GetInstanceID(), count);
        ASSERT_EQ(1, count);
        ReadObject(*manager, damaged);
        manager->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(nullptr, manager->GetCachedDefaultMaterial());
        StepWith([&](Vorna::GameObject& go) {
            // The sphere is given no material of its own, which is the case where a missing
            // default has to be coped with.
            Add<SphereCollider>(go);
            Add<Rigidbody>(go);
        });
        manager->SetDefaultMaterial(nullptr);
    }

    // The terrain's own references: its default material and its tree prefabs.
    for (Object* other : others)
    {
        int materials = 0, prefabs = 0;
        const ByteArray stored = WriteObject(*terrain);
        // Both copies start from the same undamaged bytes, so each one has a single wrong
        // reference while the other reference stays good.
        const ByteArray noMaterial = Retarget(stored, material->GetInstanceID(), other->GetInstanceID(), materials);
        const ByteArray noPrefab = Retarget(stored, tree.GetInstanceID(), other->GetInstanceID(), prefabs);
        ASSERT_EQ(1, materials);
        ASSERT_EQ(1, prefabs);
        for (const ByteArray* damaged : { &noMaterial, &noPrefab })
        {
            // The right class depends on which copy is being loaded. The material copy skips one
            // of the eight replacements; the prefab copy skips two, since the anchor is a game
            // object just as the tree is.
            if ((damaged == &noMaterial && other->IsDerivedFrom(CLASS_PhysicMaterial)) ||
                (damaged == &noPrefab && other->IsDerivedFrom(CLASS_GameObject)))
                continue;
            SCOPED_TRACE(std::string(damaged == &noMaterial ? "Heightmap.m_DefaultPhysicMaterial -> "
                                                            : "TreePrototype.prefab -> ") +
                         Object::ClassIDToString(other->GetClassID()).c_str());
            // The damaged bytes go into a new object, so the fixture's terrain stays whole and can
            // be stored again for the next replacement.
            TerrainData* data = static_cast<TerrainData*>(Object::Produce(CLASS_TerrainData));
            ReadObject(*data, *damaged);
            data->AwakeFromLoad(kDidLoadFromDisk);
            if (damaged == &noMaterial)
            {
                EXPECT_EQ(nullptr, data->GetHeightmap().GetDefaultPhysicMaterial());
            }
            StepWith([&](Vorna::GameObject& go) {
                TerrainCollider& collider =
                    Add<TerrainCollider>(go, [&](TerrainCollider& t) { t.SetTerrainData(data); });
                // Checked inside the callback because the collider no longer exists once StepWith
                // returns.
                if (damaged == &noPrefab)
                {
                    EXPECT_TRUE(collider.GetTreeShapes().empty()) << "a prefab that is no game object gives no tree";
                }
            });
            // Comes after StepWith has destroyed the collider that was using this data.
            DestroySingleObject(data);
        }
    }
}
}  // namespace

// A body on a game object with a box, loaded as a level is (stored object by object, read into
// fresh objects, awoken through the load queue, where rigid bodies awake before game objects),
// with one name of a stored layout changed by a byte: the body's game-object link, or the class
// IDs of the game object's component list. The game object's repair comes first, so the body
// awakes on its game object with its box and falls as the undamaged body does.
TEST_F(StoredPhysicsFuzzTest, ABodyLoadedWithADamagedLinkOrClassIDAwakesOnItsGameObjectWithItsCollider)
{
    InstallSceneClassTransferSlots();
    Vorna::GameObject& model = Make("Stored", Vector3f(20, 5, 0));
    Add<BoxCollider>(model);
    Add<Rigidbody>(model);
    // The game object comes first and its components follow. The stored bytes, trees, IDs and
    // classes below share this index, and the loaded game object is later taken from index 0.
    std::vector<Object*> objects = { &model };
    for (int i = 0; i < model.GetComponentCount(); ++i)
        objects.push_back(&model.GetComponentAtIndex(i));
    std::vector<ByteArray> stored;
    std::vector<TypeTree> trees(objects.size());
    std::vector<int> storedIDs;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        stored.push_back(WriteObject(*objects[i]));
        BuildObjectTree(*objects[i], trees[i]);
        storedIDs.push_back(objects[i]->GetInstanceID());
    }
    // Gathered before the hierarchy is destroyed, since the pointers in objects are dead after
    // that.
    std::vector<int> classes;
    for (Object* object : objects)
        classes.push_back(object->GetClassID());
    DestroyHierarchy(&model);
    roots.clear();

    struct Case
    {
        int classID;
        const char* field; // the field whose name is damaged; empty: none
    } cases[] = { { CLASS_Rigidbody, "" }, { CLASS_Rigidbody, "m_GameObject" }, { CLASS_GameObject, "first" } };
    // Filled by the first case, which damages nothing, and compared with by the other two. That
    // case has to stay first in the list.
    float undamagedY = 0;
    LogCapture quiet; // the repairs are logged by design
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(Object::ClassIDToString(c.classID).c_str()) + " " + c.field);
        // Every object is produced before any is read, because the bytes of one may refer to
        // another further down the list, and its new ID must already be known.
        std::vector<Object*> fresh;
        std::vector<int> freshIDs;
        for (int classID : classes)
        {
            fresh.push_back(Object::Produce(classID));
            freshIDs.push_back(fresh.back()->GetInstanceID());
        }
        AwakeFromLoadQueue queue;
        for (size_t i = 0; i < fresh.size(); ++i)
        {
            ByteArray bytes = stored[i];
            int count = 0;
            // One pass for each stored ID turns the links among the old objects into links among
            // the new ones. The count is overwritten by each call and not used here.
            for (size_t k = 0; k < storedIDs.size(); ++k)
                bytes = Retarget(bytes, storedIDs[k], freshIDs[k], count);
            // Works on a copy, so the name damaged in one case does not carry over into the next.
            TypeTree tree = trees[i];
            bool damaged = false;
            // Visits a node before its children and damages the first one with the given name. The
            // flag keeps later nodes of that name intact. It is a named std::function because it
            // has to call itself.
            const std::function<void(TypeTree&)> damage = [&](TypeTree& node) {
                if (!damaged && node.m_Name == c.field)
                {
                    DamageTypeTreeName(node.m_Name);
                    damaged = true;
                }
                for (TypeTree& child : node.m_Children)
                    damage(child);
            };
            if (classes[i] == c.classID && c.field[0] != 0)
                damage(tree);
            fresh[i]->Reset();
            // The bytes themselves are whole; the changed name is in the layout they are read
            // with, so the reader can no longer match that field by its name.
            SafeReadObject(*fresh[i], tree, bytes);
            queue.Add(*fresh[i]);
        }
        // Runs after every object has been read and queued, so a body that awakes early already
        // has its game object and box loaded beside it.
        queue.PersistentManagerAwakeFromLoad(kDidLoadThreaded);
        Vorna::GameObject& go = *static_cast<Vorna::GameObject*>(fresh[0]);
        // Registered as a root before the assertions below, any of which can end the test before
        // the object is destroyed at the end of the loop.
        roots.push_back(go.GetInstanceID());
        Rigidbody* body = go.QueryComponent<Rigidbody>();
        BoxCollider* box = go.QueryComponent<BoxCollider>();
        ASSERT_NE(nullptr, body);
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(&go, body->GetGameObjectPtr());
        ASSERT_NE(nullptr, body->GetActor());
        ASSERT_NE(nullptr, box->GetShapeIfExists());
        // The shape must sit on the body's own actor. A box that had awoken without finding the
        // body would have a shape as well, so testing for a shape alone is not enough.
        EXPECT_EQ(body->GetActor(), &box->GetShapeIfExists()->getActor());
        for (int step = 0; step < 10; ++step)
            FixedStep();
        const Vector3f position = TransformOf(go).GetPosition();
        EXPECT_FLOAT_EQ(20.0f, position.x);
        if (c.field[0] == 0)
            undamagedY = position.y;
        else
            EXPECT_FLOAT_EQ(undamagedY, position.y);
        // Also guards the comparison above: had no body moved from its starting height of 5, the
        // heights would agree without showing that anything was simulated.
        EXPECT_LT(position.y, 5.0f);
        DestroyHierarchy(&go);
        roots.pop_back();
    }
}
