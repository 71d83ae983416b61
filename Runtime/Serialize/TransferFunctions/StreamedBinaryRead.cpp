#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

void ReportInvalidStoredCount(CachedReader& cache, int count, int minimumElementSize)
{
    // The count cannot be satisfied: report it as a read past the range.
    const size_t position = cache.GetPosition();
    const size_t need = count < 0 ? size_t(0) - 1 - position : size_t(count) * size_t(minimumElementSize);
    cache.CheckReadable(position, need);
    // Positioned past the range so that the caller's size check reports it too.
    if (!cache.IsOutOfBounds())
        ErrorString(Format("The file '%s' is corrupted! Remove it and launch vorna again!\n[Position out of bounds! %zu > %zu]",
                           cache.GetSerializedFilePathName().c_str(), position + need, cache.GetEndPosition()));
}

template class StreamedBinaryRead<false>;
template class StreamedBinaryRead<true>;
