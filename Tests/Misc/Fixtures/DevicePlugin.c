/* A native plug-in with both graphics callbacks; it records how it was called. */
int g_DeviceCalls;
void* g_LastDevice;
int g_LastDeviceKind;
int g_LastDeviceEvent;
int g_RenderEvents[16];
int g_RenderEventCount;

void VornaSetGraphicsDevice(void* device, int deviceKind, int eventKind)
{
    ++g_DeviceCalls;
    g_LastDevice = device;
    g_LastDeviceKind = deviceKind;
    g_LastDeviceEvent = eventKind;
}

void VornaRenderEvent(int eventID)
{
    if (g_RenderEventCount < 16)
        g_RenderEvents[g_RenderEventCount++] = eventID;
}

/* Imported by a test script. */
int VornaTestPluginAnswer(int question)
{
    return question * 2 + 1;
}
