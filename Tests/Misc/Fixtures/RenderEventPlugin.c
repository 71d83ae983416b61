/* A native plug-in with a render-event callback only. */
int g_RenderEventCount;
int g_LastRenderEvent;

void VornaRenderEvent(int eventID)
{
    ++g_RenderEventCount;
    g_LastRenderEvent = eventID;
}
