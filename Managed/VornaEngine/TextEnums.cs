namespace VornaEngine
{
    // Where a text's block sits against its position.
    public enum TextAnchor
    {
        UpperLeft = 0, UpperCenter = 1, UpperRight = 2, MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
        LowerLeft = 6, LowerCenter = 7, LowerRight = 8
    }

    // How the lines of a text align with each other.
    public enum TextAlignment { Left = 0, Center = 1, Right = 2 }

    public enum FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 }
}
