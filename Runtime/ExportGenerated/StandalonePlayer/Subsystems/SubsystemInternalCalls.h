#pragma once
// The binding tables of the rendering and physics subsystems, which the scripting host cannot
// link: the player installs them in their slots of the master table, and the navigation tables
// as the navigation module's table, before the runtime starts
// (its start-up registers every installed table once).
void InstallSubsystemInternalCalls();

struct InternalCallTable;
// The general binding file's table as installed: the audio components' rows, then the
// scripting host's own rows.
const InternalCallTable& GetGeneralInternalCallTable();
