// The Light component: its stored form through every transfer (and version-2 data), the setters'
// clamps, cookies by kind, the derived keyword, texture and matrix values, the vertex-light record,
// the attenuation curve, the halo and flare hand-over and the device set-up of one light.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Hands every id back unchanged, so the remap leaves the object's references as they were and the
// list shows only which references were visited and in what order.
class RecordingIDs : public GenerateIDFunctor
{
public:
    std::vector<int> ids;
    int GenerateInstanceID(int oldInstanceID, int) override
    {
        ids.push_back(oldInstanceID);
        return oldInstanceID;
    }
};

// The callback receives its arguments by reference, so they are copied here and can be compared
// after the light has moved on.
struct HaloCall
{
    int handle;
    Vector3f position;
    PackedColor32 color;
    float size;
    UInt32 layers;
};
struct FlareCall
{
    int handle, flare;
    Vector3f position;
    bool infinite;
    float brightness;
    ColorRGBAf color;
    UInt32 layers, ignore;
};
// The service callbacks capture nothing, so they can write only to static storage. The LightTest
// constructor empties these lists, which keeps one case's calls out of the next.
std::vector<HaloCall> s_Halos;
std::vector<FlareCall> s_Flares;
std::vector<int> s_Deleted;

// Looks a built-in vector up by its name. An unknown name fails the expectation and then reads
// index 0, because -1 must not reach GetVectorParam. The result points into the device's values
// and is only good while the device lives.
const float* Vector(RecordingGfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return device.GetBuiltinParamValues().GetVectorParam(index < 0 ? 0 : index);
}
}  // namespace

class LightTest : public testing::Test
{
protected:
    // The services are copied in the initialiser list, before the body overwrites them with the
    // recording ones.
    LightTest() : scope(&device), savedServices(GetLightServices())
    {
        s_Halos.clear();
        s_Flares.clear();
        s_Deleted.clear();
        LightServices& services = GetLightServices();
        // Halo handles are 7 and flare handles 3, so a handle passed to the wrong service shows up
        // in the expectations.
        services.addHalo = [] { return 7; };
        services.updateHalo = [](int h, const Vector3f& p, const PackedColor32& c, float size, UInt32 layers) {
            s_Halos.push_back(HaloCall{h, p, c, size, layers});
        };
        services.deleteHalo = [](int h) { s_Deleted.push_back(h); };
        services.addFlare = [] { return 3; };
        services.updateFlare = [](int h, int flare, const Vector3f& p, bool infinite, float b, const ColorRGBAf& c,
                                  UInt32 layers, UInt32 ignore) {
            s_Flares.push_back(FlareCall{h, flare, p, infinite, b, c, layers, ignore});
        };
        // Flare handles are stored negated. One list can then hold both kinds and still show the
        // order in which they were handed back.
        services.deleteFlare = [](int h) { s_Deleted.push_back(-h); };
    }
    // Game objects go first, then the loose objects. The services are restored last, so whatever a
    // dying light calls still reaches the recording lambdas.
    ~LightTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        for (Object* o : objects)
            DestroySingleObject(o);
        GetLightServices() = savedServices;
    }
    // Builds a light on its own game object, with layer, position and type set before the
    // component is added. Only the game object is listed for destruction, since DestroyHierarchy
    // takes its components too.
    Light* MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0), int layer = 0)
    {
        Vorna::GameObject* go = MakeGameObject("Light");
        made.push_back(go);
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetPosition(position);
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(type);
        go->AddComponentInternal(light);
        return light;
    }
    // A light without a game object, for cases that need no transform. It is listed in objects,
    // because no hierarchy would destroy it.
    Light* MakeUnattachedLight()
    {
        Light* light = NewTestObject<Light>();
        light->Reset();
        objects.push_back(light);
        return light;
    }
    // The images argument is 1 for a flat texture; a cube map passes 6, one for each face.
    template<class T>
    T* MakeTexture(int width, int height, int images = 1)
    {
        T* texture = CreateObjectFromCode<T>();
        objects.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, images));
        return texture;
    }

    // Must be declared before scope, which takes its address. Members are destroyed in reverse
    // order, so the scope ends while the device still exists.
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    // The halo and flare services the environment installed, back after each case.
    LightServices savedServices;
    std::vector<Vorna::GameObject*> made;
    std::vector<Object*> objects;
};

TEST_F(LightTest, StoredFormRoundTripsThroughEveryTransfer)
{
    Light* source = MakeUnattachedLight();
    source->SetType(Light::kSpot);
    source->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    source->SetIntensity(3.5f);
    source->SetRange(12.0f);
    source->SetSpotAngle(45.0f);
    source->SetShadows(2);
    source->SetRenderMode(Light::kRenderImportant);
    // Read in the wrong byte order this mask would be 0x0FF0F000, so the big-endian pass cannot
    // succeed by accident.
    source->SetCullingMask(0x00F0F00Fu);
    source->SetLightmappingForBake(true, Light::kLightmapBakedOnly);
    source->SetFlare(PPtr<FlareReference>(44));
    source->SetDrawHalo(true);
    for (bool bigEndian : {false, true})
    {
        const ByteArray bytes = WriteObject(*source, bigEndian);
        Light* loaded = MakeUnattachedLight();
        // The read must use up exactly the bytes written; a field missing on one side would shift
        // this count even if the values checked below happened to agree.
        EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes, bigEndian));
        EXPECT_EQ(Light::kSpot, loaded->GetType()) << bigEndian;
        EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), loaded->GetColor());
        EXPECT_EQ(3.5f, loaded->GetIntensity());
        EXPECT_EQ(12.0f, loaded->GetRange());
        EXPECT_EQ(45.0f, loaded->GetSpotAngle());
        EXPECT_EQ(2, loaded->GetShadows());
        // The source never sets the resolution or the bias. These are the values Reset gave it,
        // carried through the stored form.
        EXPECT_EQ(-1, loaded->GetShadowSettings().m_Resolution);
        EXPECT_EQ(0.05f, loaded->GetShadowSettings().m_Bias);
        EXPECT_EQ(44, loaded->GetFlare().GetInstanceID());
        EXPECT_TRUE(loaded->GetDrawHalo());
        EXPECT_TRUE(loaded->GetActuallyLightmapped());
        EXPECT_EQ(Light::kRenderImportant, loaded->GetRenderMode());
        EXPECT_EQ(0x00F0F00Fu, loaded->GetCullingMask());
        EXPECT_EQ(Light::kLightmapBakedOnly, loaded->GetLightmappingMode());
    }

    TypeTree tree;
    BuildObjectTree(*source, tree);
    EXPECT_EQ(3, tree.m_Version);
    // Paths with a dot reach into the nested shadow settings. A renamed field or a changed type
    // here would break data that is already stored.
    const struct { const char* path; const char* type; int flags; } fields[] = {
        {"m_Type", "SInt32", 0x800},           {"m_Color", "ColorRGBA", 0x800},     {"m_Intensity", "float", 0},
        {"m_Range", "float", 0x800},        {"m_SpotAngle", "float", 0x800},     {"m_CookieSize", "float", 0},
        {"m_Shadows", "ShadowSettings", 0}, {"m_Shadows.m_Type", "SInt32", 0x800},  {"m_Shadows.m_SoftnessFade", "float", 0},
        {"m_Cookie", "PPtr<Texture>", 0},   {"m_DrawHalo", "bool", 0x800},       {"m_Flare", "PPtr<Flare>", 0},
        {"m_CullingMask", "BitField", 0},   {"m_Lightmapping", "SInt32", 0},
    };
    for (const auto& f : fields)
    {
        TypeTree& node = FindField(tree, f.path);
        EXPECT_EQ(f.type, node.m_Type) << f.path;
        // Only the 0x800 bit is compared, so the other meta flags may change without failing this
        // case.
        EXPECT_EQ(f.flags, node.m_MetaFlag & 0x800) << f.path;
    }
    // This read goes by the field names in the tree rather than by position, so it is a separate
    // path from the two plain reads above.
    Light* safe = MakeUnattachedLight();
    SafeReadObject(*safe, tree, WriteObject(*source));
    EXPECT_EQ(45.0f, safe->GetSpotAngle());
    EXPECT_EQ(0x00F0F00Fu, safe->GetCullingMask());
    EXPECT_EQ(44, safe->GetFlare().GetInstanceID());

    Texture2D* cookie = MakeTexture<Texture2D>(4, 4);
    // The cookie is set only now, so the earlier passes ran without one. The source is a spot
    // light, which accepts a square 2D texture.
    source->SetCookie(cookie);
    RecordingIDs functor;
    RemapPPtrTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&functor);
    // Each PPtr the transfer meets is passed to the functor, so the recorded list is the stored
    // order of the references.
    source->Transfer(remap);
    // The game object (none here), the cookie, the flare.
    EXPECT_EQ((std::vector<int>{0, cookie->GetInstanceID(), 44}), functor.ids);
}

TEST_F(LightTest, VersionTwoDataTakesTwiceTheSpotAngleAsCookieSize)
{
    Light* source = MakeUnattachedLight();
    source->SetType(Light::kSpot);
    source->SetSpotAngle(40.0f);
    TypeTree tree;
    BuildObjectTree(*source, tree);
    // The bytes keep the current layout and only the tree claims to be older. That is enough,
    // since the safe read takes both version and names from the tree.
    tree.m_Version = 2;
    FindField(tree, "m_CookieSize").m_Name = "m_Unused";  // version 2 stored no cookie size
    Light* loaded = MakeUnattachedLight();
    SafeReadObject(*loaded, tree, WriteObject(*source));
    // With no m_CookieSize found in version 2 data the size comes from the angle: 2 x 40 = 80.
    EXPECT_EQ(80.0f, loaded->GetCookieSize());
    // Version and name are put back, and the same kind of data now yields the stored size. This
    // shows that the angle rule belongs to the old version alone.
    tree.m_Version = 3;
    FindField(tree, "m_Unused").m_Name = "m_CookieSize";
    Light* current = MakeUnattachedLight();
    SafeReadObject(*current, tree, WriteObject(*source));
    EXPECT_EQ(10.0f, current->GetCookieSize());
}

TEST_F(LightTest, SettersAndConsistencyClampTheirValues)
{
    Light* light = MakeUnattachedLight();
    // Intensity is held within 0 to 8: 12 comes down to 8, -1 goes up to 0, and 2.5 passes
    // unchanged.
    const struct { float in, out; } intensities[] = {{12.0f, 8.0f}, {-1.0f, 0.0f}, {2.5f, 2.5f}};
    for (const auto& c : intensities)
    {
        light->SetIntensity(c.in);
        EXPECT_EQ(c.out, light->GetIntensity()) << c.in;
    }
    // The spot angle stays within 1 to 179 degrees, so half of it never reaches 90, where the
    // tangent used for the spot matrix has no finite value.
    light->SetSpotAngle(0.0f);
    EXPECT_EQ(1.0f, light->GetSpotAngle());
    light->SetSpotAngle(200.0f);
    EXPECT_EQ(179.0f, light->GetSpotAngle());
    light->SetRange(-3.0f);
    EXPECT_EQ(0.0f, light->GetRange());

}

namespace
{
// Replaces the first 4-byte value equal to from by to; false when absent.
template<class T>
bool Patch(ByteArray& bytes, T from, T to, size_t* at = nullptr)
{
    // Steps by single bytes, so the value is found at any alignment. The first match wins, so
    // callers need a value that occurs nowhere earlier in the data. The bound i + 4 also covers
    // arrays shorter than four bytes.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, &from, 4) == 0)
        {
            // Exactly four bytes are compared and written, so T must be a 4-byte type such as
            // float or int.
            std::memcpy(bytes.data() + i, &to, 4);
            if (at != nullptr)
                *at = i;
            return true;
        }
    return false;
}
}  // namespace

TEST_F(LightTest, StoredValuesOutOfRangeAreMendedOnLoad)
{
    Light* source = MakeUnattachedLight();
    source->SetType(Light::kSpot);
    // An uncommon range, so that the search below meets this field and not another with the same
    // bytes.
    source->SetRange(5.5f);
    Texture2D* cookie = MakeTexture<Texture2D>(4, 4);
    source->SetCookie(cookie);
    // A live object of the wrong type. Its id resolves, so the load has to check the type and not
    // merely whether the object exists.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    objects.push_back(mesh);
    ByteArray bytes = WriteObject(*source);
    size_t bias = 0;
    ASSERT_TRUE(Patch(bytes, 5.5f, -2.0f));
    // The offset of the bias is kept, because the neighbouring shadow fields are patched relative
    // to it.
    ASSERT_TRUE(Patch(bytes, 0.05f, 20.0f, &bias));
    const float softness = 0.0f, fade = 9.0f, strength = 3.0f;
    // In the stored order strength lies four bytes before the bias, softness four after and fade
    // eight after. Adding or moving a shadow field means changing these offsets.
    std::memcpy(bytes.data() + bias + 4, &softness, 4);
    std::memcpy(bytes.data() + bias + 8, &fade, 4);
    std::memcpy(bytes.data() + bias - 4, &strength, 4);
    // The cookie reference names an object that is not a texture.
    ASSERT_TRUE(Patch(bytes, cookie->GetInstanceID(), mesh->GetInstanceID()));

    Light* loaded = MakeUnattachedLight();
    // The setters would have clamped these values, so the bad data goes in through the read.
    // CheckConsistency then mends the numbers, and Precalc derives the texture from what is left.
    ReadObject(*loaded, bytes);
    loaded->CheckConsistency();
    loaded->Precalc();
    EXPECT_EQ(0.0f, loaded->GetRange());
    // The bias of 20 is cut to 10, softness 0 is raised to 1, and fade 9 is cut to 5.
    EXPECT_EQ(10.0f, loaded->GetShadowSettings().m_Bias);
    EXPECT_EQ(1.0f, loaded->GetShadowSettings().m_Softness);
    EXPECT_EQ(5.0f, loaded->GetShadowSettings().m_SoftnessFade);
    EXPECT_EQ(3.0f, loaded->GetShadowSettings().m_Strength) << "strength is not clamped";
    // The mesh reference is dropped, so the id reads 0 and nothing is bound in its place.
    EXPECT_EQ(0, loaded->GetCookieInstanceID());
    EXPECT_EQ(0, loaded->GetBoundTexture());
    // The mended range of 0 leaves the spot light with no volume, so it does not count as
    // renderable.
    EXPECT_FALSE(loaded->IsValidToRender());
}

TEST_F(LightTest, ValidityToRenderByTypeAndSize)
{
    // Each pair brackets a limit: for a 30 degree spot it lies between ranges 0.0005 and 0.002,
    // for a point light between 1e-9 and 1e-7. A directional light is valid even at range 0.
    const struct { int type; float range, angle; bool valid; } cases[] = {
        {Light::kSpot, 0.0005f, 30.0f, false}, {Light::kSpot, 0.002f, 30.0f, true},
        {Light::kPoint, 1e-9f, 30.0f, false},  {Light::kPoint, 1e-7f, 30.0f, true},
        {Light::kDirectional, 0.0f, 30.0f, true},
    };
    for (const auto& c : cases)
    {
        Light* light = MakeUnattachedLight();
        light->SetType(c.type);
        light->SetRange(c.range);
        light->SetSpotAngle(c.angle);
        EXPECT_EQ(c.valid, light->IsValidToRender()) << c.type << " " << c.range;
    }
}

TEST_F(LightTest, CookiesByKindAndTheDerivedKeywordTextureAndMatrix)
{
    // Needed before any point light without a cookie is asked for its texture, since it then binds
    // the built-in attenuation texture.
    CreateBuiltinTextures();
    Texture2D* oblong = MakeTexture<Texture2D>(6, 4);
    Texture2D* square = MakeTexture<Texture2D>(4, 4);
    Cubemap* cube = MakeTexture<Cubemap>(4, 4, 6);

    {
        LogCapture log;
        Light* spot = MakeUnattachedLight();
        spot->SetType(Light::kSpot);
        spot->SetCookie(oblong);
        EXPECT_TRUE(log.Contains("Spotlight cookies must be square (width and height must be equal)"));
        // A refused cookie leaves the light with none, so the texture falls back and the keyword
        // stays the plain spot one.
        EXPECT_EQ(nullptr, spot->GetCookie());
        EXPECT_EQ(0, spot->GetBoundTexture()) << "no render-settings spot cookie here";
        EXPECT_EQ(0, spot->GetLightKeyword());
        spot->SetCookie(square);
        EXPECT_EQ(square->GetInstanceID(), spot->GetBoundTexture());
    }
    {
        LogCapture log;
        Light* point = MakeUnattachedLight();
        // No type is set, so this is the point light that Reset makes. It drops a flat texture
        // without a message, unlike the spot light, which logs its refusal.
        point->SetCookie(square);
        EXPECT_EQ(nullptr, point->GetCookie());
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(GetAttenuationTexture()->GetInstanceID(), point->GetBoundTexture());
        // Keyword 3 belongs to a point light without a cookie; the cube map below moves it to 4.
        EXPECT_EQ(3, point->GetLightKeyword());
        point->SetCookie(cube);
        EXPECT_EQ(cube->GetInstanceID(), point->GetBoundTexture());
        EXPECT_EQ(4, point->GetLightKeyword());
    }
    {
        Light* directional = MakeUnattachedLight();
        directional->SetType(Light::kDirectional);
        directional->SetCookie(cube);
        EXPECT_EQ(nullptr, directional->GetCookie()) << "a cube map is only a point light's cookie";
        EXPECT_EQ(1, directional->GetLightKeyword());
        EXPECT_EQ(Light::kMatrixNone, directional->GetTextureMatrixMode());
        EXPECT_EQ(0, directional->GetBoundTexture());
        Matrix4x4f out;
        // A marker value: if the matrix call wrote anything to this cell, 42 would be gone.
        out.Get(0, 3) = 42.0f;
        directional->GetLightTextureMatrix(directional->GetWorldToLightMatrix(), out);
        EXPECT_EQ(42.0f, out.Get(0, 3)) << "mode 3 leaves the output alone";
        // Precalc brings the derived values up to date before SetLightKeyword publishes them to
        // the global keyword set.
        directional->Precalc();
        directional->SetLightKeyword();
        const ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
        EXPECT_TRUE(keywords.IsEnabled(ShaderKeywords::GetKeywordIndex("DIRECTIONAL")));
        // The light keywords exclude one another, so turning DIRECTIONAL on must leave the other
        // four off.
        for (const char* other : {"SPOT", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE"})
            EXPECT_FALSE(keywords.IsEnabled(ShaderKeywords::GetKeywordIndex(other))) << other;
    }
    CleanupBuiltinTextures();
}

TEST_F(LightTest, TextureMatricesMapTheLightVolume)
{
    // A light at (1, 2, 3) turned 90 degrees about y: local +z is world +x.
    Light* point = MakeLight(Light::kPoint, Vector3f(1, 2, 3));
    const float h = float(M_PI / 4);  // half of 90 degrees about y
    point->GetGameObject().QueryComponent<Transform>()->SetLocalRotation(Quaternionf(0, std::sin(h), 0, std::cos(h)));
    point->SetRange(4.0f);
    point->SetEnabled(true);
    // Called by hand after the rotation, so the light's transform-dependent values are current
    // when its matrix is read.
    point->TransformChanged();
    Matrix4x4f m;
    point->GetLightTextureMatrix(point->GetWorldToLightMatrix(), m);
    // World (3, 2, 3) less the position (1, 2, 3) is 2 along world x, which is local z. Divided by
    // the range of 4 this gives 0.5.
    const Vector3f p = m.MultiplyPoint3(Vector3f(3, 2, 3));  // 2 along local +z
    EXPECT_NEAR(0.0f, p.x, 1e-5f);
    EXPECT_NEAR(0.0f, p.y, 1e-5f);
    EXPECT_NEAR(0.5f, p.z, 1e-5f);

    point->SetType(Light::kSpot);
    point->SetSpotAngle(90.0f);  // tan(45) = 1: w = 2 z / range
    point->GetLightTextureMatrix(point->GetWorldToLightMatrix(), m);
    // The fourth matrix row is multiplied out by hand, because MultiplyPoint3 returns no w. At z =
    // 2 and range 4 the expected w is 2 x 2 / 4 = 1.
    const float in[4] = {3, 2, 3, 1};
    float w = 0;
    for (int c = 0; c < 4; ++c)
        w += m.Get(3, c) * in[c];
    EXPECT_NEAR(2.0f * 2.0f / 4.0f, w, 1e-5f);
}

TEST_F(LightTest, VertexLightRecordsByType)
{
    LogCapture log;
    Light* light = MakeLight(Light::kSpot, Vector3f(1, 2, 3));
    light->SetEnabled(true);
    light->SetRange(5.0f);
    light->SetSpotAngle(50.0f);
    light->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    light->SetIntensity(2.0f);
    // The same record is filled twice, so the directional pass has to overwrite what the spot
    // light left in it.
    GfxVertexLight r;
    light->BuildVertexLight(r);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 1}), std::vector<float>(r.position, r.position + 4));
    EXPECT_EQ((std::vector<float>{0, 0, 1, 0}), std::vector<float>(r.spotDirection, r.spotDirection + 4));
    // The attenuation factor is 25 over the squared range, here 25 / 25 = 1.
    EXPECT_FLOAT_EQ(1.0f, r.quadAtten);
    EXPECT_EQ(50.0f, r.spotAngle);
    // Intensity scales all four channels, alpha included, and nothing is cut at 1: red 1 x 2 stays
    // 2.
    EXPECT_EQ((std::vector<float>{2, 1, 0.5f, 2}), std::vector<float>(r.color, r.color + 4));

    light->SetType(Light::kDirectional);
    light->BuildVertexLight(r);
    // A directional light stores its direction in the position field with w = 0, where the spot
    // light had w = 1.
    EXPECT_EQ((std::vector<float>{0, 0, 1, 0}), std::vector<float>(r.position, r.position + 4));
    // Zero attenuation means no falloff with distance, and -1 marks a light that has no cone.
    EXPECT_EQ(0.0f, r.quadAtten);
    EXPECT_EQ(-1.0f, r.spotAngle);

    // A stored type outside 0-3 writes only colour, range and type.
    light->SetType(7);
    GfxVertexLight fresh;
    // A marker that survives only if the unknown type leaves the position unwritten.
    fresh.position[0] = 99.0f;
    light->BuildVertexLight(fresh);
    EXPECT_TRUE(log.Contains("Unsupported light type"));
    EXPECT_EQ(99.0f, fresh.position[0]);
    EXPECT_EQ(7, fresh.type);
    EXPECT_EQ(5.0f, fresh.range);

    light->SetType(Light::kPoint);
    // Drops the calls recorded so far, so the count below belongs to SetVertexLightOnDevice alone.
    device.calls.clear();
    light->SetVertexLightOnDevice(2);
    ASSERT_EQ(1u, device.calls.size());
    // Finding the text at offset 0 tests a prefix: index and position are pinned, the rest of the
    // record is not.
    EXPECT_EQ(0u, device.calls[0].find("SetLight(2, [1 2 3 1]")) << device.calls[0];
}

TEST_F(LightTest, AttenuationCurveInSinglePrecision)
{
    // The curve is 1 / (1 + 25x), faded linearly to zero from x = 0.64 to x = 1. At 0.64 it is 1 /
    // 17; at 0.82 the fade is 0.18 / 0.36 = 0.5 over 1 + 20.5 = 21.5. Past 1 it stays 0.
    const struct { float x, value; } cases[] = {
        {0.0f, 1.0f}, {0.64f, 1.0f / 17.0f}, {0.82f, 0.5f / 21.5f}, {1.0f, 0.0f}, {1.5f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, CalculateLightAttenuation(c.x), 1e-7f) << c.x;
    Light* light = MakeUnattachedLight();
    light->SetRange(5.0f);
    // Range 5 gives a factor of 1, and the argument is used without being squared again: 1 / (1 +
    // 4) = 0.2.
    EXPECT_FLOAT_EQ(1.0f / (1.0f + 1.0f * 4.0f), light->AttenuateApprox(4.0f));
    EXPECT_FLOAT_EQ(25.0f / 16.0f, GetLightQuadAttenuation(4.0f));
}

TEST_F(LightTest, HaloAndFlareReceiveTheLightsValues)
{
    Light* light = MakeLight(Light::kPoint, Vector3f(4, 5, 6), 3);
    light->SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 0.5f));
    light->SetIntensity(2.0f);
    light->SetRange(3.0f);
    light->SetEnabled(true);
    // The set-up above may already have sent updates; only those from here on matter.
    s_Halos.clear();
    light->SetDrawHalo(true);
    ASSERT_FALSE(s_Halos.empty());
    // This reference points into the vector, so it must not be used after a later setter, which
    // may append and move the elements.
    const HaloCall& halo = s_Halos.back();
    EXPECT_EQ(7, halo.handle);
    // Each channel arrives at half the light's own colour although the intensity is 2.
    EXPECT_EQ(PackedColor32(ColorRGBAf(0.5f, 0.25f, 0.0f, 0.25f)).GetUInt32(), halo.color.GetUInt32());
    EXPECT_EQ(1.5f, halo.size);
    // The halo gets a layer mask, not the layer number: layer 3 becomes 8.
    EXPECT_EQ(1u << 3, halo.layers);
    EXPECT_EQ(Vector3f(4, 5, 6), halo.position);

    // The type changes before the flare is assigned, so the last recorded flare call already
    // describes a directional light.
    light->SetType(Light::kDirectional);
    light->SetFlare(PPtr<FlareReference>(12));
    ASSERT_FALSE(s_Flares.empty());
    const FlareCall& flare = s_Flares.back();
    EXPECT_EQ(3, flare.handle);
    EXPECT_EQ(12, flare.flare);
    EXPECT_TRUE(flare.infinite);
    // An infinite flare carries a direction in place of a position, so the object's (4, 5, 6) does
    // not appear.
    EXPECT_EQ(Vector3f(0, 0, 1), flare.position);
    EXPECT_EQ(1.0f, flare.brightness);
    EXPECT_EQ(6u, flare.ignore);
    EXPECT_EQ(1u << 3, flare.layers);

    // Disabling hands both back.
    light->SetEnabled(false);
    // The halo goes first, then the flare. The exact match also shows that neither was handed back
    // earlier, for instance when the type changed.
    EXPECT_EQ((std::vector<int>{7, -3}), s_Deleted);
    // The two empty handles differ: 0 stands for no halo and -1 for no flare, so a test for one
    // does not fit the other.
    EXPECT_EQ(0, light->GetHaloHandle());
    EXPECT_EQ(-1, light->GetFlareHandle());
}

TEST_F(LightTest, ColourAndTextureOfOneLightOnTheDevice)
{
    CreateBuiltinTextures();
    Light* light = MakeUnattachedLight();
    light->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    light->SetIntensity(2.0f);
    // The argument scales the colour along with the intensity: 0.5 x 2 x 0.5 = 0.5 for red, which
    // brings every channel back to its own value.
    light->SetLightColorAndTexture(0.5f);
    const float* color = Vector(device, "_LightColor0");
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 1.0f, 1.0f}), std::vector<float>(color, color + 4));

    dynamic_array<Light*> lights;
    // The null comes first, so giving it a slot would push the real light to index 1.
    lights.push_back(nullptr);
    lights.push_back(light);
    device.calls.clear();
    SetupVertexLights(lights);
    ASSERT_EQ(3u, device.calls.size());
    EXPECT_EQ("SetAmbient([0 0 0 0])", device.calls[0]);
    EXPECT_EQ(0u, device.calls[1].find("SetLight(0, ")) << "a null entry takes no index";
    // One light took index 0, so everything from index 1 up is switched off.
    EXPECT_EQ("DisableLights(1)", device.calls[2]);
    CleanupBuiltinTextures();
}

TEST_F(LightTest, AHaloStrengthChangeRefreshesEveryLiveLight)
{
    RenderSettings* settings = NewTestObject<RenderSettings>();
    objects.push_back(settings);
    settings->Reset();
    // The settings must be in the context before the lights are set up, because a halo's size
    // depends on the strength held there.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    Light* a = MakeLight(Light::kPoint, Vector3f(1, 0, 0));
    Light* b = MakeLight(Light::kSpot, Vector3f(2, 0, 0));
    for (Light* l : {a, b})
    {
        l->SetEnabled(true);
        l->SetRange(4.0f);
        l->SetDrawHalo(true);
    }
    // Everything sent while the lights were set up is dropped, so the list holds only what the
    // strength change causes.
    s_Halos.clear();
    settings->SetHaloStrength(0.25f);
    // Cleared before the fixture destroys the settings, so the context is not left pointing at a
    // dead object.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    std::vector<float> positions;
    for (const HaloCall& h : s_Halos)
    {
        // Range 4 x strength 0.25 = 1.
        EXPECT_EQ(1.0f, h.size) << "range x the new strength";
        positions.push_back(h.position.x);
    }
    // The refresh order of the lights is not part of the rule, so the positions are sorted.
    // Comparing the whole list still requires exactly one update for each light.
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ((std::vector<float>{1, 2}), positions);
}
