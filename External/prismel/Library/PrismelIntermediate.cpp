/*
 * Deleting an IntermediateShader frees the tree below it from the top down: subshaders, their pass
 * items, then program lists and their subprograms. MakeDefault supplies the block that the bottom
 * scope starts from.
 */
#include "External/prismel/Library/PrismelIntermediate.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace Prismel
{
StateBlock StateBlock::MakeDefault()
{
    // The members not assigned here keep their initialisers from the struct, such as zTest 4 and
    // cull 2.
    StateBlock block;
    block.fogStart = FloatProperty(FastPropertyName("vorna_FogStart"));
    block.fogEnd = FloatProperty(FastPropertyName("vorna_FogEnd"));
    block.fogDensity = FloatProperty(FastPropertyName("vorna_FogDensity"));
    block.fogColor = VectorProperty(FastPropertyName("vorna_FogColor"));
    return block;
}

SubProgramList::~SubProgramList()
{
    for (SubProgram* program : programs)
        VORNA_DELETE(program, kMemShader);
}

PassItem::~PassItem()
{
    for (SubProgramList* list : programs)
        VORNA_DELETE(list, kMemShader);
}

IntSubShader::~IntSubShader()
{
    for (PassItem* item : passes)
        VORNA_DELETE(item, kMemShader);
}

IntermediateShader::~IntermediateShader()
{
    for (IntSubShader* sub : subShaders)
        VORNA_DELETE(sub, kMemShader);
}
}
