#pragma once
// The storage field of a generic list, for the transfer of script fields.
#include "PlatformDependent/Win/MonoFunctions.h"

// For type kind 21 (kScriptingTypeGenericInst) whose class is corlib's System.Collections.Generic.List`1: the second
// field the class declares (its item array); null for every other type.
MonoClassField* GetListItemsField(int typeKind, MonoType* type);
