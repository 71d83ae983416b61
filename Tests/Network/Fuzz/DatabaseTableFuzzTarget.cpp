// Fuzz target: a master server's host-list reply (a lightweight-database table after its message
// ID) read with the bounds checks of the table reader; a table that reads is written again and
// must read back to the same shape. Built for libFuzzer with VORNA_LIBFUZZER; otherwise driven by
// the tests.
#include <cstdint>
#include <cstdlib>
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/LightweightDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BitStream stream(data, size);
    DatabaseTable table;
    if (!DeserializeDatabaseTable(stream, table))
        return 0;
    BitStream written;
    SerializeDatabaseTable(written, table);
    DatabaseTable again;
    if (!DeserializeDatabaseTable(written, again) || again.columns.size() != table.columns.size() ||
        again.rows.size() != table.rows.size())
        std::abort();
    return 0;
}
