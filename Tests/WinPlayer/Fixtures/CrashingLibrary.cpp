// A library whose only function faults, so the crash's module is this library's file.
volatile int* volatile g_LowAddress = reinterpret_cast<volatile int*>(0x10);

extern "C" __attribute__((visibility("default"), noinline)) void CrashInsideLibrary()
{
    *g_LowAddress = 1;
}
