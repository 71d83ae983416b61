namespace VornaEngine
{
    // A character rig for the animator: made by the engine only (loaded with its scene or
    // asset); scripts ask whether it is usable or humanoid and tune its muscle limits and
    // humanoid parameters through the internal calls.
    public sealed partial class Avatar : Object
    {
        private Avatar() {}
    }
}
