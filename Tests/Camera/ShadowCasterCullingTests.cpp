// Shadow caster culling: the sphere offset and fade values worked by hand, the shadow-range test
// with close and stable fit, the custom-projection check, the caster plane builder over clip space
// (facing planes, planes kept through a light that lies on them, edges parallel to the light, the
// cap of 10 planes, every receiver corner inside every plane), Plane::SetFromPoints on a line, and
// the scene pass with its camera, mask, material and spot-frustum rules.
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Geometry/FrustumUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Camera/ShadowTestSupport.h"

namespace ShadowCasterCullingTests
{

namespace
{
const char kNoCasterShader[] = "Shader \"Test/NoCaster\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } } } }";
const char kReplacementShader[] =
    "Shader \"Test/Replacement\" { SubShader { Tags { \"RenderType\"=\"Opaque\" }"
    " Pass { Tags { \"LightMode\"=\"ShadowCaster\" } } } }";

// The clip cube's planes (inside where dot(n, p) + d >= 0): left, right, bottom, top, near, far.
void ClipCubePlanes(Plane out[6])
{
    out[0] = Plane(1, 0, 0, 1);
    out[1] = Plane(-1, 0, 0, 1);
    out[2] = Plane(0, 1, 0, 1);
    out[3] = Plane(0, -1, 0, 1);
    out[4] = Plane(0, 0, 1, 1);
    out[5] = Plane(0, 0, -1, 1);
}
const bool kSkipNone[6] = {false, false, false, false, false, false};
}  // namespace

class ShadowCasterCullingTest : public ShadowSceneTest
{
protected:
    ~ShadowCasterCullingTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
    }

    Light* MakeLight(int type, const Vector3f& at, const Quaternionf& rotation = Quaternionf::identity())
    {
        Vorna::GameObject* go = MakeGameObject("Light");
        made.push_back(go);
        Transform& transform = *go->QueryComponent<Transform>();
        transform.SetPosition(at);
        transform.SetRotation(rotation);
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(type);
        go->AddComponentInternal(light);
        light->SetEnabled(true);
        return light;
    }
    Material* MakeMaterial(const char* text)
    {
        Material* material = Material::CreateMaterialFromShaderText(text, 0);
        EXPECT_NE(nullptr, material);
        objects.push_back(material->GetShader());
        objects.push_back(material);
        return material;
    }
    TestRenderer* MakeCaster(const char* name, const Vector3f& at, Material* material, int layer = 0)
    {
        TestRenderer* renderer = MakeRenderer(name, at, false, layer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        UpdateAllRenderers();
        return renderer;
    }
    // The names of the casters the light gets from the camera's record.
    std::vector<std::string> Casters(const Light& light, ShadowCullData* data = nullptr, size_t* partCount = nullptr)
    {
        ShadowCullData local;
        ShadowCullData& cull = data != nullptr ? *data : local;
        if (data == nullptr)
            SetupShadowCullData(*camera, camera->GetPosition(), cull);
        MinMaxBounds bounds;
        ShadowCasters casters;
        ShadowCasterParts parts;
        CullShadowCasters(light, bounds, casters, parts, cull, false);
        std::vector<std::string> names;
        for (const ShadowCaster& caster : casters)
        {
            names.push_back(dynamic_cast<Renderer*>(caster.node->renderer)->GetName());
            EXPECT_EQ(1u, caster.splitMask);
            EXPECT_LT(caster.firstPart, caster.endPart);
        }
        if (partCount != nullptr)
            *partCount = parts.size();
        return names;
    }

    std::vector<Object*> objects;
};

TEST_F(ShadowCasterCullingTest, SphereOffsetAndFadeParametersAsWorkedByHand)
{
    // Field of view 60: (1 - 60/180) x 0.4; shadow distance 40 of the far plane 100.
    const double offset = (1.0 - 60.0 / 180.0) * 0.4;
    EXPECT_FLOAT_EQ(float(offset), CalculateShadowSphereOffset(*camera));
    struct Case { int projection; double center[3], radius; float type; };
    const Case cases[] = {
        {0, {0, 0, 0}, 40.0, 0.0f},                              // close fit: the camera and the distance
        {1, {0, 0, offset * 40.0}, (1.0 - offset) * 40.0, 1.0f},  // stable fit: the sphere ahead of the camera
    };
    for (const Case& c : cases)
    {
        Current().shadowProjection = c.projection;
        Vector4f data, fade;
        CalculateShadowFadeParams(*camera, 0.75f, data, fade);
        const double fadeStart = c.radius - 0.2 * 40.0;
        EXPECT_FLOAT_EQ(0.25f, data.x);
        EXPECT_FLOAT_EQ(2.5f, data.y);
        EXPECT_NEAR(1.0 / (c.radius - fadeStart), data.z, 1e-5);
        EXPECT_NEAR(-fadeStart / (c.radius - fadeStart), data.w, 1e-4);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.center[i], fade[i], 1e-4) << "projection " << c.projection;
        EXPECT_EQ(c.type, fade.w);
    }
}

TEST_F(ShadowCasterCullingTest, ShadowRangeUsesTheFarPlaneWithCloseFitAndTheSphereWithStableFit)
{
    const float nan = std::nanf("");
    ShadowCullData cull;
    Current().shadowProjection = 0;
    Vector3f center(1, 2, 3);
    float radius = 7.0f;
    EXPECT_FALSE(CalculateShadowSphere(*camera, center, radius));
    EXPECT_EQ(Vector3f(1, 2, 3), center);
    EXPECT_EQ(7.0f, radius);
    SetupShadowCullData(*camera, camera->GetPosition(), cull);
    EXPECT_FALSE(cull.useSphereCulling);
    // Only the far plane at 40 counts: far to the side is still in range, beyond 40 is not.
    EXPECT_TRUE(IsObjectInShadowRange(cull, AABB(Vector3f(500, 0, 39), Vector3f(0.5f, 0.5f, 0.5f))));
    EXPECT_FALSE(IsObjectInShadowRange(cull, AABB(Vector3f(0, 0, 41), Vector3f(0.5f, 0.5f, 0.5f))));

    Current().shadowProjection = 1;
    SetupShadowCullData(*camera, camera->GetPosition(), cull);
    ASSERT_TRUE(cull.useSphereCulling);
    // A centre inside the sphere is accepted before any box test (a box of NaN extent fails every one).
    EXPECT_TRUE(IsObjectInShadowRange(cull, AABB(Vector3f(0, 0, 10), Vector3f(nan, nan, nan))));
    // The sphere reaches z = 40: a box across it is in range, one beyond it is not.
    EXPECT_TRUE(IsObjectInShadowRange(cull, AABB(Vector3f(0, 0, 40.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsObjectInShadowRange(cull, AABB(Vector3f(0, 0, 42), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsObjectInShadowRange(cull, AABB(Vector3f(500, 0, 10), Vector3f(1, 1, 1))));
}

TEST_F(ShadowCasterCullingTest, ACustomProjectionWhoseEdgesMissTheEyeUsesTheImplicitOne)
{
    ShadowCullData cull;
    SetupShadowCullData(*camera, camera->GetPosition(), cull);
    const Matrix4x4f implicit = cull.worldToClip;
    // An orthographic projection on a perspective camera: its edges run parallel, never through the eye.
    Matrix4x4f ortho;
    ortho.SetOrtho(-5, 5, -5, 5, 0.3f, 100.0f);
    camera->SetProjectionMatrix(ortho);
    SetupShadowCullData(*camera, camera->GetPosition(), cull);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(implicit.GetPtr()[i], cull.worldToClip.GetPtr()[i], 1e-5) << i;
    // An off-centre perspective keeps its own matrix: its edges do run through the eye.
    Matrix4x4f skewed;
    skewed.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    skewed.Get(0, 2) = 0.3f;
    camera->SetProjectionMatrix(skewed);
    SetupShadowCullData(*camera, camera->GetPosition(), cull);
    Matrix4x4f expected;
    MultiplyMatrices4x4(&skewed, &camera->GetWorldToCameraMatrix(), &expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.GetPtr()[i], cull.worldToClip.GetPtr()[i], 1e-5) << i;
}

TEST(ShadowCasterPlanes, PlaneFromPointsAndPointsOnALine)
{
    Plane plane(Vector3f(0, 0, 1), 5.0f);
    ASSERT_TRUE(plane.SetFromPoints(Vector3f(0, 0, 2), Vector3f(1, 0, 2), Vector3f(0, 1, 2)));
    EXPECT_NEAR(1.0f, plane.normal.z, 1e-6);
    EXPECT_NEAR(-2.0f, plane.distance, 1e-6);
    const Vector3f lines[][3] = {
        {Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(3, 3, 3)},
        {Vector3f(1, 2, 3), Vector3f(1, 2, 3), Vector3f(4, 0, 0)},
        {Vector3f(0, 0, 0), Vector3f(1e4f, 0, 0), Vector3f(2e4f, 1.0f, 0)},  // sine 5e-5
        {Vector3f(0, 0, 0), Vector3f(std::nanf(""), 0, 0), Vector3f(0, 1, 0)},
    };
    for (const auto& l : lines)
    {
        Plane kept(Vector3f(0, 1, 0), 3.0f);
        EXPECT_FALSE(kept.SetFromPoints(l[0], l[1], l[2]));
        EXPECT_EQ(Vector3f(0, 1, 0), kept.normal);
        EXPECT_EQ(3.0f, kept.distance);
    }
}

TEST(ShadowCasterPlanes, DirectionalEdgesParallelToTheLightMakeNoPlane)
{
    // Clip space is world space; the light looks along +z, so the four side edges run along it.
    Plane receivers[6];
    ClipCubePlanes(receivers);
    ShadowCasterCullPlanes out;
    CalculateShadowCasterCullPlanes(receivers, Matrix4x4f::identity, Vector3f(0, 0, -10), 1.0f, 1.0f,
                                    Light::kDirectional, Vector3f(0, 0, 1), out, kSkipNone);
    // The far plane faces the light; its four edges with the sides make the side walls.
    ASSERT_EQ(5, out.count);
    EXPECT_EQ(Vector3f(0, 0, -1), out.planes[0].normal);
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_NEAR(0.0f, out.planes[i].normal.z, 1e-6) << i;
        EXPECT_NEAR(1.0f, out.planes[i].distance, 1e-6) << i;
    }
}

TEST(ShadowCasterPlanes, APointLightOnAPlaneKeepsItThroughTheLightWithoutEdgesOnIt)
{
    Plane receivers[6];
    ClipCubePlanes(receivers);
    struct Case { Vector3f light; int count; float leftDistance; };
    const Case cases[] = {
        // 0.005 outside the left plane: kept, moved through the light; no edge on it (3 far edges).
        {Vector3f(-1.005f, 0, 3), 8, 1.005f},
        // 0.005 inside: kept unchanged, still no edge on it.
        {Vector3f(-0.995f, 0, 3), 8, 1.0f},
        // Clearly outside: the left plane does not face the light; its edges bound the volume.
        {Vector3f(-1.5f, 0, 3), 10, -1.0f},
    };
    for (const Case& c : cases)
    {
        ShadowCasterCullPlanes out;
        CalculateShadowCasterCullPlanes(receivers, Matrix4x4f::identity, Vector3f(0, 0, -10), 1.0f, 1.0f,
                                        Light::kPoint, c.light, out, kSkipNone);
        EXPECT_EQ(c.count, out.count) << c.light.x;
        if (c.leftDistance > 0.0f)
        {
            EXPECT_EQ(Vector3f(1, 0, 0), out.planes[0].normal);
            EXPECT_NEAR(c.leftDistance, out.planes[0].distance, 1e-6);
        }
        // Every edge plane passes through the light.
        for (int i = 5; i < out.count; ++i)
            EXPECT_NEAR(0.0f, out.planes[i].GetDistanceToPoint(c.light), 1e-4) << i;
    }
}

TEST(ShadowCasterPlanes, AnyLightGetsAtMostTenPlanesAndTheVolumeHoldsTheReceivers)
{
    // A perspective camera's receiver frustum cut at distance 20.
    Matrix4x4f projection, worldToClip, clipToWorld;
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 20.0f);
    Matrix4x4f view;
    view.SetScale(Vector3f(1, 1, -1));
    MultiplyMatrices4x4(&projection, &view, &worldToClip);
    InvertMatrix4x4Full(worldToClip.GetPtr(), clipToWorld.GetPtr());
    Plane receivers[6];
    ExtractProjectionPlanes(worldToClip, receivers);
    Vector3f corners[8];
    ExtractFrustumCorners(clipToWorld, corners);
    int checked = 0;
    for (int type : {int(Light::kDirectional), int(Light::kPoint), int(Light::kSpot)})
        for (int ix = -2; ix <= 2; ++ix)
            for (int iy = -2; iy <= 2; ++iy)
                for (int iz = -1; iz <= 3; ++iz)
                {
                    Vector3f v(ix * 9.0f + 0.3f, iy * 7.0f + 0.2f, iz * 9.0f + 0.1f);
                    if (type == Light::kDirectional)
                    {
                        if (SqrMagnitude(v) < 1e-3f)
                            continue;
                        v = Normalize(v);
                    }
                    ShadowCasterCullPlanes out;
                    CalculateShadowCasterCullPlanes(receivers, clipToWorld, Vector3f(0, 0, 0), 1.0f, 1.0f, type, v,
                                                    out, kSkipNone);
                    ASSERT_LE(out.count, 10);
                    for (int p = 0; p < out.count; ++p)
                    {
                        ASSERT_TRUE(std::isfinite(out.planes[p].distance));
                        for (const Vector3f& corner : corners)
                            EXPECT_GT(out.planes[p].GetDistanceToPoint(corner), -1e-2f * (1.0f + Magnitude(corner)))
                                << "type " << type << " light " << v.x << " " << v.y << " " << v.z << " plane " << p;
                    }
                    ++checked;
                }
    EXPECT_GT(checked, 300);
}

TEST_F(ShadowCasterCullingTest, CastersFollowTheCameraTheMaskAndTheirMaterials)
{
    Material* casting = MakeMaterial(kShadowCasterTestShader);
    Material* plain = MakeMaterial(kNoCasterShader);
    MakeCaster("InView", Vector3f(0, 0, 10), casting);
    MakeCaster("NoCasterPass", Vector3f(1, 0, 10), plain);
    TestRenderer* off = MakeCaster("CastShadowsOff", Vector3f(-1, 0, 10), casting);
    off->SetCastShadows(false);
    MakeCaster("Layer5", Vector3f(0, 1, 10), casting, 5);
    MakeCaster("Beyond", Vector3f(0, 0, 80), casting);
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 10, 0), EulerToQuaternion(Vector3f(1.2f, 0, 0)));

    size_t parts = 0;
    EXPECT_EQ((std::vector<std::string>{"InView", "Layer5"}), Casters(*sun, nullptr, &parts));
    EXPECT_EQ(2u, parts);
    sun->SetCullingMask(1u << 5);
    EXPECT_EQ(std::vector<std::string>{"Layer5"}, Casters(*sun));
    camera->SetCullingMask(1u << 0);
    EXPECT_TRUE(Casters(*sun).empty()) << "no layer shared by camera and light";
    camera->SetCullingMask(~0u);
    sun->SetCullingMask(~0u);
    // A near plane at or beyond the shadow distance culls nothing.
    camera->SetNear(40.0f);
    EXPECT_TRUE(Casters(*sun).empty());
    camera->SetNear(41.0f);
    EXPECT_TRUE(Casters(*sun).empty());
}

TEST_F(ShadowCasterCullingTest, ReplacementRenderingSkipsMaterialsWithoutTheTagValue)
{
    Material* opaque = MakeMaterial(kShadowCasterTestShader);
    Material* untagged = MakeMaterial(
        "Shader \"Test/Untagged\" { SubShader { Pass { Tags { \"LightMode\"=\"ShadowCaster\" } } } }");
    Material* replacement = MakeMaterial(kReplacementShader);
    MakeCaster("Tagged", Vector3f(0, 0, 10), opaque);
    MakeCaster("Untagged", Vector3f(1, 0, 10), untagged);
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 10, 0), EulerToQuaternion(Vector3f(1.2f, 0, 0)));
    ShadowCullData cull;
    SetupShadowCullData(*camera, camera->GetPosition(), cull);
    cull.replacementShader = replacement->GetShader();
    cull.replacementTag = Prismel::TagNameToID("RenderType");
    cull.hasReplacementTag = true;
    EXPECT_EQ(std::vector<std::string>{"Tagged"}, Casters(*sun, &cull));
    cull.hasReplacementTag = false;
    EXPECT_EQ((std::vector<std::string>{"Tagged", "Untagged"}), Casters(*sun, &cull));
}

TEST_F(ShadowCasterCullingTest, ASpotCasterWhoseLocalBoxMissesTheLightFrustumIsDropped)
{
    Material* casting = MakeMaterial(kShadowCasterTestShader);
    // A spot light at (0, 10, 10) looking straight down, 30 degrees wide, range 20.
    Light* spot = MakeLight(Light::kSpot, Vector3f(0, 10, 10), EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
    spot->SetSpotAngle(30.0f);
    spot->SetRange(20.0f);
    // A thin plank beside the cone, parallel to its +x side and 0.58 outside it: its world box reaches
    // into the cone, the plank does not. Tilted the other way it crosses the cone and casts.
    TestRenderer* plank = MakeCaster("Plank", Vector3f(1.94f, 5, 10), casting);
    plank->localBox = AABB(Vector3f(0, 0, 0), Vector3f(0.05f, 4, 0.25f));
    plank->BoundsChanged();
    Transform& t = *plank->GetGameObject().QueryComponent<Transform>();
    const float slope = std::tan(15.0f * 3.14159265f / 180.0f);
    t.SetRotation(FromToQuaternion(Vector3f(0, 1, 0), Normalize(Vector3f(-slope, 1, 0))));
    MakeCaster("Under", Vector3f(0, 5, 10), casting);
    UpdateAllRenderers();
    plank->UpdateTransformInfo();
    const AABB& world = plank->GetTransformInfo().worldAABB;
    ASSERT_LT(world.GetMin().x, 1.0f) << "the world box reaches into the cone";
    EXPECT_EQ(std::vector<std::string>{"Under"}, Casters(*spot));
    t.SetRotation(FromToQuaternion(Vector3f(0, 1, 0), Normalize(Vector3f(slope, 1, 0))));
    UpdateAllRenderers();
    EXPECT_EQ((std::vector<std::string>{"Plank", "Under"}), Casters(*spot));
}

// A directional light covers the whole viewport. A point light's rectangle is the bounds of its cube
// projected through the camera, within the viewport: worked out here apart from the polygon
// clipper, from the cube's corners in front of the near plane and the points where its edges cross
// it, in double precision; once with the cube wholly in front, once reaching behind the eye (the
// corners there would project to the wrong side), once off the left edge.
TEST_F(ShadowCasterCullingTest, LightScreenRectIsTheProjectedVolumeClippedAtTheNearPlane)
{
    camera->SetAspect(1.0f);
    const Matrix4x4f worldToClip = camera->GetWorldToClipMatrix();
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 5, 0));
    Rectf rect;
    CalculateLightScreenRect(worldToClip, *sun, Matrix4x4f::identity, rect);
    EXPECT_EQ(Rectf(0, 0, 1, 1), rect);

    struct Case
    {
        Vector3f at;
        float range;
    };
    const Case cases[] = {{Vector3f(1, -0.5f, 10), 2}, {Vector3f(0.6f, 0.6f, 0.3f), 0.5f}, {Vector3f(-6, 2, 12), 3}};
    for (const Case& c : cases)
    {
        Light* point = MakeLight(Light::kPoint, c.at);
        point->SetRange(c.range);
        Matrix4x4f lightToWorld;
        lightToWorld.SetTranslate(c.at);
        CalculateLightScreenRect(worldToClip, *point, lightToWorld, rect);

        // Clip coordinates of a point; in front when z > -w (OpenGL clip space).
        auto clip = [&](const double p[3], double out[4]) {
            for (int r = 0; r < 4; ++r)
                out[r] = worldToClip.Get(r, 0) * p[0] + worldToClip.Get(r, 1) * p[1] + worldToClip.Get(r, 2) * p[2] +
                         worldToClip.Get(r, 3);
        };
        double corners[8][3], clipped[8][4];
        for (int i = 0; i < 8; ++i)
        {
            corners[i][0] = c.at.x + ((i & 1) ? c.range : -c.range);
            corners[i][1] = c.at.y + ((i & 2) ? c.range : -c.range);
            corners[i][2] = c.at.z + ((i & 4) ? c.range : -c.range);
            clip(corners[i], clipped[i]);
        }
        double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
        auto take = [&](const double q[4]) {
            for (int k = 0; k < 2; ++k)
            {
                lo[k] = std::min(lo[k], q[k] / q[3]);
                hi[k] = std::max(hi[k], q[k] / q[3]);
            }
        };
        for (int i = 0; i < 8; ++i)
        {
            const double side = clipped[i][2] + clipped[i][3];
            if (side > 0)
                take(clipped[i]);
            for (int bit = 1; bit < 8; bit <<= 1)
            {
                const int j = i | bit;
                if (j == i)
                    continue;
                const double other = clipped[j][2] + clipped[j][3];
                if ((side > 0) == (other > 0))
                    continue;
                const double t = side / (side - other);
                double q[4];
                for (int k = 0; k < 4; ++k)
                    q[k] = clipped[i][k] + (clipped[j][k] - clipped[i][k]) * t;
                take(q);
            }
        }
        for (int k = 0; k < 2; ++k)
        {
            lo[k] = std::min(std::max(lo[k], -1.0), 1.0);
            hi[k] = std::min(std::max(hi[k], -1.0), 1.0);
        }
        const double x = (lo[0] + 1) / 2, y = (lo[1] + 1) / 2, w = (hi[0] - lo[0]) / 2, h = (hi[1] - lo[1]) / 2;
        const std::string where = std::to_string(c.at.x) + " " + std::to_string(c.at.y) + " " + std::to_string(c.at.z);
        EXPECT_NEAR(x, rect.x, 2e-3) << where;
        EXPECT_NEAR(y, rect.y, 2e-3) << where;
        EXPECT_NEAR(w, rect.width, 2e-3) << where;
        EXPECT_NEAR(h, rect.height, 2e-3) << where;
        point->SetEnabled(false);
    }
}
}  // namespace ShadowCasterCullingTests
