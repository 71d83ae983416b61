#pragma once
// Memory labels: every heap allocation names one. A label is a plain 32-bit
// index into the memory manager's label table.
//   0-85     the labels of MemoryLabelList.h
//   86       the separator "MemLabelSeperator"
//   87-172   the Temp twin of label n is n + 87
//   173      the label count (no allocator); above it: custom labels
#include "Runtime/Allocator/MemoryLabelList.h"

// Fixed underlying type: custom labels above the count are valid values too.
enum MemLabelIdentifier : int
{
#define VORNA_LABEL_ID(name) kMem##name##Id,
    VORNA_MEMORY_LABELS(VORNA_LABEL_ID)
#undef VORNA_LABEL_ID
    kMemLabelSeperatorId,
#define VORNA_LABEL_TEMP_ID(name) kMem##name##TempId,
    VORNA_MEMORY_LABELS(VORNA_LABEL_TEMP_ID)
#undef VORNA_LABEL_TEMP_ID
    kMemLabelCount
};

static_assert(kMemLabelSeperatorId == 86, "label table layout");
static_assert(kMemDefaultTempId == 87, "label table layout");
static_assert(kMemLabelCount == 173, "label table layout");

enum { kMemTempLabelOffset = kMemDefaultTempId - kMemDefaultId };

// The value passed to every allocation routine.
struct MemLabelId
{
    MemLabelIdentifier label;

    constexpr MemLabelId() : label(kMemDefaultId) {}
    constexpr explicit MemLabelId(MemLabelIdentifier id) : label(id) {}
    constexpr explicit MemLabelId(int id) : label(static_cast<MemLabelIdentifier>(id)) {}
    constexpr bool operator==(MemLabelId o) const { return label == o.label; }
    constexpr bool operator!=(MemLabelId o) const { return label != o.label; }
};

// Each label is exported as a constant of its own struct type that converts to
// MemLabelId. The constants are filled by InitializeMemoryLabels (run inside the
// first GetMemoryManager), so they hold their values before the first allocation.
#define VORNA_LABEL_STRUCT(name) \
    struct kMem##name##Struct { MemLabelIdentifier label; operator MemLabelId() const { return MemLabelId(label); } }; \
    extern kMem##name##Struct kMem##name; \
    struct kMem##name##TempStruct { MemLabelIdentifier label; operator MemLabelId() const { return MemLabelId(label); } }; \
    extern kMem##name##TempStruct kMem##name##Temp;
VORNA_MEMORY_LABELS(VORNA_LABEL_STRUCT)
#undef VORNA_LABEL_STRUCT

// Stores i into the i-th label constant and i + 87 into its Temp twin.
void InitializeMemoryLabels();

// The label's name for reports ("Default", "MemLabelSeperator", "DefaultTemp"); "" outside 0-172.
const char* GetMemoryLabelName(int label);

inline bool IsTempLabel(MemLabelId label) { return label.label > kMemLabelSeperatorId && label.label < kMemLabelCount; }
