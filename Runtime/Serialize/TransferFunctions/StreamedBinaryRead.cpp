#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

void ReportInvalidStoredCount(CachedReader& cache, int count, int minimumElementSize)
{
    // Reported as the read the count asks for, which ends past the range (or
    // past the address space for a negative count).
    const size_t position = cache.GetPosition();
    const size_t need = count < 0 ? ~size_t(0) - position : size_t(count) * size_t(minimumElementSize);
    cache.CheckReadable(position, need);
}

template class StreamedBinaryRead<false>;
template class StreamedBinaryRead<true>;
