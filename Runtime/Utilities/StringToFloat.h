#pragma once
// Decimal text (optional "-", digits, optional "." and digits; no exponent) to the nearest
// 32-bit float, independent of the C locale. Reading stops at the first byte that does not fit
// the form; 0 when no digit was read.
float StringToFloat(const char* text);
