/*
 * Expands the single label list into the constants, their names and their initialisation, which
 * keeps all three in the enum's order.
 */
#include "Runtime/Allocator/MemoryLabels.h"

#define VORNA_LABEL_DEFINE(name) \
    kMem##name##Struct kMem##name = { kMem##name##Id }; \
    kMem##name##TempStruct kMem##name##Temp = { kMem##name##TempId };
VORNA_MEMORY_LABELS(VORNA_LABEL_DEFINE)
#undef VORNA_LABEL_DEFINE

namespace
{
// The separator fills index 86, so that "DefaultTemp" lands on 87 like its id.
const char* const kLabelNames[kMemLabelCount] = {
#define VORNA_LABEL_NAME(name) #name,
    VORNA_MEMORY_LABELS(VORNA_LABEL_NAME)
#undef VORNA_LABEL_NAME
    "MemLabelSeperator",
#define VORNA_LABEL_TEMP_NAME(name) #name "Temp",
    VORNA_MEMORY_LABELS(VORNA_LABEL_TEMP_NAME)
#undef VORNA_LABEL_TEMP_NAME
};
}

void InitializeMemoryLabels()
{
#define VORNA_LABEL_INIT(name) \
    kMem##name.label = kMem##name##Id; \
    kMem##name##Temp.label = kMem##name##TempId;
    VORNA_MEMORY_LABELS(VORNA_LABEL_INIT)
#undef VORNA_LABEL_INIT
}

const char* GetMemoryLabelName(int label)
{
    // Custom labels lie past the table, so they get the empty name.
    if (label < 0 || label >= kMemLabelCount)
        return "";
    return kLabelNames[label];
}
