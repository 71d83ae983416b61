#pragma once
// Result codes of the component interfaces, on their own for headers that need nothing else.
#include <cstdint>

typedef int32_t HRESULT;
enum : HRESULT
{
    S_OK = 0,
    S_FALSE = 1,
    CO_E_NOTINITIALIZED = HRESULT(0x800401F0u),
    E_FAIL = HRESULT(0x80004005u),
    E_NOINTERFACE = HRESULT(0x80004002u),
    E_INVALIDARG = HRESULT(0x80070057u),
    E_OUTOFMEMORY = HRESULT(0x8007000Eu),
};
