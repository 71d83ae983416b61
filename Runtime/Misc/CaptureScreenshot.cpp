/*
 * Turns queued requests into PNG files: QueueScreenshot normalises and stores a request, and
 * UpdateCaptureScreenshot later takes the whole list, checks the target path, captures and writes.
 * A factor of 0 or 1 reads the window back once; from 2 up CaptureSuperSize shifts the on-screen
 * cameras, renders and reads tile after tile, and puts the changed state back before it returns.
 * Cameras are reached through a table of function pointers that must be set beforehand for the
 * shifts to take effect. The requests and the table are plain globals without a lock.
 */
#include "Runtime/Misc/CaptureScreenshot.h"
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>
#include <sys/stat.h>
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLogStream.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Members may be null, so a pointer is tested before the call through it.
ScreenshotCameraServices gScreenshotCameras;

struct PendingScreenshot
{
    EngineString path;
    int superSize = 0;
};
// Every request of a frame is taken (up to a bound; the ones beyond are named and dropped).
const size_t kMaxScreenshotsPerFrame = 16;
std::vector<PendingScreenshot> gPendingScreenshots;

// Why a screenshot is not written at path, before anything is captured: null when it may be.
// The file itself is opened without following a link (WritePNGFile).
const char* ScreenshotRefusal(const EngineString& path)
{
    struct stat info;
    // lstat looks at a link itself, where stat would follow it. A failure, as for a file that does
    // not exist yet, counts as no refusal; a path that is unusable for another reason then fails
    // when the PNG is written.
    if (lstat(path.c_str(), &info) != 0)
        return nullptr;
    // Tested before the regular-file check, which would also reject a link but name a less exact
    // reason.
    if (S_ISLNK(info.st_mode))
        return "is a link";
    if (!S_ISREG(info.st_mode))
        return "is not a regular file";
    if (IsGameFileInDataFolder(path))
        return "is a file of the game's data folder";
    return nullptr;
}

// Holds an ID and not a pointer, because the renders between saving and restoring may destroy the
// camera.
struct SavedCamera
{
    int instanceID;
    Rectf viewport;
};

struct SavedTexture
{
    int instanceID;
    float mipBias;
};

// Without the exists service no camera counts as existing, so cameras are neither shifted nor
// restored.
bool CameraExists(int instanceID)
{
    return gScreenshotCameras.exists != nullptr && gScreenshotCameras.exists(instanceID);
}

Rectf ScreenshotWindowRect()
{
    if (gScreenshotCameras.getWindowRect != nullptr)
        return gScreenshotCameras.getWindowRect();
    if (ScreenManager* screen = GetScreenManagerPtr())
        return Rectf(0.0f, 0.0f, float(screen->GetWidth()), float(screen->GetHeight()));
    return Rectf();
}

void ResetCameraProjection(int instanceID)
{
    if (gScreenshotCameras.resetProjectionMatrix != nullptr)
        gScreenshotCameras.resetProjectionMatrix(instanceID);
}

// Moves each camera's projection by the sub-pixel offset of tile (row, column).
void OffsetCameraProjections(const dynamic_array<SavedCamera>& cameras, int n, int row, int column)
{
    const ScreenshotCameraServices& s = gScreenshotCameras;
    for (const SavedCamera& camera : cameras)
    {
        if (!CameraExists(camera.instanceID))
            continue;
        // The matrix read below has to be the unshifted one; without this reset the offsets of
        // successive tiles would add up.
        ResetCameraProjection(camera.instanceID);
        if (s.getScreenViewportRect == nullptr || s.getProjectionMatrix == nullptr || s.setProjectionMatrix == nullptr)
            continue;
        // Tile (row, column) samples each pixel at the centre of its sub-pixel: (column + 0.5) / n
        // across it. Offsets of column / n would sample every tile half a sub-pixel too far,
        // shifting the whole picture by that much against a render at n times the size.
        const Rectf pixels = s.getScreenViewportRect(camera.instanceID);
        // With n = 2 and a viewport 100 pixels wide, column 0 gives (0.25 - 0.5) / 50 = -0.005 and
        // column 1 gives 0.005. That is a quarter pixel to either side, in clip units where the
        // full width spans 2.
        const float dx = ((float(column) + 0.5f) / float(n) - 0.5f) / (pixels.width * 0.5f);
        const float dy = ((float(row) + 0.5f) / float(n) - 0.5f) / (pixels.height * 0.5f);
        Matrix4x4f projection = s.getProjectionMatrix(camera.instanceID);
        // Both branches move the picture by (-dx, -dy). An orthographic matrix takes that in its
        // translation; in a perspective one the term is multiplied by view z and then divided by w
        // = -z, which turns the added dx into -dx at any depth.
        if (s.isOrthographic != nullptr && s.isOrthographic(camera.instanceID))
        {
            projection.m_Data[12] -= dx;
            projection.m_Data[13] -= dy;
        }
        else
        {
            projection.m_Data[8] += dx;
            projection.m_Data[9] += dy;
        }
        s.setProjectionMatrix(camera.instanceID, projection);
    }
}

// Renders n x n tiles of w x h pixels. The early returns come before any global state is changed;
// from the aniso limits on, control has to reach the restoring code below.
bool CaptureSuperSize(int n, int x, int y, int w, int h, Image& result)
{
    const ScreenshotCameraServices& s = gScreenshotCameras;
    // The result's sides and bytes in 64 bits: a refused size ends the capture.
    if ((long long)w * n > INT_MAX || (long long)h * n > INT_MAX)
        return false;
    result.Reformat(w * n, h * n, kTexFormatRGBA32, true);
    if (result.IsEmpty())
        return false;
    // One row of renders is kept and interleaved at once, so the result is written row by row.
    Image rowTiles(w, h * n, kTexFormatRGBA32);
    if (rowTiles.IsEmpty())
    {
        result.Reformat(0, 0, kTexFormatRGBA32, true);
        return false;
    }

    dynamic_array<SavedCamera> cameras(kMemTextureTemp);
    if (s.getOnScreenCameras != nullptr)
    {
        dynamic_array<int> ids(kMemTextureTemp);
        s.getOnScreenCameras(ids);
        for (int id : ids)
        {
            const SavedCamera saved = { id, s.getNormalizedViewportRect != nullptr ? s.getNormalizedViewportRect(id) : Rectf() };
            cameras.push_back(saved);
        }
    }

    // Tiles are rendered at window size but the result is n times finer, so mip selection is moved
    // by -log2(n), and by one more level for sharpness: n = 4 gives -3.
    const float bias = float(-std::log(double(n)) / std::log(2.0) - 1.0);
    int savedMinAniso = 0, savedMaxAniso = 0;
    Texture::GetGlobalAnisoLimits(savedMinAniso, savedMaxAniso);
    Texture::SetGlobalAnisoLimits(16, 16);
    dynamic_array<SavedTexture> textures(kMemTextureTemp);
    std::vector<Object*> found;
    Object::FindObjectsOfType(ClassID(Texture), &found);
    for (Object* object : found)
    {
        Texture& texture = static_cast<Texture&>(*object);
        // The bias is saved before it is changed, and by value: adding and later subtracting a
        // float could leave a rounding difference.
        const SavedTexture saved = { texture.GetInstanceID(), texture.GetSettings().m_MipBias };
        textures.push_back(saved);
        if (texture.HasMipMap())
            texture.GetSettings().m_MipBias += bias;
        // Applied to textures without mip maps too, since the global aniso limits have changed for
        // them as well.
        texture.ApplySettings();
    }

    const PlayerLoopServices& loop = GetPlayerLoopServices();
    // A failed read ends both loops through this flag rather than a return, so that the restoring
    // code still runs.
    bool readAll = true;
    for (int row = 0; row < n && readAll; ++row)
    {
        for (int column = 0; column < n && readAll; ++column)
        {
            OffsetCameraProjections(cameras, n, row, column);
            if (loop.camera.renderCameras != nullptr)
                loop.camera.renderCameras();
            if (loop.gui.repaintAll != nullptr)
                loop.gui.repaintAll();
            // Tile number column starts at row column * h of the stack, the layout
            // InterleaveScreenshotRow reads.
            readAll = GetGfxDevice().CaptureScreenshot(x, y, w, h, rowTiles.GetRowPtr(column * h));
        }
        if (readAll)
            InterleaveScreenshotRow(rowTiles, result, n, row);
    }

    // The limits go back first, so that the ApplySettings calls below work with the saved ones.
    Texture::SetGlobalAnisoLimits(savedMinAniso, savedMaxAniso);
    for (const SavedTexture& saved : textures)
    {
        // Looked up again by ID: a texture destroyed during the renders gives null and is skipped.
        if (Texture* texture = static_cast<Texture*>(Object::IDToPointer(saved.instanceID)))
        {
            texture->GetSettings().m_MipBias = saved.mipBias;
            texture->ApplySettings();
        }
    }
    for (const SavedCamera& camera : cameras)
    {
        if (!CameraExists(camera.instanceID))
            continue;
        if (s.setNormalizedViewportRect != nullptr)
            s.setNormalizedViewportRect(camera.instanceID, camera.viewport);
        // Drops the offset of the last tile, which the camera would otherwise keep in the
        // following frames.
        ResetCameraProjection(camera.instanceID);
    }
    // A broken tile makes a broken image: nothing is returned rather than a partial one.
    if (!readAll)
        result.Reformat(0, 0, kTexFormatRGBA32, true);
    return readAll;
}
}

void SetScreenshotCameraServices(const ScreenshotCameraServices& services) { gScreenshotCameras = services; }
const ScreenshotCameraServices& GetScreenshotCameraServices() { return gScreenshotCameras; }

void QueueScreenshot(const EngineString& path, int superSize)
{
    PendingScreenshot request;
    // Made absolute before the comparison below, so that a relative and a full spelling of one
    // file match.
    request.path = PathToAbsolutePath(path);
    request.superSize = superSize < 0 ? 0 : superSize > kMaxScreenshotSuperSize ? kMaxScreenshotSuperSize : superSize;
    // The same path twice in one frame is one file: the later request stands.
    for (PendingScreenshot& pending : gPendingScreenshots)
        if (pending.path == request.path)
        {
            // Takes over the earlier request's place, so a repeated path succeeds even when the
            // list is full.
            pending = request;
            return;
        }
    if (gPendingScreenshots.size() >= kMaxScreenshotsPerFrame)
    {
        ErrorString(Format("Failed to store screen shot '%s': %d are already requested for this frame.", request.path.c_str(),
                           int(kMaxScreenshotsPerFrame)));
        return;
    }
    gPendingScreenshots.push_back(request);
}

namespace
{
// The reproduction log's screenshots are never super-sampled.
void QueueReproductionScreenshot(const EngineString& path) { QueueScreenshot(path, 0); }
}

void InstallCaptureScreenshotServices()
{
    // The installed table is copied, changed in one member and set again, which keeps the services
    // others have put there.
    PlayerLoopLoadingServices loading = GetPlayerLoopServices().loading;
    loading.updateCaptureScreenshot = &UpdateCaptureScreenshot;
    SetPlayerLoopServices(loading);
    ReproductionLogServices reproduction = GetReproductionLogServices();
    reproduction.queueScreenshot = &QueueReproductionScreenshot;
    SetReproductionLogServices(reproduction);
}

bool IsScreenshotPending() { return !gPendingScreenshots.empty(); }

void InterleaveScreenshotRow(const ImageReference& rowTiles, ImageReference& result, int n, int row)
{
    const int w = rowTiles.GetWidth();
    const int h = rowTiles.GetHeight() / n;
    for (int py = 0; py < h; ++py)
    {
        UInt32* destination = reinterpret_cast<UInt32*>(result.GetRowPtr(py * n + row));
        for (int j = 0; j < n; ++j)
        {
            const UInt32* source = reinterpret_cast<const UInt32*>(rowTiles.GetRowPtr(j * h + py));
            // With n = 2, pixel 2 of tile 1 goes to column 2 * 2 + 1 = 5. One call fills every
            // n-th row of the result, so n calls with row 0 to n - 1 complete it.
            for (int px = 0; px < w; ++px)
                destination[px * n + j] = source[px];
        }
    }
}

bool CaptureScreenshotImage(int superSize, Image& image)
{
    const Rectf window = ScreenshotWindowRect();
    const int x = int(window.x), y = int(window.y), w = int(window.width), h = int(window.height);
    if (superSize >= 2)
        return CaptureSuperSize(superSize, x, y, w, h, image);
    image.Reformat(w, h, kTexFormatRGBA32, true);
    // Covers a failed allocation and a window without area alike.
    if (image.IsEmpty())
        return false;
    if (GetGfxDevice().CaptureScreenshot(x, y, w, h, image.GetImageData()))
        return true;
    image.Reformat(0, 0, kTexFormatRGBA32, true);
    return false;
}

void UpdateCaptureScreenshot()
{
    std::vector<PendingScreenshot> requests;
    // The list is emptied before any work: a super-size capture runs cameras and GUI again, and a
    // request queued from there waits for the next call instead of changing the list being walked.
    requests.swap(gPendingScreenshots);
    for (const PendingScreenshot& request : requests)
    {
        // Checked before the capture, so a refused path costs no rendering; the remaining requests
        // still run.
        if (const char* refusal = ScreenshotRefusal(request.path))
        {
            ErrorString(Format("Failed to store screen shot '%s': it %s.", request.path.c_str(), refusal));
            continue;
        }
        Image image;
        if (CaptureScreenshotImage(request.superSize, image))
        {
            // Drops the alpha channel, so whatever the frame left there cannot make the PNG
            // transparent.
            image.ReformatImage(image.GetWidth(), image.GetHeight(), kTexFormatRGB24);
            if (!WritePNGFile(image, request.path))
                ErrorString("Failed to store screen shot");
        }
        else
            ErrorString("Failed to capture screen shot");
    }
}
