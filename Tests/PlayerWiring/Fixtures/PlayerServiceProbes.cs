using System.Globalization;
using VornaEngine;

// Scripted primitives: a cube's mesh, material and collider (hit by a ray), a capsule's height.
public class PrimitiveProbe : MonoBehaviour
{
    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(3);
        cube.transform.position = new Vector3(200, 0, 0);
        MeshFilter filter = cube.GetComponent<MeshFilter>();
        Renderer renderer = cube.GetComponent<Renderer>();
        Mesh mesh = filter != null ? filter.sharedMesh : null;
        Material material = renderer != null ? renderer.sharedMaterial : null;
        Debug.Log("Primitive cube mesh: " + (mesh != null ? mesh.name : "none"));
        Debug.Log("Primitive cube material: " + (material != null ? material.name : "none"));
        GameObject capsule = GameObject.CreatePrimitive(1);
        CapsuleCollider collider = capsule.GetComponent<CapsuleCollider>();
        Debug.Log("Primitive capsule height: " + (collider != null ? collider.height.ToString(CultureInfo.InvariantCulture) : "none"));
    }

    // Physics sees the new collider from the next step on.
    void FixedUpdate()
    {
        RaycastHit hit;
        bool hitCube = Physics.Raycast(new Vector3(200, 0, -10), new Vector3(0, 0, 1), out hit, 100.0f)
                       && hit.collider != null && hit.collider.gameObject.name == "Cube";
        Debug.Log("Primitive cube hit by a ray: " + (hitCube ? ("at z " + hit.point.z.ToString(CultureInfo.InvariantCulture)) : "no"));
        enabled = false;
    }
}

// Clips from downloads: a stream of the Ogg Vorbis file at VORNA_AUDIO_STREAM_URL made while it
// still arrives, and a clip of the WAV file at VORNA_AUDIO_URL made once it finished, whose
// samples are read back.
public class AudioDownloadProbe : MonoBehaviour
{
    WWW m_Download;
    WWW m_StreamDownload;
    AudioClip m_Stream;
    AudioClip m_Clip;
    int m_Frames;

    void Start()
    {
        m_Download = new WWW(System.Environment.GetEnvironmentVariable("VORNA_AUDIO_URL"));
        m_StreamDownload = new WWW(System.Environment.GetEnvironmentVariable("VORNA_AUDIO_STREAM_URL"));
        m_Stream = m_StreamDownload.GetAudioClip(false, true, 0);
        Debug.Log("Audio stream clip: " + (m_Stream != null ? "made" : "null"));
    }

    void Update()
    {
        if (m_Download == null)
            return;
        ++m_Frames;
        if (!m_Download.isDone || !m_StreamDownload.isDone)
            return;
        if (m_Clip == null)
        {
            m_Clip = m_Download.GetAudioClip(false, false, 0);
            AudioClip property = m_Download.audioClip;
            Debug.Log("Audio clip property: " + (property != null ? property.samples + " samples" : "null"));
            if (m_Clip == null)
            {
                Debug.Log("Audio clip: null");
                m_Download = null;
                return;
            }
        }
        if ((!m_Clip.isReadyToPlay || (m_Stream != null && !m_Stream.isReadyToPlay)) && m_Frames < 2000)
            return;
        float[] data = new float[4];
        m_Clip.GetData(data, 0);
        string text = "Audio clip: " + m_Clip.samples + " samples, " + m_Clip.channels + " channel, " + m_Clip.frequency + " Hz, ready " + m_Clip.isReadyToPlay + ", first";
        foreach (float value in data)
            text += " " + value.ToString(CultureInfo.InvariantCulture);
        Debug.Log("Audio stream clip ready: " + (m_Stream != null && m_Stream.isReadyToPlay));
        Debug.Log(text);
        m_Download = null;
    }
}

// Screenshots of a scripted cube, written beside the data folder: "cube.png" of a cube facing
// the camera, and of a thin bar across the window's diagonal "plain.png" and "super.png" (super
// size 2); the last line says they were asked for.
public class ScreenshotProbe : MonoBehaviour
{
    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(3);
        if (System.Environment.GetEnvironmentVariable("VORNA_PROBE_BAR") != null)
        {
            cube.transform.localScale = new Vector3(0.02f, 12.0f, 0.02f);
            cube.transform.localEulerAngles = new Vector3(0, 0, 53.0f);
        }
    }

    void Update()
    {
        string folder = Application.dataPath + "/../";
        if (Time.frameCount == 5)
            Application.CaptureScreenshot(folder + "plain.png", 0);
        if (Time.frameCount == 7)
            Application.CaptureScreenshot(folder + "super.png", 2);
        if (Time.frameCount == 10)
            Debug.Log("Probe screenshots asked for");
    }
}

// Clicks on a scripted cube that fills the window's centre.
public class MouseProbe : MonoBehaviour
{
    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(3);
        cube.transform.localScale = new Vector3(3, 3, 1);
        cube.AddComponent<MouseTarget>();
        Debug.Log("Mouse probe ready");
    }
}

public class MouseTarget : MonoBehaviour
{
    int m_Downs, m_Buttons;
    void OnMouseDown() { Debug.Log("OnMouseDown " + (++m_Downs)); }
    void OnMouseUpAsButton() { Debug.Log("OnMouseUpAsButton " + (++m_Buttons)); }
}
