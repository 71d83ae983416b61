#pragma once
// Shared test state: the texture IDs issued before any test ran.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

GfxTextureId GetFirstTextureIDOfProcess();
GfxTextureId GetSecondTextureIDOfProcess();
