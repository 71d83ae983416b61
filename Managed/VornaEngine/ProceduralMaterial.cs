namespace VornaEngine
{
    // A material whose textures a generator computes from its inputs; changes are queued and
    // reach the inputs when the generation worker takes them up.
    public sealed partial class ProceduralMaterial : Material
    {
        public void SetProceduralVector(string inputName, Vector4 inputVector)
        {
            INTERNAL_CALL_SetProceduralVector(this, inputName, ref inputVector);
        }
        public void SetProceduralColor(string inputName, Color inputColor)
        {
            INTERNAL_CALL_SetProceduralColor(this, inputName, ref inputColor);
        }
    }

    // One generated output of a procedural material.
    public sealed partial class ProceduralTexture : Texture {}

    // What a script learns of one input of a procedural material.
    public sealed class ProceduralPropertyDescription
    {
        public string name;
        public string label;
        public string group;
        public int type;
        public bool hasRange;
        public float minimum;
        public float maximum;
        public float step;
        public string[] enumOptions;
    }
}
