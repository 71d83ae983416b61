/*
 * Turns a camera's settings and its object's transform into matrices, viewport rectangles and
 * point or ray conversions, and decides on the rendering path and HDR. Setters mark dirty flags;
 * getters rebuild a matrix when it is asked for, the world-to-clip matrix being the product of
 * projection and view. Screen conversions go through inverses kept beside these matrices. A matrix
 * set explicitly replaces the derived one until its Reset call. A new depth or target takes an
 * added camera out of the render manager and adds it again.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_CLASS(Camera)

namespace
{
const ColorRGBAf kDefaultBackgroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);

// The receiver is taken as a Component pointer first and then cast down. A direct cast from void*
// to Camera would give a wrong address if the Component part did not lie at the start of the
// object.
Camera* CameraOf(void* receiver) { return static_cast<Camera*>(static_cast<Vorna::Component*>(receiver)); }
void OnTransformChangedMessage(void* receiver, int, MessageData&) { CameraOf(receiver)->TransformChanged(); }

// Null when the camera has no game object; callers then work as if the camera stood at the origin
// without rotation, or skip the step.
Transform* TransformOf(const Camera& camera)
{
    Vorna::GameObject* go = camera.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

// A built-in lighting shader that the device cannot run (its program failed to build there, or a
// feature it needs is missing) would leave every light of the pre-pass out: the camera then draws
// forward. Without the shader at all the pre-pass rules stand as they are.
bool PrePassLightingUnsupported()
{
    const ScriptMapper* mapper = GetScriptMapperPtr();
    const Shader* lighting = mapper != nullptr ? mapper->FindShader("Hidden/Internal-PrePassLighting") : nullptr;
    return lighting != nullptr && !lighting->IsSupported();
}

// View space looks along its negative z axis, so the forward direction is the negated third column
// of camera-to-world. For an unrotated camera that column is (0, 0, -1) and the result is (0, 0,
// 1).
Vector3f CameraForward(const Camera& camera)
{
    const Matrix4x4f& m = camera.GetCameraToWorldMatrixForConversions();
    return Vector3f(-m.Get(0, 2), -m.Get(1, 2), -m.Get(2, 2));
}
}  // namespace

// ---------------------------------------------------------------- construction and transfer

Camera::Camera(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_TargetColorBuffer(nullptr), m_TargetDepthBuffer(nullptr),
      m_TargetBuffersOriginatedFrom(nullptr), m_DepthTexture(nullptr), m_DepthNormalsTexture(nullptr),
      m_CurrentTargetTexture(nullptr), m_VisibleRenderers(kMemRenderer), m_Culler(nullptr), m_RenderLoop(nullptr), m_ClearFlags(kSkybox), m_BackGroundColor(kDefaultBackgroundColor),
      m_NormalizedViewPortRect(0.0f, 0.0f, 1.0f, 1.0f), m_CullingMask(0xFFFFFFFFu), m_EventMask(0xFFFFFFFFu),
      m_Depth(0.0f), m_Velocity(0.0f, 0.0f, 0.0f), m_LastPosition(0.0f, 0.0f, 0.0f), m_OrthographicSize(100.0f),
      m_FieldOfView(60.0f), m_Near(0.3f), m_Far(1000.0f), m_RenderingPath(kRenderPathUsePlayerSettings),
      m_Aspect(1.0f), m_SortMode(0), m_CurrentTargetFace(-1), m_DepthTextureMode(0),
      m_DirtyWorldToCameraMatrix(true), m_DirtyProjectionMatrix(true), m_DirtyWorldToClipMatrix(true),
      m_ImplicitWorldToCameraMatrix(true), m_ImplicitProjectionMatrix(true), m_ImplicitAspect(true),
      m_Orthographic(false), m_OcclusionCulling(true), m_LayerCullSpherical(false), m_HDR(false),
      m_UsingHDR(false), m_IsRendering(false)
{
    for (float& d : m_LayerCullDistances)
        d = 0.0f;
    // Room for 200 entries up front, so that smaller scenes fill the list without reallocating it.
    m_VisibleRenderers.reserve(200);
    m_RenderLoop = CreateRenderLoop(*this);
}

Camera::~Camera()
{
    // The Culler flushes the visible list it points at: it goes first.
    VORNA_DELETE(m_Culler, kMemRenderer);
    ClearIntermediateRenderers(m_IntermediateRenderers);
    DeleteRenderLoop(m_RenderLoop);
    ReleaseDepthTextures();
}

void Camera::InitializeClass()
{
    // Lets the safe reader match data stored under one of these field names with the other.
    SafeBinaryRead::RegisterFieldNameConversion("Camera", "is ortho graphic", "orthographic");
    Vorna::GameObject::RegisterMessageHandler(ClassID(Camera), kTransformChanged, &OnTransformChangedMessage,
                                              kIntMessageParameter);
}

// The projection does not depend on the transform, so its flag is left alone. An explicit view
// matrix stays as set, because GetWorldToCameraMatrix() rebuilds only an implicit one.
void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// ---------------------------------------------------------------- lifecycle

void Camera::Reset()
{
    Super::Reset();
    // These defaults repeat those of the constructor, so a changed default has to be changed in
    // both places. Fields not listed, such as the culling mask, keep their values.
    m_ClearFlags = kSkybox;
    m_BackGroundColor = kDefaultBackgroundColor;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_Near = 0.3f;
    m_Far = 1000.0f;
    m_FieldOfView = 60.0f;
    m_OrthographicSize = 100.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_SortMode = 0;
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

// The near plane is corrected first because the far plane is measured from it: a perspective
// camera with near 0 and far 0 ends with 0.01 and 0.02. An orthographic camera may keep a zero or
// negative near plane.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::min(std::max(m_RenderingPath, int(kRenderPathUsePlayerSettings)), int(kRenderPathPrePass));
    if (!m_Orthographic && m_Near < 0.01f)
        m_Near = 0.01f;
    if (m_Far < m_Near + 0.01f)
        m_Far = m_Near + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A loaded camera may have a new depth or target: sort it again.
    if ((int(mode) & 1) == 0 && IsAddedToManager())
    {
        // Goes to the manager directly and not through RemoveFromManager() and AddToManager(), so
        // the culler is not flushed and the velocity and last position are kept.
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    }
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    ResetAspectIfImplicit();
    // These are messages only: m_HDR stays set, and CalculateUsingHDR() makes the actual decision
    // from the same conditions.
    if (m_HDR)
    {
        if (GetCurrentAntiAliasing() > 0 && CalculateRenderingPath() == kRenderPathForward)
            WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                                "will render without HDR buffers. Disable Antialiasing in the Quality settings if you "
                                "want to use HDR.",
                                GetInstanceID());
        if (!gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDefaultHDR])
            WarningStringObject("HDR RenderTexture format is not supported on this platform. This camera will render "
                                "without HDR buffers.",
                                GetInstanceID());
    }
}

// Taking the current position as the last one and clearing the velocity keeps a move made while
// the camera was out of the manager from counting as motion.
void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    ResetAspectIfImplicit();
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
    // The culler may not exist yet, since the constructor leaves it null.
    if (m_Culler != nullptr)
        m_Culler->Flush();
}

// ---------------------------------------------------------------- matrices

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        // The scale flips z, because the transform looks along +z and view space along -z: a point
        // 5 units in front of the camera gets view z -5. The transform's own scale is left out, so
        // scaling the object does not distort the view.
        m_WorldToCameraMatrix.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        if (Transform* transform = TransformOf(*this))
            m_WorldToCameraMatrix *= transform->GetWorldToLocalMatrixNoScale();
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

namespace
{
void InvertView(const Matrix4x4f& view, Matrix4x4f& out)
{
    // The view is affine unless set explicitly otherwise; the affine inverse is far cheaper.
    const bool affine = view.Get(3, 0) == 0.0f && view.Get(3, 1) == 0.0f && view.Get(3, 2) == 0.0f && view.Get(3, 3) == 1.0f;
    if (!affine || !InvertAffineMatrix4x4(view.GetPtr(), out.GetPtr()))
        InvertMatrix4x4Full(view.GetPtr(), out.GetPtr());
}

void InvertFull(const Matrix4x4f& m, Matrix4x4f& out) { InvertMatrix4x4Full(m.GetPtr(), out.GetPtr()); }

// The kept inverse of source, made again only when source differs from the one it was made from
// in any bit (a recomputed but equal matrix keeps it; NaNs compare by their bits too).
template<class Kept>
const Matrix4x4f& KeptInverseOf(Kept& kept, const Matrix4x4f& source, void (*invert)(const Matrix4x4f&, Matrix4x4f&))
{
    // The valid flag is tested first, so the source is not compared before the first inversion.
    // The returned reference points into the camera and its contents change when a later call
    // finds a different source.
    if (!kept.valid || std::memcmp(kept.source.GetPtr(), source.GetPtr(), sizeof(float) * 16) != 0)
    {
        kept.source = source;
        invert(source, kept.inverse);
        kept.valid = true;
    }
    return kept.inverse;
}
}  // namespace

// Computes a fresh inverse and returns it by value, so the result stays as it is when the camera
// moves; the variant below returns a reference to the kept one.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f m;
    InvertView(GetWorldToCameraMatrix(), m);
    return m;
}

const Matrix4x4f& Camera::GetCameraToWorldMatrixForConversions() const
{
    return KeptInverseOf(m_CameraToWorldKept, GetWorldToCameraMatrix(), InvertView);
}

const Matrix4x4f& Camera::GetClipToWorldMatrixForConversions() const
{
    return KeptInverseOf(m_ClipToWorldKept, GetWorldToClipMatrix(), InvertFull);
}

// The orthographic size is half the height of the view: size 100 with aspect 1.5 covers -150 to
// 150 across and -100 to 100 up. The planes are parameters, so a matrix for other planes can be
// made without touching the camera's own.
void Camera::CalculateProjectionMatrix(float nearPlane, float farPlane, Matrix4x4f& out) const
{
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                     m_OrthographicSize, nearPlane, farPlane);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        CalculateProjectionMatrix(m_Near, m_Far, m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // The product needs a flag of its own: GetProjectionMatrix() or GetWorldToCameraMatrix() may
    // have been called alone and cleared its flag while the product is still old. An input set
    // explicitly may leave its flag set, and the product is then multiplied again on each call;
    // the kept inverses survive that because they compare the matrix bits.
    if (m_DirtyWorldToClipMatrix || m_DirtyProjectionMatrix || m_DirtyWorldToCameraMatrix)
    {
        MultiplyMatrices4x4(&GetProjectionMatrix(), &GetWorldToCameraMatrix(), &m_WorldToClipMatrix);
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

// Clearing the implicit flag is what protects the matrix from being rebuilt when the transform
// moves.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    // Without this flag the getter would go on returning the explicit matrix although it is
    // implicit again.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

namespace
{
// An explicit projection with any skew in its upper 3 x 3 keeps the fields' planes.
bool HasOffDiagonal(const Matrix4x4f& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && m.Get(r, c) != 0.0f)
                return true;
    return false;
}

// Takes the plane w + z = 0 (near, sign 1) or w - z = 0 (far, sign -1) from the matrix rows and
// divides by the length of its normal. With a third row of (0, 0, -2, -3) and a fourth row of (0,
// 0, -1, 0) the near distance is 3 / 3 = 1 and the far distance 3 / 1 = 3.
float PlaneDistance(const Matrix4x4f& m, float sign)
{
    const Vector3f n(m.Get(3, 0) + sign * m.Get(2, 0), m.Get(3, 1) + sign * m.Get(2, 1), m.Get(3, 2) + sign * m.Get(2, 2));
    return (sign > 0.0f ? -(m.Get(3, 3) + m.Get(2, 3)) : m.Get(3, 3) - m.Get(2, 3)) / Magnitude(n);
}
}  // namespace

// Reads the plane back out of an explicit matrix, because m_Near need not agree with it then.
float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjectionMatrix || HasOffDiagonal(m_ProjectionMatrix))
        return m_Near;
    return PlaneDistance(m_ProjectionMatrix, 1.0f);
}

float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjectionMatrix || HasOffDiagonal(m_ProjectionMatrix))
        return m_Far;
    return PlaneDistance(m_ProjectionMatrix, -1.0f);
}

// The setters below go through this. While an explicit projection is in force they store their
// value, but it takes effect only after ResetProjectionMatrix().
void Camera::SetProjectionDirty()
{
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetFov(float fov) { m_FieldOfView = fov; SetProjectionDirty(); }
void Camera::SetNear(float nearPlane) { m_Near = nearPlane; SetProjectionDirty(); }
void Camera::SetFar(float farPlane) { m_Far = farPlane; SetProjectionDirty(); }
void Camera::SetOrthographicSize(float size) { m_OrthographicSize = size; SetProjectionDirty(); }
void Camera::SetOrthographic(bool orthographic) { m_Orthographic = orthographic; SetProjectionDirty(); }

// The value holds until ResetAspect(): a later change of the viewport or target no longer alters
// it, since ResetAspectIfImplicit() then does nothing.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    SetProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf r = GetScreenViewportRect(true);
    // A viewport covering the left half of a 1920 x 1080 target gives 960 / 1080, about 0.89. A
    // height of zero gives 1 instead of a division by zero.
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    m_ImplicitAspect = true;
    SetProjectionDirty();
}

void Camera::ResetAspectIfImplicit()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

// ---------------------------------------------------------------- rectangles

Rectf Camera::GetTargetRect(bool zeroOrigin) const
{
    // The target texture comes first, then a colour buffer, then the window; without a manager a
    // 128 x 128 rectangle stands in. Textures and buffers start at the origin anyway, so
    // zeroOrigin matters only for the window.
    if (RenderTexture* texture = GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(texture->GetWidth()), float(texture->GetHeight()));
    if (m_TargetColorBuffer != nullptr && IsGfxDevice())
    {
        int width = 0, height = 0;
        GetGfxDevice().GetRenderSurfaceSize(m_TargetColorBuffer, &width, &height);
        return Rectf(0.0f, 0.0f, float(width), float(height));
    }
    RenderManager* manager = GetRenderManagerPtr();
    Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 128.0f, 128.0f);
    if (zeroOrigin)
        window.x = window.y = 0.0f;
    return window;
}

Rectf Camera::GetScreenViewportRect(bool zeroOrigin) const { return ScreenViewportIn(GetTargetRect(zeroOrigin)); }

Rectf Camera::ScreenViewportIn(const Rectf& t) const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // A normalized rectangle (0.5, 0, 0.5, 1) in an 800 x 600 target at the origin becomes (400,
    // 0, 400, 600). The clamp keeps a viewport that reaches past the target inside it.
    Rectf r(v.x * t.width + t.x, v.y * t.height + t.y, v.width * t.width, v.height * t.height);
    r.Clamp(t);
    return r;
}

void Camera::SetScreenViewportRect(const Rectf& pixelRect)
{
    // The reverse of ScreenViewportIn(), measured from a zero origin. A target without area stores
    // an empty rectangle, which IsValidToRender() rejects.
    const Rectf t = GetTargetRect(true);
    if (t.width > 0.0f && t.height > 0.0f)
        SetNormalizedViewportRect(Rectf((pixelRect.x - t.x) / t.width, (pixelRect.y - t.y) / t.height,
                                        pixelRect.width / t.width, pixelRect.height / t.height));
    else
        SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    ResetAspectIfImplicit();
}

Rectf Camera::GetCameraRect() const
{
    // While drawing goes to a texture other than the camera's own target, the whole of that
    // texture is used and the viewport setting is not applied.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(m_CurrentTargetTexture->GetWidth()), float(m_CurrentTargetTexture->GetHeight()));
    return GetScreenViewportRect(false);
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Rectf Camera::GetPixelViewportForConversions() const
{
    // The target rect is found every time (a render texture or the window may change size
    // without telling the camera); only the clamp and the rounding are kept.
    const Rectf target = GetTargetRect(true);
    KeptPixelViewport& kept = m_PixelViewportKept;
    // Both inputs are compared by their bits, so a resized target or a changed viewport setting is
    // noticed without any call to mark it.
    if (!kept.valid || std::memcmp(&kept.target, &target, sizeof(Rectf)) != 0 ||
        std::memcmp(&kept.normalized, &m_NormalizedViewPortRect, sizeof(Rectf)) != 0)
    {
        int r[4];
        RectfToRectInt(ScreenViewportIn(target), r);
        kept.target = target;
        kept.normalized = m_NormalizedViewPortRect;
        kept.pixels = Rectf(float(r[0]), float(r[1]), float(r[2]), float(r[3]));
        kept.valid = true;
    }
    return kept.pixels;
}

// ---------------------------------------------------------------- conversions

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    // Uses the unrounded viewport, as ViewportToScreenPoint() does, so the two undo each other. In
    // a viewport starting at 400 and 400 wide, screen x 600 gives 0.5. The depth in z passes
    // through.
    const Rectf v = GetScreenViewportRect(true);
    return Vector3f((p.x - v.x) / v.width, (p.y - v.y) / v.height, p.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const
{
    const Rectf v = GetScreenViewportRect(true);
    return Vector3f(p.x * v.width + v.x, p.y * v.height + v.y, p.z);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* canProject) const
{
    const Rectf v = GetPixelViewportForConversions();
    Vector3f q;
    const bool ok = GetWorldToClipMatrix().PerspectiveMultiplyPoint3(p, q);
    if (canProject != nullptr)
        *canProject = ok;
    if (!ok)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // Maps -1..1 to pixels: with a viewport 800 wide at x 0, q.x = 0 lands on 400. The returned z
    // is the distance along the camera's forward direction, not the clip depth, and is what
    // ScreenToWorldPoint() expects back.
    return Vector3f((q.x + 1.0f) * v.width * 0.5f + v.x, (q.y + 1.0f) * v.height * 0.5f + v.y,
                    Dot(CameraForward(*this), p - GetPosition()));
}

namespace
{
// What screen-to-world conversion takes from the camera, found once for every point of a call.
class ScreenToWorldConversion
{
public:
    explicit ScreenToWorldConversion(const Camera& camera)
        : m_Viewport(camera.GetPixelViewportForConversions()), m_Position(camera.GetPosition()),
          m_Forward(CameraForward(camera)), m_ClipToWorld(camera.GetClipToWorldMatrixForConversions())
    {
        // A last row other than (0, 0, 0, 1) means the inverse divides by a varying w, so lines
        // through pixels meet at the camera instead of running parallel. At() chooses its formula
        // by this.
        m_Perspective = m_ClipToWorld.Get(3, 0) != 0.0f || m_ClipToWorld.Get(3, 1) != 0.0f ||
                        m_ClipToWorld.Get(3, 2) != 0.0f || m_ClipToWorld.Get(3, 3) != 1.0f;
    }

    // The unprojection of one screen pixel, which every depth in front of it shares.
    struct Unprojected
    {
        Vector3f world;
        float depth = 0.0f;
        bool ok = false;
    };

    Unprojected Unproject(float x, float y) const
    {
        const Rectf& v = m_Viewport;
        // Pixel (400, 300) in an 800 x 600 viewport at the origin becomes (0, 0). The fixed z
        // picks one sample point on the pixel's line, and At() moves along the line from there.
        const Vector3f n((x - v.x) * 2.0f / v.width - 1.0f, (y - v.y) * 2.0f / v.height - 1.0f, 0.95f);
        Unprojected u;
        if (!m_ClipToWorld.PerspectiveMultiplyPoint3(n, u.world))
            return u;
        u.depth = Dot(m_Forward, u.world - m_Position);
        // A NaN depth passes, as the comparison lets it.
        u.ok = !(std::fabs(u.depth) < 1e-6f);
        return u;
    }

    // The world point at depth z in front of an unprojected pixel that has one.
    Vector3f At(const Unprojected& u, float z) const
    {
        // Perspective scales the vector from the camera: with a sample at depth 10, z = 5 gives
        // the point halfway. Orthographic moves the sample back along the forward direction, here
        // by 5, because its lines are parallel.
        if (m_Perspective)
            return m_Position + (u.world - m_Position) * (z / u.depth);
        return u.world - m_Forward * (u.depth - z);
    }

    // The world point at depth p.z in front of screen pixel (p.x, p.y); zero when it has none.
    Vector3f Point(const Vector3f& p, bool* canProject) const
    {
        const Unprojected u = Unproject(p.x, p.y);
        if (canProject != nullptr)
            *canProject = u.ok;
        return u.ok ? At(u, p.z) : Vector3f(0.0f, 0.0f, 0.0f);
    }

private:
    Rectf m_Viewport;
    Vector3f m_Position;
    Vector3f m_Forward;
    // Refers to the inverse kept in the camera, so a conversion is meant for use within one call
    // and must not outlive the camera.
    const Matrix4x4f& m_ClipToWorld;
    bool m_Perspective;
};
}  // namespace

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p, bool* canProject) const
{
    return ScreenToWorldConversion(*this).Point(p, canProject);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    // Has to be the same rounded viewport that WorldToScreenPoint() applied, or the division would
    // not undo it exactly.
    const Rectf v = GetPixelViewportForConversions();
    const Vector3f s = WorldToScreenPoint(p);
    return Vector3f((s.x - v.x) / v.width, (s.y - v.y) / v.height, s.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p) const { return ScreenToWorldPoint(ViewportToScreenPoint(p)); }

Vector3f Camera::ViewportToCameraPoint(const Vector3f& p) const
{
    Matrix4x4f inverseProjection;
    InvertMatrix4x4Full(GetProjectionMatrix().GetPtr(), inverseProjection.GetPtr());
    Vector3f out;
    inverseProjection.PerspectiveMultiplyPoint3(
        Vector3f(2.0f * p.x - 1.0f, 2.0f * p.y - 1.0f, 2.0f * (p.z - m_Near) / m_Far - 1.0f), out);
    // The caller's depth is handed back in place of the unprojected z.
    out.z = p.z;
    return out;
}

void Camera::ScreenPointToRay(const Vector3f& p, CameraRay& out) const
{
    // Both points lie in front of the same pixel: one unprojection serves them.
    const ScreenToWorldConversion conversion(*this);
    const ScreenToWorldConversion::Unprojected u = conversion.Unproject(p.x, p.y);
    if (u.ok)
    {
        // The ray starts on the near plane and not at the camera position. The second point lies
        // one unit deeper, which gives the direction for perspective and orthographic cameras
        // alike.
        const Vector3f a = conversion.At(u, m_Near);
        const Vector3f b = conversion.At(u, m_Near + 1.0f);
        out.origin = a;
        out.direction = Normalize(b - a);
        return;
    }
    // A pixel that cannot be unprojected still yields a usable ray, from the camera position along
    // world +z.
    out.origin = GetPosition();
    out.direction = Vector3f(0.0f, 0.0f, 1.0f);
}

CameraRay Camera::ViewportPointToRay(const Vector3f& p) const { return ScreenPointToRay(ViewportToScreenPoint(p)); }

// Measures the width of the view at the far plane as the distance between the world points of two
// viewport corners that share the same y.
float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    const Rectf v = GetScreenViewportRect(true);
    const Vector3f a = ScreenToWorldPoint(Vector3f(v.x, v.y, m_Far));
    const Vector3f b = ScreenToWorldPoint(Vector3f(v.x + v.width, v.y, m_Far));
    return Magnitude(a - b);
}

// ---------------------------------------------------------------- decisions

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    // Written as negated comparisons so that NaN settings also count as invalid.
    if (!(r.width > 0.00001f) || !(r.height > 0.00001f))
        return false;
    // Rejects a viewport lying wholly outside 0..1, while partial overlap is accepted: x = -0.5
    // with width 1 passes, x = -1 with width 1 does not.
    if (!(r.x < 1.0f) || !(r.x + r.width > 0.0f) || !(r.y < 1.0f) || !(r.y + r.height > 0.0f))
        return false;
    if (!(m_Near < m_Far))
        return false;
    // An orthographic camera may have a near plane at or behind its position; a perspective one
    // needs it in front. A negative size or field of view passes, since only values close to zero
    // are refused.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_Near > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

// Starts from the camera's own setting or, failing that, the player settings, and steps down to
// what the device can run: pre-pass to forward, forward to vertex. A pre-pass request on a device
// with shaderCaps below 20 therefore ends at the vertex path.
int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        path = settings != nullptr ? settings->m_RenderingPath : int(kRenderPathForward);
    }
    const GraphicsCaps& caps = gGraphicsCaps;
    if (path == kRenderPathPrePass)
    {
        // Orthographic cameras do not use the pre-pass path. The shader lookup stands last, so it
        // is skipped once a cheaper test has failed.
        if (!m_Orthographic && caps.shaderCaps >= 30 && RenderTexture::IsAvailable() &&
            caps.supportsRenderTextureFormat[kRTFormatDepth] && caps.hasRenderTargetStencil && !PrePassLightingUnsupported())
            return kRenderPathPrePass;
        path = kRenderPathForward;
    }
    if (path == kRenderPathForward)
        return caps.shaderCaps >= 20 && caps.hasFragmentPrograms ? int(kRenderPathForward) : int(kRenderPathVertex);
    return path;
}

bool Camera::CalculateUsingHDR() const
{
    // With antialiasing on, HDR is kept only when the path that results is pre-pass, so the
    // fallbacks of CalculateRenderingPath() count here too.
    return m_HDR && gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDefaultHDR] &&
           (GetCurrentAntiAliasing() == 0 || CalculateRenderingPath() == kRenderPathPrePass);
}

bool Camera::NeedsBackBufferGrab(bool needsIntermediate) const
{
    // A camera that draws into an intermediate, a texture or a given buffer does not draw into the
    // back buffer, so there is nothing to grab. Otherwise multisampling, or a clear mode other
    // than skybox and solid colour, asks for it.
    if (needsIntermediate || !m_TargetTexture.IsNull() || m_TargetColorBuffer != nullptr)
        return false;
    if (gGraphicsCaps.hasMultiSample && GetCurrentAntiAliasing() > 1)
        return true;
    return m_ClearFlags != kSkybox && m_ClearFlags != kSolidColor;
}

// ---------------------------------------------------------------- targets and state

RenderTexture* Camera::GetTargetTexture() const { return CheckedPPtrCast<RenderTexture>(m_TargetTexture); }

void Camera::SetTargetBuffers(RenderTexture* texture, RenderSurfaceRef color, RenderSurfaceRef depth, RenderTexture* owner)
{
    // Compared by instance ID, with 0 standing for no texture. When both are null the colour and
    // depth buffers decide whether anything changed; with the same texture set again the buffers
    // are not looked at.
    const bool sameTexture = m_TargetTexture.GetInstanceID() == (texture != nullptr ? texture->GetInstanceID() : 0);
    if (sameTexture && (texture != nullptr || (m_TargetColorBuffer == color && m_TargetDepthBuffer == depth)))
        return;
    RenderManager* manager = GetRenderManagerPtr();
    // Both this and hadTarget must be read before the fields change and the camera is removed, as
    // they describe the state being left.
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCameraPtr() == this;
    const bool hadTarget = !m_TargetTexture.IsNull() || m_TargetBuffersOriginatedFrom != nullptr;
    m_TargetTexture = texture;
    m_TargetColorBuffer = color;
    m_TargetDepthBuffer = depth;
    m_TargetBuffersOriginatedFrom = owner;
    if (manager != nullptr && IsAddedToManager())
    {
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
    // Makes the camera current again when it goes from one target to another, so the manager takes
    // up the new target.
    if (manager != nullptr && wasCurrent && hadTarget && (texture != nullptr || owner != nullptr))
        manager->SetCurrentCamera(this);
}

void Camera::SetReplacementShader(Shader* shader, const EngineString& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // The manager sorts cameras when they are added, so an active camera has to be added again.
    // Going through the camera's own functions also flushes the culler and sets the velocity back
    // to zero.
    if (IsActive() && GetEnabled())
    {
        RemoveFromManager();
        AddToManager();
    }
}

void Camera::SetLayerCullDistances(const float distances[kNumLayers])
{
    for (int i = 0; i < kNumLayers; ++i)
        m_LayerCullDistances[i] = distances[i];
}

// The rendering path, HDR, the occlusion flag, layer distances and their spherical flag, the
// sort mode and the implicit-projection flag stay this camera's own.
void Camera::CopyFrom(const Camera& other)
{
    Transform* mine = TransformOf(*this);
    Transform* theirs = TransformOf(other);
    if (mine != nullptr && theirs != nullptr)
    {
        // Position and rotation are copied in world space but the scale is local, so under
        // differently scaled parents the two objects may differ in world size.
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetPosition(theirs->GetPosition());
        mine->SetRotation(theirs->GetRotation());
    }
    if (GetGameObjectPtr() != nullptr && other.GetGameObjectPtr() != nullptr)
        GetGameObject().SetLayer(other.GetGameObject().GetLayer());

    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_Near = other.m_Near;
    m_Far = other.m_Far;
    m_Aspect = other.m_Aspect;
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    // The flags travel with the matrices, so a matrix not yet rebuilt in the other camera is
    // rebuilt here as well. Copying them after the transform means they override whatever moving
    // it did to this camera's flags.
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_TargetColorBuffer = other.m_TargetColorBuffer;
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_TargetBuffersOriginatedFrom = other.m_TargetBuffersOriginatedFrom;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
}

// Replaces the camera's entry in the class table. It has to run before RegisterAllClasses(), which
// passes on the callbacks the table holds at that time.
void RegisterCameraClass()
{
    ClassRegistrationEntry entry;
    entry.classID = Camera::GetClassIDStatic();
    entry.registerClass = &RegisterClassWithTransferSlots<Camera>;
    entry.initializeClass = &Camera::InitializeClass;
    SetClassRegistration(entry);
}

INSTANTIATE_TEMPLATE_TRANSFER(Camera)
