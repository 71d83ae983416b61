using VornaEngine;

// One scene of the sample's second level: the tour's camera stands at viewFrom (relative to this
// object) looking at it for a few seconds while the label shows what the scene shows. Stops are
// visited by their order.
public class ShowcaseStop : MonoBehaviour
{
    public string label = "";
    public int order;
    public Vector3 viewFrom = new Vector3(0, 2, -6);
}
