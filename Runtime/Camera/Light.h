#pragma once
// Light (class 108): the component that makes a game object emit light. It keeps the serialized
// description (type, colour, intensity, range, spot angle, cookie, shadows, halo, flare, render
// mode, culling mask, lightmapping), the values derived from it for rendering (colour in the
// active colour space, spot terms, the texture and texture matrix that shaders sample, the light
// keyword, a cached fixed-function record), and its halo and flare through the light services.
// While enabled on an active game object it is in the light manager's list. Main thread only;
// the per-camera light culling job only reads lights.
//
// Sections of Light.cpp: construction and transfer; lifecycle; setters; derived values; device
// set-up; halo and flare.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/LightServices.h"
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture;

// Stands for the flare asset (class 121) in the light's reference; the light never dereferences it.
struct FlareReference
{
    static const char* GetPPtrTypeString() { return "PPtr<Flare>"; }
};

// Serialized as "ShadowSettings" (no version): "m_Type" (0x800), "m_Resolution", "m_Strength",
// "m_Bias", "m_Softness", "m_SoftnessFade".
struct ShadowSettings
{
    int m_Type = 0;            // 0 none; anything else casts shadows
    int m_Resolution = -1;     // -1: the quality level's shadow resolution
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

class Light : public Behaviour
{
    REGISTER_DERIVED_CLASS(Light, Behaviour)
public:
    enum Type { kSpot = 0, kDirectional = 1, kPoint = 2, kArea = 3 };
    enum RenderMode { kRenderAuto = 0, kRenderImportant = 1, kRenderNotImportant = 2 };
    enum Lightmapping { kLightmapRealtimeOnly = 0, kLightmapAuto = 1, kLightmapBakedOnly = 2 };
    enum TextureMatrixMode { kMatrixSpot = 0, kMatrixPoint = 1, kMatrixDirectionalCookie = 2, kMatrixNone = 3 };

    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;

    // Version 3: the Behaviour fields, "m_Type", "m_Color", "m_Intensity", "m_Range", "m_SpotAngle",
    // "m_CookieSize" (not stored up to version 2: twice the spot angle), "m_Shadows", "m_Cookie",
    // "m_DrawHalo", "m_ActuallyLightmapped", align, "m_Flare", "m_RenderMode", "m_CullingMask",
    // "m_Lightmapping".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The serialized defaults; cookie, flare and the lightmapped flag stay.
    void Reset() override;
    // Drops a cookie of the wrong kind (a non-square spot cookie with an error) and clamps the fields.
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Registers the kTransformChanged handler.
    static void InitializeClass();
    void TransformChanged();

    // ---- setters (each keeps the derived values and the main light current)
    void SetType(int type);
    void SetColor(const ColorRGBAf& color);
    // Clamped to [0, 8].
    void SetIntensity(float intensity);
    void SetShadows(int shadowType);
    void SetCookie(Texture* cookie);
    void SetFlare(PPtr<FlareReference> flare);
    // Negative ranges become 0.
    void SetRange(float range);
    // Clamped to [1, 179].
    void SetSpotAngle(float angle);
    void SetRenderMode(int mode)
    {
        m_RenderMode = mode;
        InvalidateVertexLight();
    }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    void SetDrawHalo(bool draw);
    void SetLightmappingForBake(bool actuallyLightmapped, int mode)
    {
        m_ActuallyLightmapped = actuallyLightmapped;
        m_Lightmapping = mode;
    }

    // ---- fields
    int GetType() const { return m_Type; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    float GetIntensity() const { return m_Intensity; }
    float GetRange() const { return m_Range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    float GetCookieSize() const { return m_CookieSize; }
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    void SetShadowSettings(const ShadowSettings& settings) { m_Shadows = settings; }
    int GetShadows() const { return m_Shadows.m_Type; }
    Texture* GetCookie() const;
    int GetCookieInstanceID() const { return m_Cookie.GetInstanceID(); }
    bool GetDrawHalo() const { return m_DrawHalo; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    PPtr<FlareReference> GetFlare() const { return m_Flare; }
    int GetRenderMode() const { return m_RenderMode; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    int GetLightmappingMode() const { return m_Lightmapping; }
    // 2 for an area light, the lightmapping mode while actually lightmapped, else 0.
    int GetEffectiveLightmapping() const;

    // ---- derived values
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    const ColorRGBAf& GetLitColor() const { return m_LitColor; }
    float GetSpotCotangent() const { return m_SpotCotangent; }
    float GetSpotSecant() const { return m_SpotSecant; }
    int GetBoundTexture() const { return m_BoundTexture; }
    int GetTextureMatrixMode() const { return m_TextureMatrixMode; }
    int GetLightKeyword() const { return m_LightKeyword; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    const Rectf& GetScreenRect() const { return m_ScreenRect; }
    // Written by the light culling (a job may write it while the main thread renders).
    void SetScreenRect(const Rectf& rect) { m_ScreenRect = rect; }
    // The world direction of the transform's local +Z (from the cached world-to-light matrix).
    Vector3f GetWorldForward() const;
    // The light's local-to-world matrix without scale (the inverse of the cached world-to-light).
    Matrix4x4f GetLocalToWorldNoScale() const;

    // Cookie, colour, spot terms, halo and flare from the fields.
    void Precalc();
    // False for a spot light with range or angle below 0.001 and a point light with range below 1e-8.
    bool IsValidToRender() const;
    // The stored resolution, or the quality level's when -1.
    int GetShadowResolution() const;
    // "_LightMatrix0" for worldToLight by the texture matrix mode; mode 3 leaves out unchanged.
    void GetLightTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    // 1 / (1 + 25 / range^2 * d2).
    float AttenuateApprox(float d2) const;
    // An unsupported type logs "Unsupported light type" and writes only colour, range and type.
    void BuildVertexLight(GfxVertexLight& out) const;

    // ---- device set-up
    // Bits 0-4 of the global keywords: only the light's own.
    void SetLightKeyword() const;
    // "_LightColor0" = lit colour x fade; the bound texture (if it exists) as "_LightTexture0".
    void SetLightColorAndTexture(float fade) const;
    void SetVertexLightOnDevice(int index);

    // ---- halo and flare through the light services
    void SetupHalo();
    void SetupFlare();

    // The manager's list link.
    ListNode& GetListNode() { return m_ListNode; }
    static Light* FromListNode(ListNode* node) { return static_cast<LightListNode*>(node)->light; }

private:
    void RefreshCachedTransform();
    void InvalidateVertexLight() { m_CachedVertexLightValid = false; }
    void PrecalcSpotTerms();
    bool IsEnabledAndActive() const;
    void UpdateMainLightIfAdded();

    struct LightListNode : ListNode
    {
        Light* light;
    };
    LightListNode m_ListNode;
    Matrix4x4f m_WorldToLight;
    Vector3f m_WorldPosition;
    ColorRGBAf m_LitColor;
    float m_SpotCotangent;
    float m_SpotSecant;
    int m_BoundTexture;
    int m_TextureMatrixMode;
    int m_LightKeyword;
    int m_HaloHandle;
    int m_FlareHandle;
    GfxVertexLight m_CachedVertexLight;
    bool m_CachedVertexLightValid;
    Rectf m_ScreenRect;

    int m_Type;
    ColorRGBAf m_Color;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    PPtr<FlareReference> m_Flare;
    int m_RenderMode;
    BitField m_CullingMask;
    int m_Lightmapping;
};

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    if (transfer.IsVersionSmallerOrEqual(2))
        m_CookieSize = 2.0f * m_SpotAngle;
    else
        transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

// 25 / range^2.
float GetLightQuadAttenuation(float range);
// The fixed-function set-up of a light list ("SetupVertexLights"): the ambient halved, every non-null
// light at the next device index, the rest disabled.
void SetupVertexLights(const dynamic_array<Light*>& lights);
void RegisterLightClass();
