using VornaEngine;

// The sample game's script assembly. Spinner carries the turn rate (degrees per second)
// of a spinning object; the sample gains the scene that uses it with scene loading.
public class Spinner : MonoBehaviour
{
    public float degreesPerSecond = 45.0f;
}
