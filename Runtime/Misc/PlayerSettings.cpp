/*
 * Moves the game's settings between memory and their stored form, clamps two of them and answers
 * queries about them. RegisterPlayerSettingsClass hands the class registry three callbacks: one
 * registers the class with its transfer slots, one the field renames, and the last passes on the
 * default cursor. The free functions find the object through GetPlayerSettingsPtr, which asks the
 * manager context on each call, so no pointer is cached here. Colour space and cursor reach other
 * subsystems through s_PlayerSettingsServices, which must be filled before those steps run for
 * them to take effect.
 */
#include "Runtime/Misc/PlayerSettings.h"
#include <cmath>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(PlayerSettings)

namespace
{
PlayerSettingsServices s_PlayerSettingsServices;

// Reference ratios of AspectRatios::k4x3 .. k16x9 (single precision, as listed).
const float kReferenceRatios[AspectRatios::kRatioCount] = {0.0f, 4.0f / 3.0f, 1.25f, 1.6f, 16.0f / 9.0f};
// Absolute difference between width / height and a reference ratio. 4:3 and 5:4 lie only about
// 0.083 apart, so their bands overlap: 1.29 is within 0.05 of both. IsSupportedAspectRatio allows
// for this by testing every ratio.
const float kAspectRatioTolerance = 0.05f;

// Files of older builds store other "targetResolution" codes.
int ConvertStoredTargetResolution(int stored)
{
    // Maps 1 to 6 and 2 to 0 and leaves other codes alone. Neither result is itself converted, so
    // a value that was read, written and read again stays the same.
    if (stored == 1)
        return 6;
    if (stored == 2)
        return 0;
    return stored;
}

int ClampPlayerSetting(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }
}

// The stored order differs from the array order: "Others" is written last but sits at index 0. The
// flags therefore have to go one by one, not as a block copy of m_Ratios.
template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Ratios[k4x3], "4:3");
    transfer.Transfer(m_Ratios[k5x4], "5:4");
    transfer.Transfer(m_Ratios[k16x10], "16:10");
    transfer.Transfer(m_Ratios[k16x9], "16:9");
    transfer.Transfer(m_Ratios[kOthers], "Others");
    transfer.Align();
}

// The numeric and bool fields have no initialisers in the class, so a new one needs an entry here
// or it starts with an indeterminate value. Members not listed rely on their own types' defaults;
// for m_SupportedAspectRatios that means every ratio is allowed.
PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_AndroidProfiler(false),
      m_DefaultScreenOrientation(0),
      m_TargetDevice(2),
      m_TargetGlesGraphics(1),
      m_TargetResolution(0),
      m_AccelerometerFrequency(60),
      m_CursorHotspot(0.0f, 0.0f),
      m_DefaultScreenWidth(1024),
      m_DefaultScreenHeight(768),
      m_DefaultScreenWidthWeb(960),
      m_DefaultScreenHeightWeb(600),
      m_RenderingPath(1),
      m_ActiveColorSpace(0),
      m_MTRendering(true),
      m_UseDX11(false),
      m_IOSShowActivityIndicatorOnLoading(-1),
      m_AndroidShowActivityIndicatorOnLoading(-1),
      m_DisplayResolutionDialog(1),
      m_AllowedAutorotateToPortrait(true),
      m_AllowedAutorotateToPortraitUpsideDown(true),
      m_AllowedAutorotateToLandscapeRight(true),
      m_AllowedAutorotateToLandscapeLeft(true),
      m_UseOSAutorotation(true),
      m_Use32BitDisplayBuffer(true),
      m_Use24BitDepthBuffer(false),
      m_DefaultIsFullScreen(false),
      m_RunInBackground(false),
      m_CaptureSingleScreen(false),
      m_OverrideIPodMusic(false),
      m_EnableHWStatistics(true),
      m_UsePlayerLog(true),
      m_StripPhysics(false),
      m_ResizableWindow(false),
      m_XboxSkinOnGPU(true),
      m_XboxEnableAvatar(false),
      m_XboxEnableKinect(false),
      m_XboxEnableKinectAutoTracking(false),
      m_XboxEnableFitness(false),
      m_MacFullscreenMode(2),
      m_XboxSpeechDB(0),
      m_XboxEnableHeadOrientation(false),
      m_WiiHio2Usage(-1),
      m_WiiLoadingScreenRectPlacement(0),
      m_WiiLoadingScreenBackground(1.0f, 1.0f, 1.0f, 1.0f),
      m_WiiLoadingScreenPeriod(1000),
      m_IPhoneBundleIdentifier("com.Company.ProductName")
{
}

// One template serves reading and writing, so the order of calls is the stored layout. Moving a
// line, renaming a string or dropping an Align changes the format and needs a matching way to read
// existing files. The names are deliberately uneven, some with the "m_" prefix and some without.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(m_TargetDevice, "targetDevice");
    transfer.Transfer(m_TargetGlesGraphics, "targetGlesGraphics");
    transfer.Transfer(m_TargetResolution, "targetResolution");
    // Only reading converts; a write stores the current code as it is.
    if (transfer.IsReading())
        m_TargetResolution = ConvertStoredTargetResolution(m_TargetResolution);
    transfer.Transfer(m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    // The member is declared as PPtr<Object>, so the type string has to be given by hand to record
    // the field as a texture reference.
    transfer.TransferWithTypeString(m_DefaultCursor, "defaultCursor", "PPtr<Texture2D>");
    transfer.Transfer(m_CursorHotspot, "cursorHotspot");
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_UseDX11, "m_UseDX11");
    transfer.Align();
    transfer.Transfer(m_IOSShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(m_AllowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(m_AllowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(m_AllowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(m_AllowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
    transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(m_Use24BitDepthBuffer, "use24BitDepthBuffer");
    transfer.Align();
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    // The spaces and capitals belong to the stored name.
    transfer.Transfer(m_OverrideIPodMusic, "Override IPod Music");
    transfer.Transfer(m_EnableHWStatistics, "enableHWStatistics");
    transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
    transfer.Transfer(m_StripPhysics, "stripPhysics");
    transfer.Transfer(m_ResizableWindow, "resizableWindow");
    transfer.Transfer(m_XboxSkinOnGPU, "xboxSkinOnGPU");
    transfer.Transfer(m_XboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(m_XboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(m_XboxEnableFitness, "xboxEnableFitness");
    transfer.Align();
    transfer.Transfer(m_MacFullscreenMode, "macFullscreenMode");
    transfer.Transfer(m_XboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(m_XboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(m_WiiHio2Usage, "wiiHio2Usage");
    transfer.Transfer(m_WiiLoadingScreenRectPlacement, "wiiLoadingScreenRectPlacement");
    transfer.Transfer(m_WiiLoadingScreenBackground, "wiiLoadingScreenBackground");
    transfer.Transfer(m_WiiLoadingScreenPeriod, "wiiLoadingScreenPeriod");
    transfer.Transfer(m_WiiLoadingScreenFileName, "wiiLoadingScreenFileName");
    transfer.Transfer(m_WiiLoadingScreenRect, "wiiLoadingScreenRect");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(m_IPhoneBundleIdentifier, "iPhoneBundleIdentifier");
}

INSTANTIATE_TEMPLATE_TRANSFER(PlayerSettings)

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values move to the nearest end: a rendering path of 5 becomes 2, and -1 becomes
    // 0.
    m_RenderingPath = ClampPlayerSetting(m_RenderingPath, 0, 2);
    m_ActiveColorSpace = ClampPlayerSetting(m_ActiveColorSpace, 0, 1);
}

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Both entries must be installed, and -1 means no colour space has been chosen yet. A later
    // load of the settings therefore leaves an already active colour space alone.
    if (s_PlayerSettingsServices.getActiveColorSpace != nullptr && s_PlayerSettingsServices.setActiveColorSpace != nullptr &&
        s_PlayerSettingsServices.getActiveColorSpace() == -1)
        s_PlayerSettingsServices.setActiveColorSpace(m_ActiveColorSpace);
}

bool PlayerSettings::IsSupportedAspectRatio(int width, int height) const
{
    bool knownRatioMatched = false;
    // Keeps a zero height out of the division; such sizes drop through to the "Others" flag.
    if (width != 0 && height != 0)
    {
        const float ratio = float(width) / float(height);
        // Starts at k4x3 because entry 0 of kReferenceRatios only fills the kOthers slot. For
        // example, 1366 x 768 gives about 1.779 and matches 16:9, while 1024 x 600 gives about
        // 1.707 and matches nothing.
        for (int i = AspectRatios::k4x3; i <= AspectRatios::k16x9; ++i)
        {
            if (std::fabs(ratio - kReferenceRatios[i]) < kAspectRatioTolerance)
            {
                if (m_SupportedAspectRatios.m_Ratios[i])
                    return true;
                // Keeps looking after a match whose flag is off, since an overlapping ratio may
                // still allow the size: 1290 x 1000 with 4:3 off and 5:4 on is accepted.
                knownRatioMatched = true;
            }
        }
    }
    // A size that matched only disabled ratios is refused even when "Others" is on.
    return knownRatioMatched ? false : m_SupportedAspectRatios.m_Ratios[AspectRatios::kOthers];
}

// Replaces the whole table, so entries left null drop services installed earlier.
void SetPlayerSettingsServices(const PlayerSettingsServices& services) { s_PlayerSettingsServices = services; }
const PlayerSettingsServices& GetPlayerSettingsServices() { return s_PlayerSettingsServices; }

// Gives null both for an empty slot and for an object of another type, so callers need just one
// check.
PlayerSettings* GetPlayerSettingsPtr()
{
    // A placeholder registered under the class ID is not a PlayerSettings object.
    return dynamic_cast<PlayerSettings*>(GetManagerFromContext(ManagerContext::kPlayerSettings));
}

// A reference cannot report absence; code that may run before the settings are loaded should use
// GetPlayerSettingsPtr and test the result.
PlayerSettings& GetPlayerSettings()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    Assert(settings != nullptr);
    return *settings;
}

// The third state lets the caller tell "log switched off" (0) from "not known yet" (-1).
int PlayerSettingsUsePlayerLog()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? (settings->m_UsePlayerLog ? 1 : 0) : -1;
}

// On false both output strings keep what the caller put in them.
bool PlayerSettingsCompanyAndProductName(EngineString& companyName, EngineString& productName)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    companyName = settings->m_CompanyName;
    productName = settings->m_ProductName;
    return true;
}

namespace
{
void RegisterPlayerSettingsWithTransfer()
{
    // The order matters: the class is registered before its type record is looked up, and the one
    // slot is cleared after the slots are installed.
    PlayerSettings::RegisterClass();
    InstallTransferSlots<PlayerSettings>();
    // The byte-swapping writer stores nothing for the settings.
    Object::ClassIDToRTTI(CLASS_PlayerSettings)->transfer.streamedBinaryWriteSwap = nullptr;
}

void InitializePlayerSettingsClass()
{
    // The old name comes first, then the name Transfer uses, so data stored under the old web
    // screen size names still finds its fields.
    SafeBinaryRead::RegisterFieldNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    SafeBinaryRead::RegisterFieldNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

// Needs the settings object to be loaded and initializeCursor to be installed by now; otherwise it
// leaves the cursor alone. With both present the call is made even when no texture is found.
void PostInitializePlayerSettingsClass()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || s_PlayerSettingsServices.initializeCursor == nullptr)
        return;
    // The field is stored as a reference to a texture: another class reads as none (the arrow).
    Object* cursor = PPtrToObjectOfClassID(settings->m_DefaultCursor.GetInstanceID(), ClassID(Texture2D), true);
    s_PlayerSettingsServices.initializeCursor(cursor, settings->m_CursorHotspot);
}
}

// Only fills in the registration entry; the callbacks run later, when the registry invokes them.
void RegisterPlayerSettingsClass()
{
    ClassRegistrationEntry entry;
    entry.classID = CLASS_PlayerSettings;
    entry.registerClass = &RegisterPlayerSettingsWithTransfer;
    entry.initializeClass = &InitializePlayerSettingsClass;
    entry.postInitializeClass = &PostInitializePlayerSettingsClass;
    SetClassRegistration(entry);
}
