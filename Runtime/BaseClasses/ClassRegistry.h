#pragma once
// Class registration at start-up: the per-class callback table and the explicit
// table of every class of the player (RegisterAllClasses). Classes whose
// subsystem is not linked are placeholders with the right ID, name, base and
// abstract flag; the subsystem that owns a class replaces its entry with
// SetClassRegistration before RegisterAllClasses runs.
#include "Runtime/BaseClasses/Object.h"

typedef void ClassCallback();

struct ClassRegistrationEntry
{
    int classID = -1;
    ClassCallback* registerClass = nullptr;
    ClassCallback* initializeClass = nullptr;
    ClassCallback* postInitializeClass = nullptr;
    ClassCallback* cleanupClass = nullptr;
};

// Passed through RegisterAllClasses to the modules' class registration.
struct ClassRegistrationContext
{
};

// Stores the class's four callbacks (each may be null); a class ID entered twice
// logs "ClassID: %d is already registered. ClassID's have to be unique" and the
// later callbacks win.
void RegisterInitializeClassCallback(int classID, ClassCallback* registerClass, ClassCallback* initializeClass,
                                     ClassCallback* postInitializeClass, ClassCallback* cleanupClass);

// Sets the maximum class ID (221) and enters every class of the table, then the modules' classes.
void RegisterAllClasses();

// Replaces the registration of a class of the table (its owner's real class in
// place of the placeholder). False, with an error, for a class ID the table lacks.
bool SetClassRegistration(const ClassRegistrationEntry& entry);
// The table's entry for a class, null when the table has none.
const ClassRegistrationEntry* GetClassRegistration(int classID);
// Enters the table's classes of the navigation module (its module registration calls this).
void RegisterNavigationModuleClasses(ClassRegistrationContext& context);
