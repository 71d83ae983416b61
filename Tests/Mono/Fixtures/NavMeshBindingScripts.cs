// Scripts of the navigation binding tests: each answers with a text the native test compares.
using System;
using VornaEngine;

namespace VornaTests
{
    public static class NavMeshCalls
    {
        // "<hit> <distance> <x>" of NavMesh.Raycast from (1, 0, 1) to (4, 0, 5).
        public static string RaycastWithoutMesh()
        {
            NavMeshHit hit;
            bool result = NavMesh.Raycast(new Vector3(1, 0, 1), new Vector3(4, 0, 5), out hit, NavMesh.AllLayers);
            return result + " " + hit.distance.ToString("F2") + " " + hit.position.x.ToString("F2");
        }

        // "<hit> <distance> <x>" of NavMesh.SamplePosition.
        public static string SampleWithoutMesh()
        {
            NavMeshHit hit;
            bool result = NavMesh.SamplePosition(new Vector3(1, 2, 3), out hit, 10.0f, NavMesh.AllLayers);
            return result + " " + float.IsPositiveInfinity(hit.distance) + " " + float.IsPositiveInfinity(hit.position.x);
        }

        // "<status> <corners>" of a new path and of one whose corners were cleared.
        public static string NewPath()
        {
            NavMeshPath path = new NavMeshPath();
            string text = (int)path.status + " " + path.corners.Length;
            path.ClearCorners();
            return text + " " + path.corners.Length;
        }

        // The exceptions of calls on a path destroyed twice.
        public static string DestroyedPath()
        {
            NavMeshPath path = new NavMeshPath();
            path.DestroyNavMeshPath();
            path.DestroyNavMeshPath();
            try
            {
                int status = (int)path.status;
                return "status " + status;
            }
            catch (NullReferenceException)
            {
                return "NullReferenceException";
            }
        }

        // The message of SetPath (null) on the agent given (a wrapper of none): the path is tested first.
        public static string NullPathOnAgent(NavMeshAgent agent)
        {
            try
            {
                agent.SetPath(null);
                return "no exception";
            }
            catch (NullReferenceException e)
            {
                return "NullReferenceException " + e.Message;
            }
        }

        // The link component of OffMeshLinkData naming the instance ID, or "null".
        public static string LinkOfID(int instanceID)
        {
            OffMeshLink link = OffMeshLinkData.GetOffMeshLinkInternal(instanceID);
            return (object)link == null ? "null" : link.GetType().Name;
        }

        // A raycast from whatever thread calls it: its exception's type and message.
        public static string RaycastOnThisThread()
        {
            try
            {
                return RaycastWithoutMesh();
            }
            catch (ArgumentException e)
            {
                return "ArgumentException:" + e.Message;
            }
        }

        // A destroy from whatever thread calls it.
        public static string DestroyOnThisThread(NavMeshPath path)
        {
            path.DestroyNavMeshPath();
            return "destroyed";
        }
    }
}
