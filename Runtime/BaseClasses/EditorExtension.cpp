/*
 * Expands IMPLEMENT_CLASS for EditorExtension, whose constructor is inline.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

IMPLEMENT_CLASS(EditorExtension)
