#pragma once
// The folders scripts ask for: the data folder, its "StreamingAssets" subfolder and
// the game's per-user persistent and temporary folders. Main thread only.
#include "Runtime/Utilities/EngineString.h"

// The player shell's answers (it sits above this library): the data folder, and the
// player settings' company and product names (false while the settings do not exist).
typedef EngineString (*DataFolderCallback)();
typedef bool (*CompanyAndProductCallback)(EngineString& companyName, EngineString& productName);
// Without callbacks the data folder and both names are empty.
void SetDataPathCallbacks(DataFolderCallback dataFolder, CompanyAndProductCallback companyAndProduct);

// The player settings' company and product names; both empty (and false) without them.
bool GetCompanyAndProductName(EngineString& companyName, EngineString& productName);

EngineString GetAppDataPath();
// Whether the path (absolute, or relative to the current folder) names an existing file of the
// game in its data folder, which the player's writers (profiler log, screenshots) never
// replace: the serialized files ("mainData", "level%d", "*.assets", "*.resource", "*.resS"),
// the log "output_log.txt", and everything below "Managed", "Mono", "Plugins", "Resources" and
// "StreamingAssets". Links on the way are resolved; false without a data folder.
bool IsGameFileInDataFolder(const EngineString& path);
EngineString GetStreamingAssetsPath();
// base/company/product below the per-user data folder (created when missing); empty on failure.
EngineString GetPersistentDataPath();
// The same below the user's temporary folder (GetPrivateCompanyProductPathIn).
EngineString GetTemporaryCachePath();

// Every byte but ASCII letters, digits and white space becomes '_'.
EngineString MakeFolderNameSafe(const EngineString& name);
// The older rule: the byte after each disallowed byte becomes '_' (the disallowed byte stays).
EngineString MakeFolderNameSafeLegacy(const EngineString& name);
// company/product made folder-safe with the legacy or the current rule.
EngineString GetCompanyProductFolder(bool legacy);
// The persistent-folder rule for a base folder: the legacy folder when it exists, else the
// current one, created with its parents; empty when the base is empty or creation fails.
EngineString GetCompanyProductPathIn(const EngineString& base);
// The same path for a shared base folder: each folder below the base must be a real folder of
// this user (missing ones are made with mode 0700). When a link or another user's folder stands
// there, the same folders below "<base>/vorna-<uid>" (private to this user) are used instead and
// the log says so; empty when neither can be used or made.
EngineString GetPrivateCompanyProductPathIn(const EngineString& base);
