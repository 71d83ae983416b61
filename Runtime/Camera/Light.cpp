/*
 * Holds a light's settings and keeps the values that rendering needs derived from them. Setters,
 * loading and transform changes store the input, then call Precalc, which picks texture, matrix
 * mode and keyword, computes the lit colour and refreshes halo and flare. The vertex-light block
 * is cached separately and rebuilt on its next use after InvalidateVertexLight. While in the
 * manager's list, a light also keeps its world matrix and position up to date. Halo and flare are
 * reached through the LightServices function pointers, which may be null, and are owned through
 * handles where 0 and -1 mean none.
 */
#include "Runtime/Camera/Light.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Light)

namespace
{
// The light keywords occupy indices 0 to 4, the range that SetLightKeyword clears and Precalc
// chooses from.
enum { kLightKeywordCount = 5, kFlareIgnoreLayers = 6 };
const float kMaxIntensity = 8.0f;

Light* LightOf(void* receiver) { return static_cast<Light*>(static_cast<Vorna::Component*>(receiver)); }
void OnLightTransformChanged(void* receiver, int, MessageData&) { LightOf(receiver)->TransformChanged(); }

Transform* TransformOf(const Light& light)
{
    Vorna::GameObject* go = light.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

void SetBuiltinVector(const char* name, const float v[4])
{
    int index = -1;
    // A name that is not a built-in parameter is ignored and the device stays unchanged.
    if (FindBuiltinVectorParam(name, &index))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, v);
}

UInt32 LayerMaskOf(const Light& light)
{
    const Vorna::GameObject* go = light.GetGameObjectPtr();
    // Without a game object the light counts as being on layer 0, whose mask is 1.
    return go != nullptr ? go->GetLayerMask() : 1u;
}
}  // namespace

// ---------------------------------------------------------------- construction and transfer

Light::Light(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_WorldPosition(0.0f, 0.0f, 0.0f), m_LitColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_SpotCotangent(1.0f), m_SpotSecant(1.0f), m_BoundTexture(0), m_TextureMatrixMode(kMatrixNone),
      m_LightKeyword(1), m_HaloHandle(0), m_FlareHandle(-1), m_CachedVertexLightValid(false),
      m_ScreenRect(0.0f, 0.0f, 0.0f, 0.0f), m_Type(kPoint), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_Intensity(1.0f),
      m_Range(10.0f), m_SpotAngle(30.0f), m_CookieSize(10.0f), m_DrawHalo(false), m_ActuallyLightmapped(false),
      m_RenderMode(kRenderAuto), m_CullingMask(0xFFFFFFFFu), m_Lightmapping(kLightmapAuto)
{
    // The list stores nodes, so each node needs the way back to its light.
    m_ListNode.light = this;
    m_WorldToLight.SetIdentity();
    // Replaces the placeholder 1.0 terms with those of the default 30 degree cone. Bound texture,
    // keyword and lit colour wait for the first Precalc.
    PrecalcSpotTerms();
}

Light::~Light()
{
    // Through the manager, so that it never keeps a destroyed main light.
    if (m_ListNode.IsInList() && GetLightManagerPtr() != nullptr)
        GetLightManagerPtr()->RemoveLight(this);
    // Covers a light that outlives the manager: its node must still be unlinked before its memory
    // goes away.
    m_ListNode.RemoveFromList();
}

void Light::Reset()
{
    Super::Reset();
    m_Type = kPoint;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_DrawHalo = false;
    m_RenderMode = kRenderAuto;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Lightmapping = kLightmapAuto;
    PrecalcSpotTerms();
    InvalidateVertexLight();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = GetCookie())
    {
        const bool cube = cookie->IsDerivedFrom(ClassID(Cubemap));
        // Point lights take cubemaps and the other types take anything but a cubemap. A 2D texture
        // on a point light and a cubemap on a spot light are both dropped.
        if ((m_Type == kPoint) != cube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    else
        m_Cookie = PPtr<Texture>();  // nothing, or an object that is not a texture
    m_Range = std::max(m_Range, 0.0f);
    // Keeps the half angle between 0.5 and 89.5 degrees, so neither the sine nor the cosine that
    // PrecalcSpotTerms divides by reaches zero.
    m_SpotAngle = std::min(std::max(m_SpotAngle, 1.0f), 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::min(std::max(m_Shadows.m_Bias, 0.0f), 10.0f);
    m_Shadows.m_Softness = std::min(std::max(m_Shadows.m_Softness, 1.0f), 8.0f);
    m_Shadows.m_SoftnessFade = std::min(std::max(m_Shadows.m_SoftnessFade, 0.1f), 5.0f);
}

// Resolves the reference on each call and checks the class, so callers get either a real texture
// or null, even when the reference names another kind of object.
Texture* Light::GetCookie() const
{
    if (m_Cookie.IsNull())
        return nullptr;
    Object* object = PPtrToObject(m_Cookie.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom(ClassID(Texture)) ? static_cast<Texture*>(object) : nullptr;
}

// ---------------------------------------------------------------- lifecycle

void Light::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(Light), kTransformChanged, &OnLightTransformChanged,
                                              kIntMessageParameter);
}

bool Light::IsEnabledAndActive() const
{
    const Vorna::GameObject* go = GetGameObjectPtr();
    return GetEnabled() && go != nullptr && go->IsActive();
}

// Without a transform the previous matrix and position stay. The matrix is taken without scale
// because GetWorldForward and GetLocalToWorldNoScale rely on its upper 3x3 being a pure rotation.
void Light::RefreshCachedTransform()
{
    if (Transform* transform = TransformOf(*this))
    {
        m_WorldToLight = transform->GetWorldToLocalMatrixNoScale();
        m_WorldPosition = transform->GetPosition();
    }
}

void Light::AddToManager()
{
    // The cached transform may be stale here, since TransformChanged does not refresh it for
    // lights outside the list. It has to be current before the manager receives the light.
    RefreshCachedTransform();
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    // The manager does the removal when it exists, so that it can also give up this light as its
    // main light; otherwise the node is just unlinked.
    if (m_ListNode.IsInList())
    {
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this);
        else
            m_ListNode.RemoveFromList();
    }
    const LightServices& services = GetLightServices();
    // Both handles are released directly, whatever the enabled state says at this moment. They are
    // cleared even when no delete function is installed, so a later AddToManager starts afresh.
    if (m_HaloHandle != 0)
    {
        if (services.deleteHalo != nullptr)
            services.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (services.deleteFlare != nullptr)
            services.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((int(mode) & 1) == 0 && IsEnabledAndActive())
    {
        RefreshCachedTransform();
        if (LightManager* manager = GetLightManagerPtr())
            manager->UpdateMainLight(this);
        SetupHalo();
        SetupFlare();
    }
    // Runs for each mode and for inactive lights too: the loaded fields may differ from those that
    // the cached values were built from.
    InvalidateVertexLight();
    Precalc();
}

// Precalc is called here for its last two steps, which move the halo and flare along with the
// light. A light outside the list just drops its cached vertex light, which contains the position
// and direction.
void Light::TransformChanged()
{
    if (m_ListNode.IsInList())
    {
        RefreshCachedTransform();
        Precalc();
    }
    InvalidateVertexLight();
}

// ---------------------------------------------------------------- setters

void Light::UpdateMainLightIfAdded()
{
    if (m_ListNode.IsInList())
        if (LightManager* manager = GetLightManagerPtr())
            manager->UpdateMainLight(this);
}

void Light::SetType(int type)
{
    m_Type = type;
    InvalidateVertexLight();
    Precalc();
    UpdateMainLightIfAdded();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    InvalidateVertexLight();
    Precalc();
    UpdateMainLightIfAdded();
}

void Light::SetIntensity(float intensity)
{
    // Clamps to 0..8: 12 becomes 8 and -1 becomes 0.
    m_Intensity = std::min(std::max(intensity, 0.0f), kMaxIntensity);
    InvalidateVertexLight();
    Precalc();
    UpdateMainLightIfAdded();
}

// Needs neither Precalc nor a new vertex light, because neither reads the shadow type.
void Light::SetShadows(int shadowType)
{
    m_Shadows.m_Type = shadowType;
    UpdateMainLightIfAdded();
}

void Light::SetCookie(Texture* cookie)
{
    // A null cookie compares as ID 0, so clearing an empty slot also returns early.
    if (m_Cookie.GetInstanceID() == (cookie != nullptr ? cookie->GetInstanceID() : 0))
        return;
    m_Cookie = PPtr<Texture>(cookie);
    // May discard the cookie just assigned, for instance a non-square one on a spot light, so it
    // must come before Precalc binds a texture.
    CheckConsistency();
    Precalc();
}

void Light::SetFlare(PPtr<FlareReference> flare)
{
    if (m_Flare == flare)
        return;
    m_Flare = flare;
    // An inactive light just keeps the reference; AddToManager sets the flare up later.
    if (IsEnabledAndActive())
        SetupFlare();
}

void Light::SetRange(float range)
{
    // NaN fails the comparison and becomes 0 with the negative values.
    m_Range = range > 0.0f ? range : 0.0f;
    InvalidateVertexLight();
    // The range does not enter the lit colour or keyword, but the halo's size depends on it and is
    // refreshed at the end of Precalc.
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    // Limits the angle before the cone terms are computed: 200 becomes 179.
    CheckConsistency();
    InvalidateVertexLight();
    Precalc();
}

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    SetupHalo();
}

// Area lights count as baked whatever their setting. For the others the chosen mode applies only
// once the light is marked as actually lightmapped; until then it is realtime.
int Light::GetEffectiveLightmapping() const
{
    if (m_Type == kArea)
        return kLightmapBakedOnly;
    return m_ActuallyLightmapped ? m_Lightmapping : kLightmapRealtimeOnly;
}

// ---------------------------------------------------------------- derived values

void Light::PrecalcSpotTerms()
{
    // Half the cone angle in radians: 30 degrees gives 0.2618, with a cotangent of 3.732 and a
    // secant of 1.035.
    const float h = (m_SpotAngle * 0.5f / 360.0f) * 2.0f * float(M_PI);
    m_SpotCotangent = std::cos(h) / std::sin(h);
    m_SpotSecant = 1.0f / std::cos(h);
}

// Must run after any change to type, cookie, colour, intensity, range or angle. It does not touch
// the cached vertex light, so callers whose change affects that block invalidate it themselves.
// Textures are kept as instance IDs and looked up again when bound, so no pointer is held between
// frames.
void Light::Precalc()
{
    Texture* cookie = GetCookie();
    const int cookieID = cookie != nullptr ? cookie->GetInstanceID() : 0;
    switch (m_Type)
    {
    case kSpot:
        if (cookieID != 0)
            m_BoundTexture = cookieID;
        else
        {
            // A spot light without its own cookie uses the one from the render settings, or no
            // texture when there is none.
            Texture* spot = GetLightSpotCookie();
            m_BoundTexture = spot != nullptr ? spot->GetInstanceID() : 0;
        }
        m_TextureMatrixMode = kMatrixSpot;
        m_LightKeyword = 0;
        break;
    case kDirectional:
        m_BoundTexture = cookieID;
        m_TextureMatrixMode = cookieID != 0 ? kMatrixDirectionalCookie : kMatrixNone;
        // Keyword indices by case: spot 0, directional 1, directional with cookie 2, point 3,
        // point with cookie 4.
        m_LightKeyword = cookieID != 0 ? 2 : 1;
        break;
    case kPoint:
        if (cookieID != 0)
            m_BoundTexture = cookieID;
        else
        {
            Texture2D* attenuation = GetAttenuationTexture();
            m_BoundTexture = attenuation != nullptr ? attenuation->GetInstanceID() : 0;
        }
        m_TextureMatrixMode = kMatrixPoint;
        m_LightKeyword = cookieID != 0 ? 4 : 3;
        break;
    default:  // area lights and unknown types keep what they had
        break;
    }
    // The colour is converted first and multiplied by intensity afterwards, so intensity scales
    // the converted value; alpha is scaled as well.
    const ColorRGBAf active = GammaToActiveColorSpace(m_Color);
    m_LitColor = ColorRGBAf(active.r * m_Intensity, active.g * m_Intensity, active.b * m_Intensity,
                            active.a * m_Intensity);
    PrecalcSpotTerms();
    SetupHalo();
    // Comes after the lit colour, which it hands to the flare.
    SetupFlare();
}

// Rejects ranges at or near zero for spot and point lights, whose texture matrices divide by the
// range. Directional and area lights have no such limit.
bool Light::IsValidToRender() const
{
    if (m_Type == kSpot)
        return !(m_Range < 0.001f || m_SpotAngle < 0.001f);
    if (m_Type == kPoint)
        return !(m_Range < 1e-8f);
    return true;
}

int Light::GetShadowResolution() const
{
    // -1 stands for no choice of its own, and the current quality level decides; without quality
    // settings the result is 0.
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}

// The third row of a world-to-light rotation is the light's z axis in world space, because the
// inverse of a rotation is its transpose. No transform lookup is needed.
Vector3f Light::GetWorldForward() const
{
    return Vector3f(m_WorldToLight.Get(2, 0), m_WorldToLight.Get(2, 1), m_WorldToLight.Get(2, 2));
}

Matrix4x4f Light::GetLocalToWorldNoScale() const
{
    // The cached matrix is a rotation and a translation: its inverse is the transposed rotation
    // with the world position.
    Matrix4x4f m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = m_WorldToLight.Get(c, r);
    // Rows 0 to 2 are written here; the bottom row keeps what the Matrix4x4f constructor gave it.
    m.Get(0, 3) = m_WorldPosition.x;
    m.Get(1, 3) = m_WorldPosition.y;
    m.Get(2, 3) = m_WorldPosition.z;
    return m;
}

// Builds the matrix from world space to the light texture's coordinates, using the mode chosen by
// Precalc. Factors apply from right to left: first worldToLight, then the scale, then the
// projection or shift.
void Light::GetLightTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    Matrix4x4f temp;
    switch (m_TextureMatrixMode)
    {
    case kMatrixSpot:
    {
        Matrix4x4f projection;
        // Twice the tangent of the half angle, which is the cone's full width at depth 1 and makes
        // w grow with depth. For 30 degrees it is 2 / 3.732 = 0.536.
        projection.Get(3, 2) = 2.0f / m_SpotCotangent;
        projection.Get(3, 3) = 0.0f;
        const float s = 1.0f / m_Range;
        temp.SetScale(Vector3f(s, s, s));
        MultiplyMatrices4x4(&projection, &temp, &out);
        // The product is copied so that out is not an input and the result of the same
        // multiplication.
        temp = out;
        MultiplyMatrices4x4(&temp, &worldToLight, &out);
        break;
    }
    case kMatrixPoint:
    {
        // Scales by the range, so a point at exactly that distance ends up at length 1.
        const float s = 1.0f / m_Range;
        temp.SetScale(Vector3f(s, s, s));
        MultiplyMatrices4x4(&temp, &worldToLight, &out);
        break;
    }
    case kMatrixDirectionalCookie:
    {
        Matrix4x4f translate, scale;
        // Puts the light's axis at the cookie's centre. With size 10, a local x of -5 maps to 0, 0
        // to 0.5 and 5 to 1; z is flattened to 0.
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(1.0f / m_CookieSize, 1.0f / m_CookieSize, 0.0f));
        MultiplyMatrices4x4(&translate, &scale, &temp);
        MultiplyMatrices4x4(&temp, &worldToLight, &out);
        break;
    }
    // With kMatrixNone the output is not written, so the caller's matrix keeps its contents.
    default:
        break;
    }
}

float GetLightQuadAttenuation(float range) { return 25.0f / (range * range); }

// Takes the squared distance. For range 10 the factor is 0.25, so at d2 = 100 the result is 1/26,
// about 0.04; the light is dim but not zero at its range.
float Light::AttenuateApprox(float d2) const { return 1.0f / (1.0f + GetLightQuadAttenuation(m_Range) * d2); }

// Fills the device's description from cached values, so transform and lit colour must be current.
// The fourth position component tells a place (1) from a direction (0), and a spot angle of -1
// marks lights without a cone.
void Light::BuildVertexLight(GfxVertexLight& out) const
{
    const Vector3f forward = GetWorldForward();
    switch (m_Type)
    {
    case kSpot:
        out.position[0] = m_WorldPosition.x, out.position[1] = m_WorldPosition.y, out.position[2] = m_WorldPosition.z;
        out.position[3] = 1.0f;
        out.spotDirection[0] = forward.x, out.spotDirection[1] = forward.y, out.spotDirection[2] = forward.z;
        out.spotDirection[3] = 0.0f;
        out.quadAtten = GetLightQuadAttenuation(m_Range);
        out.spotAngle = m_SpotAngle;
        break;
    case kDirectional:
        out.position[0] = forward.x, out.position[1] = forward.y, out.position[2] = forward.z, out.position[3] = 0.0f;
        out.spotDirection[0] = 1.0f, out.spotDirection[1] = out.spotDirection[2] = out.spotDirection[3] = 0.0f;
        out.quadAtten = 0.0f;
        out.spotAngle = -1.0f;
        break;
    case kPoint:
        out.position[0] = m_WorldPosition.x, out.position[1] = m_WorldPosition.y, out.position[2] = m_WorldPosition.z;
        out.position[3] = 1.0f;
        out.spotDirection[0] = 1.0f, out.spotDirection[1] = out.spotDirection[2] = out.spotDirection[3] = 0.0f;
        out.quadAtten = GetLightQuadAttenuation(m_Range);
        out.spotAngle = -1.0f;
        break;
    // Sets just colour, range and type below; the rest stays as the caller initialised it.
    case kArea:
        break;
    default:
        ErrorStringObject("Unsupported light type", GetInstanceID());
        break;
    }
    out.color[0] = m_LitColor.r, out.color[1] = m_LitColor.g, out.color[2] = m_LitColor.b, out.color[3] = m_LitColor.a;
    out.range = m_Range;
    out.type = m_Type;
}

// ---------------------------------------------------------------- device set-up

void Light::SetLightKeyword() const
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    // The set is global and still holds the previous light's keyword, so all five are cleared
    // before this light's one is enabled.
    for (int k = 0; k < kLightKeywordCount; ++k)
        keywords.Disable(ShaderKeyword(k));
    keywords.Enable(ShaderKeyword(m_LightKeyword));
}

void Light::SetLightColorAndTexture(float fade) const
{
    const float color[4] = {m_LitColor.r * fade, m_LitColor.g * fade, m_LitColor.b * fade, m_LitColor.a * fade};
    SetBuiltinVector("_LightColor0", color);
    // A directional light without a cookie has no texture, and the global _LightTexture0 stays as
    // it was.
    if (m_BoundTexture == 0)
        return;
    // The texture may have gone since Precalc stored its ID, so the object is looked up and its
    // class checked before use.
    Object* object = Object::IDToPointer(m_BoundTexture);
    if (object != nullptr && object->IsDerivedFrom(ClassID(Texture)))
    {
        static FastPropertyName lightTexture("_LightTexture0");
        static_cast<Texture*>(object)->SetGlobalProperty(lightTexture);
    }
}

void Light::SetVertexLightOnDevice(int index)
{
    if (!m_CachedVertexLightValid)
    {
        // Starts from a fresh block because BuildVertexLight leaves some fields unset for area and
        // unknown types, and old values would otherwise remain.
        m_CachedVertexLight = GfxVertexLight();
        BuildVertexLight(m_CachedVertexLight);
        m_CachedVertexLightValid = true;
    }
    GetGfxDevice().SetLight(index, m_CachedVertexLight);
}

void SetupVertexLights(const dynamic_array<Light*>& lights)
{
    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = GammaToActiveColorSpace(settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf());
    // Red, green and blue are halved for the device while alpha is passed unchanged.
    const float deviceAmbient[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a};
    device.SetAmbient(deviceAmbient);
    // Counts only the lights that are set, so device slots have no gaps: a list of light, null,
    // light fills slots 0 and 1 and passes 2 to DisableLights.
    int index = 0;
    for (Light* light : lights)
        if (light != nullptr)
            light->SetVertexLightOnDevice(index++);
    device.DisableLights(index);
}

// ---------------------------------------------------------------- halo and flare

void Light::SetupHalo()
{
    const LightServices& services = GetLightServices();
    if (m_DrawHalo && IsEnabledAndActive())
    {
        const float strength = GetLightHaloStrength();
        if (m_HaloHandle == 0)
        {
            m_HaloHandle = services.addHalo != nullptr ? services.addHalo() : 0;
            // No halo service, or none granted; the handle stays 0 and the next call tries again.
            if (m_HaloHandle == 0)
                return;
        }
        // Alpha enters k and is multiplied in once more for the halo's own alpha. Intensity 1,
        // strength 0.5 and alpha 0.5 give k = 0.25, so full red becomes 0.25 and alpha 0.125.
        const float k = m_Intensity * strength * m_Color.a;
        const PackedColor32 color(ColorRGBAf(m_Color.r * k, m_Color.g * k, m_Color.b * k, m_Color.a * k));
        Transform* transform = TransformOf(*this);
        const Vector3f position = transform != nullptr ? transform->GetPosition() : m_WorldPosition;
        if (services.updateHalo != nullptr)
            services.updateHalo(m_HaloHandle, position, color, m_Range * strength, LayerMaskOf(*this));
    }
    else if (m_HaloHandle != 0)
    {
        if (services.deleteHalo != nullptr)
            services.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Same pattern as SetupHalo, but the condition is an assigned flare and the empty handle is -1.
void Light::SetupFlare()
{
    const LightServices& services = GetLightServices();
    if (!m_Flare.IsNull() && IsEnabledAndActive())
    {
        const bool infinite = m_Type == kDirectional;
        Transform* transform = TransformOf(*this);
        Vector3f position;
        // For directional lights position carries the forward axis, as the infinite flag tells the
        // receiver. The cached values stand in when there is no transform.
        if (infinite)
            position = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : GetWorldForward();
        else
            position = transform != nullptr ? transform->GetPosition() : m_WorldPosition;
        if (m_FlareHandle == -1)
        {
            m_FlareHandle = services.addFlare != nullptr ? services.addFlare() : -1;
            if (m_FlareHandle == -1)
                return;
        }
        if (services.updateFlare != nullptr)
            services.updateFlare(m_FlareHandle, m_Flare.GetInstanceID(), position, infinite, GetLightFlareStrength(),
                                 m_LitColor, LayerMaskOf(*this), kFlareIgnoreLayers);
    }
    else if (m_FlareHandle != -1)
    {
        if (services.deleteFlare != nullptr)
            services.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// ---------------------------------------------------------------- light services

LightServices& GetLightServices()
{
    // A function-local static is built on first use, so registration code can install its pointers
    // in any order.
    static LightServices services;
    return services;
}

float GetLightHaloStrength()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Without render settings the halo strength is 0.5, which gives a light of range 10 a halo of
    // size 5.
    return settings != nullptr ? settings->GetHaloStrength() : 0.5f;
}

float GetLightFlareStrength()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetFlareStrength() : 1.0f;
}

Texture* GetLightSpotCookie()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSpotCookie() : nullptr;
}

namespace
{
void InitializeLightClass() { Light::InitializeClass(); }
void SetupLightHaloAndFlare(Object& object)
{
    // The cast is unchecked: the hook must be called with lights only.
    Light& light = static_cast<Light&>(object);
    light.SetupHalo();
    light.SetupFlare();
}
}  // namespace

void RegisterLightClass()
{
    SetClassRegistrationWithTransferSlots<Light>(&InitializeLightClass);
    // The render settings' class hooks make and destroy the manager and refresh halos and flares.
    RenderSettingsServices& settings = GetRenderSettingsServices();
    settings.createLightManager = &CreateLightManager;
    settings.destroyLightManager = &DestroyLightManager;
    // SetupHalo and SetupFlare read the strengths from the render settings when they run, so a
    // change there needs this hook to reach existing lights at once.
    settings.setupLightHaloAndFlare = &SetupLightHaloAndFlare;
}

INSTANTIATE_TEMPLATE_TRANSFER(Light)
