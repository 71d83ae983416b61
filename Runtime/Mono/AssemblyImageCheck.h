#pragma once
// A structural check of a managed assembly image before it is handed to the runtime, which
// trusts its metadata (out-of-range heap or row indexes end the process on its assertions).
// Checked: the PE headers and sections, the CLI header, the metadata root and its streams, the
// table stream's layout, every heap index, blob length and table or coded index of every row,
// and that every method body lies inside its section. Signatures and IL are left to the runtime.
#include <cstddef>

// Null when the image is well formed; otherwise a short reason (static text).
const char* CheckAssemblyImage(const unsigned char* data, size_t size);
