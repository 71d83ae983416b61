#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

template class StreamedBinaryWrite<false>;
template class StreamedBinaryWrite<true>;
