using System;

namespace VornaEngine
{
    // Serializes a private field of a script.
    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class SerializeField : Attribute {}

    // Keeps a serialized field out of the inspector.
    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class HideInInspector : Attribute {}

    // Serializes every private field of the class it marks.
    [AttributeUsage(AttributeTargets.Class, Inherited = true)]
    public sealed class SerializePrivateVariables : Attribute {}
}
