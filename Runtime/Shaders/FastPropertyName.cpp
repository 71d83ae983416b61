/*
 * Interns shader property names into integer ids through one registry guarded by a lock. Init
 * first looks for the text in the map, then among the built-in parameters, and only then hands out
 * a new number; GetName goes the other way. The registry comes into being with the first name and
 * lasts until CleanupNames.
 */
#include "Runtime/Shaders/FastPropertyName.h"
#include <cstring>
#include <map>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/EngineString.h"

namespace
{
// Orders keys by their text; the default comparison would order the pointers.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, int, CStringLess, stl_allocator<std::pair<const char* const, int>, kMemShaderId> > NameMap;

// Built on first use, because names are interned by static initialisers of other files.
Mutex& GetNameLock()
{
    static Mutex s_Lock;
    return s_Lock;
}
NameMap* s_Names = nullptr;
// Not reset by CleanupNames, so a number still held from before is not given to another name.
int s_NextUserID = 0;
void* s_ShaderLibraryRoot = nullptr;
}

void SetShaderLibraryAllocationRoot(void* root) { s_ShaderLibraryRoot = root; }
void* GetShaderLibraryAllocationRoot() { return s_ShaderLibraryRoot; }

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
    {
        index = -1;
        return;
    }
    Mutex::AutoLock lock(GetNameLock());
    // The built-in lookups must be ready before the Find calls below.
    if (s_Names == nullptr)
    {
        s_Names = VORNA_NEW(NameMap, kMemShader)();
        InitializeBuiltinShaderParamNames();
    }
    NameMap::const_iterator it = s_Names->find(name);
    if (it != s_Names->end())
    {
        index = it->second;
        return;
    }
    int row;
    // Built-in ids combine the table's mask with the row: vector row 5 becomes 0x40000005.
    if (FindBuiltinVectorParam(name, &row))
        index = kShaderPropBuiltinVectorMask | row;
    else if (FindBuiltinMatrixParam(name, &row))
        index = kShaderPropBuiltinMatrixMask | row;
    else if (FindBuiltinTextureParam(name, &row))
        index = kShaderPropBuiltinTexEnvMask | row;
    else
        index = s_NextUserID++;
    // The copy belongs to the shader library, not to whatever object is being loaded.
    const bool pushed = PushAllocationRoot(s_ShaderLibraryRoot, false);
    // The map stores only the pointer, so the key needs its own copy, terminator included, that
    // outlives the caller's string.
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VORNA_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    s_Names->insert(std::make_pair(copy, index));
    if (pushed)
        PopAllocationRoot();
}

const char* FastPropertyName::GetName() const
{
    // Tested first because -1 has both top bits set and would otherwise pass for a built-in
    // texture.
    if (index == -1)
        return "<noninit>";
    const char* builtin = nullptr;
    if (IsShaderPropBuiltinVector(index))
        builtin = GetBuiltinVectorParamName(GetBuiltinPropIndex(index));
    else if (IsShaderPropBuiltinMatrix(index))
        builtin = GetBuiltinMatrixParamName(GetBuiltinPropIndex(index));
    else if (IsShaderPropBuiltinTexEnv(index))
        builtin = GetBuiltinTextureParamName(GetBuiltinPropIndex(index));
    if (IsShaderPropBuiltin(index))
        return builtin ? builtin : "<noninit>";
    Mutex::AutoLock lock(GetNameLock());
    if (s_Names != nullptr)
    {
        // The map is keyed by text, so finding an id takes a linear scan. The returned text
        // belongs to the registry and is freed by CleanupNames.
        for (NameMap::const_iterator it = s_Names->begin(); it != s_Names->end(); ++it)
            if (it->second == index)
                return it->first;
    }
    return "<noninit>";
}

void FastPropertyName::CleanupNames()
{
    Mutex::AutoLock lock(GetNameLock());
    if (s_Names == nullptr)
        return;
    for (NameMap::iterator it = s_Names->begin(); it != s_Names->end(); ++it)
        VORNA_FREE(kMemShader, const_cast<char*>(it->first));
    VORNA_DELETE(s_Names, kMemShader);
    s_Names = nullptr;
    CleanupBuiltinShaderParamNames();
}

template<class TransferFunction>
void FastPropertyName::Transfer(TransferFunction& transfer)
{
    EngineString name;
    // Ids depend on the order in which names were first seen in this run, so the text is stored
    // instead.
    if (transfer.IsWriting())
        name = GetName();
    transfer.Transfer(name, "name");
    if (transfer.IsReading())
        Init(name.c_str());
}

INSTANTIATE_TEMPLATE_TRANSFER(FastPropertyName)
