#pragma once
// The transfer slots of the object model's scene classes (game objects,
// components, behaviours, transforms) and of the TagManager.

// Installs the slots of those classes and hands them on to registered classes
// that derive from them without slots of their own. Runs once at start-up,
// after InstallBaseClassTransferSlots.
void InstallSceneClassTransferSlots();
