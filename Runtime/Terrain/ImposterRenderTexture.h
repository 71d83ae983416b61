#pragma once
// ImposterRenderTexture: one render texture ("Tree Imposter Texture", 256 texels high) holding a
// picture of every tree prototype side by side, drawn by a hidden orthographic camera ("Imposter
// Camera") from the viewing camera's pitch and yaw. The pictures are drawn again once the viewing
// camera has turned by a tenth of a degree or more; the billboard shader gets the axes of the
// camera they were drawn with. Without render textures or vertex programs it holds nothing.
// Main thread.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rectf.h"

class Camera;
class MaterialPropertyBlock;
class RenderTexture;
class TreeDatabase;

class ImposterRenderTexture
{
public:
    enum { kTextureHeight = 256, kMaxTextureWidth = 2048 };
    typedef std::vector<Rectf, stl_allocator<Rectf, kMemTerrainId> > Areas;

    explicit ImposterRenderTexture(const TreeDatabase& database);
    // Destroys the camera's game object and the texture.
    ~ImposterRenderTexture();
    ImposterRenderTexture(const ImposterRenderTexture&) = delete;
    ImposterRenderTexture& operator=(const ImposterRenderTexture&) = delete;

    // The atlas width for prototypes of the aspects (width / height, each cut to 1), and their
    // areas in texture coordinates.
    static int LayOut(const float* aspects, size_t count, Areas* areas);
    // DeltaAngle(a, b) in (-pi, pi].
    static float DeltaAngle(float a, float b);
    // Whether the pictures are drawn again for a camera of these Euler angles (radians).
    bool NeedsRedraw(float pitch, float yaw) const;
    // The turn rule alone: a last angle of +infinity, or a turn of a tenth of a degree or more.
    static bool TurnedEnough(float lastPitch, float lastYaw, float pitch, float yaw);
    // (offset, factor) for a pitch in radians.
    static void BillboardOffsets(float pitch, float* offset, float* factor);

    // Draws the pictures again for the camera's view angles when needed; true when it drew.
    bool UpdateImposters(const Camera& camera);
    // (offset, factor) from the last pitch.
    void GetBillboardOffsets(float* offset, float* factor) const;
    // Fills the block with the billboard camera values (nothing without support).
    void SetupBillboardCameraProperties(MaterialPropertyBlock& block, const Vector3f& cameraPosition, float treeDistanceSqr) const;
    void Invalidate();

    bool IsSupported() const { return m_Supported; }
    const Areas& GetAreas() const { return m_Areas; }
    RenderTexture* GetTexture() const { return m_Texture; }
    Camera* GetCamera() const { return m_Camera; }
    float GetLastPitch() const { return m_LastPitch; }
    float GetLastYaw() const { return m_LastYaw; }

private:
    void UpdateImposter(const Rectf& area, int prototype);

    const TreeDatabase& m_Database;
    Areas m_Areas;
    Camera* m_Camera;
    RenderTexture* m_Texture;
    bool m_Supported;
    float m_LastPitch;
    float m_LastYaw;
    Matrix4x4f m_CameraMatrix;
};
