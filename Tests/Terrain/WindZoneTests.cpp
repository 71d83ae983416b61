// Wind zones: the pulse, directional and spherical wind, the sum over the manager's list, the
// zones' stored fields, and the tree component handing the wind to its renderer as "_Wind".
#include <cmath>
#include <cstring>
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace WindZoneTests
{
namespace
{
// Fixture for tests that build zones in code and compare their wind with values worked out by
// hand. The zones register with the one shared WindManager, so the sums and list sizes checked
// here hold only if no earlier test has left a zone behind.
class WindZoneTest : public TerrainTest
{
protected:
    // Reset comes first, so a test can rely on the default settings it does not override. The zone
    // joins its game object before AwakeFromLoad, and from then on the manager's list holds it. At
    // yaw 0 the zone faces +z, at 90 degrees +x and at 180 degrees -z.
    WindZone* Zone(const Vector3f& position, float yawDegrees, int mode)
    {
        Vorna::GameObject* go = MakeUser("Wind");
        Transform* t = go->QueryComponent<Transform>();
        t->SetPosition(position);
        t->SetLocalEulerAngles(Vector3f(0.0f, yawDegrees, 0.0f));
        WindZone* zone = NewTestObject<WindZone>();
        zone->Reset();
        Vorna::GameObject::AddComponentInternal(*go, *zone);
        zone->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        zone->SetMode(mode);
        return zone;
    }
    // The extent is half the size of the box: centre 30 with extent 1 begins at 29.
    static AABB Box(const Vector3f& centre, const Vector3f& extent) { return AABB(centre, extent); }
    // (cos p + cos 0.375 p + cos 0.05 p) x 0.333 in double precision.
    static double Pulse(double phase) { return (std::cos(phase) + std::cos(0.375 * phase) + std::cos(0.05 * phase)) * 0.333; }
};

TEST_F(WindZoneTest, NoZonesBlowNothing)
{
    // Guards the zero below, which would mean nothing if a leftover zone were in the list.
    ASSERT_TRUE(WindManager::GetInstance().GetZones().empty());
    const Vector4f wind = WindManager::GetInstance().ComputeWindForce(Box(Vector3f(3, 4, 5), Vector3f(1, 1, 1)), 12.0f);
    EXPECT_EQ(wind, Vector4f(0, 0, 0, 0));
}

// The particle systems' wind module reads the same zones, in list order, with their world
// position, forward axis and settings; a disabled zone leaves the list and is not handed over.
TEST_F(WindZoneTest, ParticleSystemsReadTheZonesInListOrder)
{
    WindZone* directional = Zone(Vector3f(1, 2, 3), 90.0f, WindZone::kDirectional);
    directional->SetWindMain(2.0f);
    directional->SetWindPulseMagnitude(0.25f);
    directional->SetWindPulseFrequency(0.5f);
    WindZone* spherical = Zone(Vector3f(-4, 5, 6), 0.0f, WindZone::kSpherical);
    spherical->SetRadius(7.0f);
    // This zone is listed when made and drops out only when disabled, so the count of two below
    // tests removal rather than a zone that never registered.
    WindZone* off = Zone(Vector3f(9, 9, 9), 0.0f, WindZone::kSpherical);
    off->SetEnabled(false);

    dynamic_array<ParticleSystemWindZone> zones;
    WindManager::CollectParticleSystemWindZones(zones);
    ASSERT_EQ(2u, zones.size());
    EXPECT_EQ(0, zones[0].mode);
    EXPECT_NEAR(zones[0].position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(zones[0].position.z, 3.0f, 1e-5f);
    // A quarter turn about y points the forward axis along +x.
    EXPECT_NEAR(zones[0].direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(zones[0].direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(2.0f, zones[0].windMain);
    EXPECT_EQ(0.25f, zones[0].windPulseMagnitude);
    EXPECT_EQ(0.5f, zones[0].windPulseFrequency);
    EXPECT_EQ(1, zones[1].mode);
    EXPECT_EQ(7.0f, zones[1].radius);
    EXPECT_NEAR(zones[1].position.y, 5.0f, 1e-5f);
}

TEST_F(WindZoneTest, ADirectionalZoneBlowsAlongItsForwardAxisWithThePulse)
{
    // The position must not matter to a directional zone: the expected values depend only on the
    // box and the time.
    WindZone* zone = Zone(Vector3f(50, 50, 50), 90.0f, WindZone::kDirectional);
    zone->SetWindMain(2.0f);
    zone->SetWindTurbulence(0.5f);
    // At t = 0 and a sample point at x = z = 0 the pulse is 0.999.
    const Vector4f still = zone->ComputeWindForce(Box(Vector3f(0, 7, 0), Vector3f(3, 2, 3)), 0.0f);
    // At phase 0 the three cosines add up to 3, and 3 x 0.333 = 0.999. The second factor, 0.5, is
    // the default pulse magnitude, not the turbulence set above. So s = 1.4995, which gives x =
    // 2.999 and w = 0.74975.
    const float s = 1.0f + 0.999f * 0.5f;
    EXPECT_NEAR(still.x, 2.0f * s, 1e-5f);
    EXPECT_NEAR(still.y, 0.0f, 1e-5f);
    EXPECT_NEAR(still.z, 0.0f, 1e-5f);
    EXPECT_NEAR(still.w, 0.5f * s, 1e-5f);
    // Later and elsewhere: phase = frequency t pi + 0.1 x + 0.1 z.
    const double phase = 0.01 * 30.0 * 3.14159265358979 + 0.1 * 4.0 + 0.1 * -6.0;
    // The phase is about 0.9425 + 0.4 - 0.6 = 0.7425, the pulse about 0.898 and w about 0.7246.
    // The 0.01 in the phase is the default pulse frequency.
    const Vector4f later = zone->ComputeWindForce(Box(Vector3f(4, 0, -6), Vector3f(1, 1, 1)), 30.0f);
    EXPECT_NEAR(later.w, 0.5 * (1.0 + Pulse(phase) * 0.5), 1e-5);
}

TEST_F(WindZoneTest, ASphericalZoneReachesOnlyWithinItsRadius)
{
    WindZone* zone = Zone(Vector3f(0, 0, 0), 0.0f, WindZone::kSpherical);
    zone->SetRadius(20.0f);
    // Without a pulse the strength depends on distance alone, and the default main wind and
    // turbulence of 1 leave the falloff a unscaled.
    zone->SetWindPulseMagnitude(0.0f);
    struct Case
    {
        Vector3f centre;
        Vector3f extent;
        Vector4f expected;
    };
    // Distance 19 outside the box: a = 1 - 361 / 400, blowing along +x from the zone.
    const float a = 1.0f - 361.0f / 400.0f;
    // The sample point lies half the y extent above the box centre. The two middle rows have a y
    // extent of 0 to keep it level with the zone, so that the wind is purely along x.
    const Case cases[] = {
        { Vector3f(30, 0, 0), Vector3f(1, 1, 1), Vector4f(0, 0, 0, 0) },     // distance 29: out of reach
        { Vector3f(21, 0, 0), Vector3f(1, 0, 1), Vector4f(0, 0, 0, 0) },     // distance 20: exactly at the radius
        { Vector3f(20, 0, 0), Vector3f(1, 0, 1), Vector4f(a, 0, 0, a) },
        { Vector3f(0, 0, 3), Vector3f(5, 5, 5), Vector4f(0, 0.5f, 1.0f, 1.0f) },  // contains the zone: full strength
    };
    for (const Case& c : cases)
    {
        Vector4f wind = zone->ComputeWindForce(Box(c.centre, c.extent), 0.0f);
        // Picks out the last row by its y extent; the expected vector in the table is not read for
        // it. Strength follows the distance to the box, which is 0 here, while direction follows
        // the sample point: about (0, 0.640, 0.768).
        if (c.extent.y == 5)  // sample point (0, 2.5, 3): direction normalised
        {
            const float n = std::sqrt(2.5f * 2.5f + 9.0f);
            EXPECT_NEAR(wind.y, 2.5f / n, 1e-5f);
            EXPECT_NEAR(wind.z, 3.0f / n, 1e-5f);
            EXPECT_NEAR(wind.w, 1.0f, 1e-6f);
            continue;
        }
        EXPECT_NEAR(wind.x, c.expected.x, 1e-5f) << c.centre.x;
        EXPECT_NEAR(wind.y, c.expected.y, 1e-5f) << c.centre.x;
        EXPECT_NEAR(wind.z, c.expected.z, 1e-5f) << c.centre.x;
        EXPECT_NEAR(wind.w, c.expected.w, 1e-5f) << c.centre.x;
    }
    // At the zone's own position the wind has no direction, never NaN.
    const Vector4f here = zone->ComputeWindForce(Box(Vector3f(0, 0, 0), Vector3f(1, 0, 1)), 0.0f);
    EXPECT_EQ(here.x, 0.0f);
    EXPECT_EQ(here.y, 0.0f);
    EXPECT_EQ(here.z, 0.0f);
    EXPECT_FLOAT_EQ(here.w, 1.0f);
}

TEST_F(WindZoneTest, TheManagerSumsItsZonesWhileTheyAreEnabled)
{
    WindZone* north = Zone(Vector3f(0, 0, 0), 0.0f, WindZone::kDirectional);
    WindZone* south = Zone(Vector3f(0, 0, 0), 180.0f, WindZone::kDirectional);
    const AABB box = Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const Vector4f one = north->ComputeWindForce(box, 5.0f);
    // Both zones have the same pulse at this box and time, so their opposite directions cancel,
    // while the turbulence in w is a plain number and adds up.
    const Vector4f sum = WindManager::GetInstance().ComputeWindForce(box, 5.0f);
    EXPECT_NEAR(sum.x, 0.0f, 1e-6f);
    EXPECT_NEAR(sum.y, 0.0f, 1e-6f);
    EXPECT_NEAR(sum.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(sum.w, 2.0f * one.w);
    south->SetEnabled(false);
    EXPECT_EQ(WindManager::GetInstance().ComputeWindForce(box, 5.0f), one);
    south->SetEnabled(true);
    // Deactivating the game object must take the zone out just as disabling the component does.
    // Only the south zone remains, blowing along -z.
    north->GetGameObject().Deactivate(Vorna::kNormalDeactivate);
    Vector4f left = WindManager::GetInstance().ComputeWindForce(box, 5.0f);
    EXPECT_NEAR(left.z, -one.z, 1e-6f);
    // A destroyed zone leaves the list.
    Vorna::GameObject* go = MakeGameObject("Gust");
    WindZone* gust = NewTestObject<WindZone>();
    gust->Reset();
    Vorna::GameObject::AddComponentInternal(*go, *gust);
    gust->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Shows that the new zone counted at all; otherwise the equality after its destruction would
    // prove nothing.
    EXPECT_NE(WindManager::GetInstance().ComputeWindForce(box, 5.0f), left);
    DestroyHierarchy(go);
    EXPECT_EQ(WindManager::GetInstance().ComputeWindForce(box, 5.0f), left);
}

TEST_F(WindZoneTest, TheSixSettingsAreStoredInOrderAfterTheBehaviour)
{
    // Mode 3 is neither directional (0) nor spherical (1), and is expected to be stored unchanged.
    WindZone* zone = Zone(Vector3f(0, 0, 0), 0.0f, 3);
    zone->SetRadius(7.0f);
    zone->SetWindMain(0.25f);
    zone->SetWindTurbulence(4.0f);
    zone->SetWindPulseMagnitude(0.125f);
    zone->SetWindPulseFrequency(2.0f);
    const ByteArray bytes = WriteObject(*zone);
    ASSERT_GE(bytes.size(), 24u);
    // Six fields of 4 bytes make 24. Reading from the end keeps the test independent of how much
    // the base classes write first.
    const std::vector<UInt8> tail(bytes.end() - 24, bytes.end());
    // The values all differ, so two fields stored in the wrong order would fail.
    const float floats[] = { 7.0f, 0.25f, 4.0f, 0.125f, 2.0f };
    std::vector<UInt8> expected(4, 0);
    expected[0] = 3;
    for (float f : floats)
    {
        UInt8 b[4];
        std::memcpy(b, &f, 4);
        expected.insert(expected.end(), b, b + 4);
    }
    EXPECT_EQ(tail, expected);
}

TEST_F(WindZoneTest, ATreeHandsItsRendererTheWindAtItsBounds)
{
    Zone(Vector3f(0, 0, 0), 0.0f, WindZone::kDirectional);
    Vorna::GameObject* go = MakeUser("Tree");
    MeshRenderer* renderer = NewTestObject<MeshRenderer>();
    Vorna::GameObject::AddComponentInternal(*go, *renderer);
    Tree* tree = NewTestObject<Tree>();
    Vorna::GameObject::AddComponentInternal(*go, *tree);
    EXPECT_EQ(tree->CalculateSupportedMessages(), uint32_t(Vorna::kHasOnWillRenderObject));
    // The tree must replace what the block holds, not add to it: with this entry left in, the
    // count below would be 2.
    const float stale[4] = { 9, 9, 9, 9 };
    renderer->GetPropertyBlock().AddPropertyVector(FastPropertyName("_Stale"), stale);
    go->SendMessage(kOnWillRenderObject);
    const MaterialPropertyBlock& block = renderer->GetPropertyBlock();
    ASSERT_EQ(block.GetPropertyCount(), 1u);
    EXPECT_EQ(block.GetPropertiesBegin()->name, FastPropertyName("_Wind"));
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    // No time is passed, so the exact comparison below needs the clock to stand still between the
    // message and this call.
    const Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
    // The property's offset counts floats from the start of the buffer, not bytes.
    const float* values = block.GetBufferBegin() + block.GetPropertiesBegin()->offset;
    EXPECT_EQ(Vector4f(values[0], values[1], values[2], values[3]), wind);
    // Rules out a match of two zero vectors. The default pulse magnitude of 0.5 keeps the factor
    // above 0.5, so z is positive at any time.
    EXPECT_GT(wind.z, 0.0f);
}
}  // namespace
}  // namespace WindZoneTests
