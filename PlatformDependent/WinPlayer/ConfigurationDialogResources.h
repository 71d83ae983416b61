#pragma once
// The player executable's dialog resources: the configuration dialog (9), its "Graphics" (107)
// and "Input" (108) pages and the input capture prompt (109), in dialog units.
enum
{
    kConfigurationDialogID = 9, kGraphicsPageID = 107, kInputPageID = 108, kCapturePromptID = 109,
    kBannerControlID = 1001, kWindowedCheckID = 1009, kResolutionListID = 1010, kQualityListID = 1011,
    kTabControlID = 1016, kInputListID = 1017, kPromptTextID = 1018,
};

// Registers the four templates with the dialog layer (once; later calls do nothing).
void RegisterConfigurationDialogResources();
