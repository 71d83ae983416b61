#pragma once
// Installs the engine's binding tables in their slots of the master table; before the
// runtime starts (its start-up registers every installed table).
void InstallScriptingInternalCalls();
