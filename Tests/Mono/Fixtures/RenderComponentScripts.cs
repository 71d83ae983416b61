// Scripts of the line, trail, projector, skybox, flare, occlusion, LOD and light probe binding
// tests: each answers a text the native test compares.
using System;
using VornaEngine;

namespace VornaTests
{
    public static class RenderComponentCalls
    {
        public static string SetVertexCount(LineRenderer line, int count)
        {
            line.SetVertexCount(count);
            return "set";
        }
        public static string SetPosition(LineRenderer line, int index, float x)
        {
            line.SetPosition(index, new Vector3(x, 2, 3));
            return "set";
        }
        public static string SetLine(LineRenderer line)
        {
            line.SetColors(new Color(1.5f, -0.2f, 0.5f, 1), new Color(0, 1, 0.25f, 0));
            line.SetWidth(0, 0);
            line.useWorldSpace = false;
            return line.useWorldSpace.ToString();
        }
        public static string Trail(TrailRenderer trail)
        {
            trail.time = -2;
            trail.startWidth = 3;
            trail.endWidth = -1;
            trail.autodestruct = true;
            return trail.time + " " + trail.startWidth + " " + trail.endWidth + " " + trail.autodestruct;
        }

        public static string Projector(Projector projector, Material material)
        {
            projector.orthographicSize = 7;
            projector.orthographic = true;
            string text = projector.orthographic + " ";
            projector.orthographic = false;
            projector.fieldOfView = 200;
            projector.nearClipPlane = 50;
            projector.farClipPlane = 10;
            projector.aspectRatio = 0;
            projector.ignoreLayers = -1;
            projector.material = material;
            text += projector.orthographic + " " + projector.orthographicSize + " " + projector.fieldOfView + " " +
                    projector.nearClipPlane + " " + projector.farClipPlane + " " + projector.aspectRatio + " " +
                    projector.ignoreLayers + " " + (projector.material == material);
            projector.material = null;
            return text + " " + (projector.material == null);
        }

        public static string Skybox(Skybox skybox, Material material)
        {
            skybox.material = material;
            string text = (skybox.material == material) + " ";
            skybox.material = null;
            return text + (skybox.material == null);
        }

        public static string Flare(LensFlare flare, float brightness)
        {
            flare.brightness = brightness;
            flare.color = new Color(0.25f, 0.5f, 1, 1);
            flare.flare = null;
            return flare.brightness + " " + flare.color.g + " " + (flare.flare == null);
        }

        public static string Occlusion(OcclusionArea area, OcclusionPortal portal, bool open)
        {
            area.center = new Vector3(1, 2, 3);
            area.size = new Vector3(-4, 5, 6);
            portal.open = open;
            return area.center.z + " " + area.size.x + " " + portal.open;
        }

        // Levels of the given heights, each with the given renderers; the count and heights after.
        public static string SetLODs(LODGroup group, float[] heights, Renderer[] renderers)
        {
            LOD[] lods = new LOD[heights.Length];
            for (int i = 0; i < heights.Length; ++i)
                lods[i] = new LOD(heights[i], i == 0 ? renderers : null);
            group.SetLODS(lods);
            return group.lodCount.ToString();
        }
        // Levels of the given heights without renderers, nothing read back.
        public static void SetLODsOnly(LODGroup group, float[] heights)
        {
            LOD[] lods = new LOD[heights.Length];
            for (int i = 0; i < heights.Length; ++i)
                lods[i] = new LOD(heights[i], null);
            group.SetLODS(lods);
        }
        public static string ForceLOD(LODGroup group, int index)
        {
            group.ForceLOD(index);
            return "forced";
        }
        public static string Bounds(LODGroup group)
        {
            group.RecalculateBounds();
            Vector3 p = group.localReferencePoint;
            return p.x + " " + p.y + " " + p.z + " " + group.size;
        }

        public static string Probes(LightProbes probes, int writeLength)
        {
            float[] coefficients = probes.coefficients;
            string text = probes.count + " " + probes.cellCount + " " + probes.positions.Length + " " + coefficients.Length;
            try
            {
                float[] write = new float[writeLength];
                for (int i = 0; i < writeLength; ++i)
                    write[i] = i;
                probes.coefficients = write;
                text += " written " + probes.coefficients[writeLength - 1];
            }
            catch (ArgumentException e) { text += " " + e.Message; }
            return text;
        }
        public static string Interpolate(LightProbes probes, int length)
        {
            float[] coefficients = new float[length];
            for (int i = 0; i < length; ++i)
                coefficients[i] = 5;
            try
            {
                probes.GetInterpolatedLightProbe(new Vector3(0, 0, 0), null, coefficients);
            }
            catch (ArgumentException e) { return e.Message; }
            catch (NullReferenceException) { return "NRE"; }
            float sum = 0;
            foreach (float c in coefficients)
                sum += Math.Abs(c);
            return coefficients.Length + " " + sum;
        }
        public static string ProbeGroup(LightProbeGroup group)
        {
            group.probePositions = new Vector3[] { new Vector3(1, 2, 3) };
            return group.probePositions.Length.ToString();
        }
    }
}
