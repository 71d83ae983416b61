#pragma once
// PlayerSettings: the global game manager of context slot 0 (class 129) with the
// game's identity (company and product names), the default window size and
// full-screen mode, the aspect ratios the resolution list offers, the start-up
// dialog rule, run-in-background, log, rendering-path, colour-space and device
// switches and the default cursor. Fields that only other platforms act on are
// read, stored and written unchanged. Main thread only; owned by the manager context.
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"

// The aspect ratios offered in the resolution list. Stored as "4:3", "5:4",
// "16:10", "16:9", "Others"; in memory indexed by AspectRatios::Ratio.
struct AspectRatios
{
    enum Ratio { kOthers = 0, k4x3 = 1, k5x4 = 2, k16x10 = 3, k16x9 = 4, kRatioCount = 5 };
    bool m_Ratios[kRatioCount] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class PlayerSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PlayerSettings, GlobalGameManager)
public:
    PlayerSettings(MemLabelId label, ObjectCreationMode mode);

    // The serialized form, class version 2 (fields in stored order; see the .cpp).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Sets the active colour space from m_ActiveColorSpace when none is set yet.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps m_RenderingPath to 0..2 and m_ActiveColorSpace to 0..1.
    void CheckConsistency() override;

    // Whether a display mode of width x height may be listed: a size near 4:3,
    // 5:4, 16:10 or 16:9 (within 0.05) follows that ratio's flags, every other
    // size (a zero size too) the "Others" flag.
    bool IsSupportedAspectRatio(int width, int height) const;

    // Serialized fields (names as stored, see Transfer).
    bool m_AndroidProfiler;
    int m_DefaultScreenOrientation;
    int m_TargetDevice;
    int m_TargetGlesGraphics;
    int m_TargetResolution;
    int m_AccelerometerFrequency;
    EngineString m_CompanyName;
    EngineString m_ProductName;
    PPtr<Object> m_DefaultCursor;  // a Texture2D
    Vector2f m_CursorHotspot;
    int m_DefaultScreenWidth;
    int m_DefaultScreenHeight;
    int m_DefaultScreenWidthWeb;
    int m_DefaultScreenHeightWeb;
    int m_RenderingPath;
    int m_ActiveColorSpace;        // 0 gamma, 1 linear
    bool m_MTRendering;
    bool m_UseDX11;
    int m_IOSShowActivityIndicatorOnLoading;
    int m_AndroidShowActivityIndicatorOnLoading;
    int m_DisplayResolutionDialog; // 1 always, 2 with a modifier key held, otherwise never
    bool m_AllowedAutorotateToPortrait;
    bool m_AllowedAutorotateToPortraitUpsideDown;
    bool m_AllowedAutorotateToLandscapeRight;
    bool m_AllowedAutorotateToLandscapeLeft;
    bool m_UseOSAutorotation;
    bool m_Use32BitDisplayBuffer;
    bool m_Use24BitDepthBuffer;
    bool m_DefaultIsFullScreen;
    bool m_RunInBackground;
    bool m_CaptureSingleScreen;
    bool m_OverrideIPodMusic;
    bool m_EnableHWStatistics;
    bool m_UsePlayerLog;
    bool m_StripPhysics;
    bool m_ResizableWindow;
    bool m_XboxSkinOnGPU;
    bool m_XboxEnableAvatar;
    bool m_XboxEnableKinect;
    bool m_XboxEnableKinectAutoTracking;
    bool m_XboxEnableFitness;
    int m_MacFullscreenMode;
    unsigned int m_XboxSpeechDB;
    bool m_XboxEnableHeadOrientation;
    int m_WiiHio2Usage;
    int m_WiiLoadingScreenRectPlacement;
    ColorRGBAf m_WiiLoadingScreenBackground;
    int m_WiiLoadingScreenPeriod;
    EngineString m_WiiLoadingScreenFileName;
    Rectf m_WiiLoadingScreenRect;
    AspectRatios m_SupportedAspectRatios;
    EngineString m_IPhoneBundleIdentifier;

    // Runtime values, never stored; empty in this player.
    EngineString m_AbsoluteURL;
    EngineString m_SrcValue;
};

// The services of higher subsystems the settings call; null entries are skipped.
struct PlayerSettingsServices
{
    int (*getActiveColorSpace)() = nullptr;          // -1 while not set
    void (*setActiveColorSpace)(int colorSpace) = nullptr;
    // Installs the texture (null: the system arrow) as the default hardware cursor.
    void (*initializeCursor)(Object* texture, const Vector2f& hotspot) = nullptr;
};
void SetPlayerSettingsServices(const PlayerSettingsServices& services);
const PlayerSettingsServices& GetPlayerSettingsServices();

// The settings of context slot 0; null before the global managers are loaded.
PlayerSettings* GetPlayerSettingsPtr();
PlayerSettings& GetPlayerSettings();

// Replaces the placeholder of class 129 (before RegisterAllClasses). The class's
// register callback also installs its transfer slots; its initialise callback
// registers the field renames, its post-initialise callback sets up the cursor.
void RegisterPlayerSettingsClass();

// Answers for the core's log and data-path callbacks: -1 while no settings exist,
// else "usePlayerLog"; the company and product names (false while no settings exist).
int PlayerSettingsUsePlayerLog();
bool PlayerSettingsCompanyAndProductName(EngineString& companyName, EngineString& productName);
