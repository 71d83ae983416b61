#pragma once
// GUIContent: the native view of a control's content for one call: text and tooltip (UTF-16,
// usually borrowed from the managed strings) and an optional image. And the placement of an
// image and a text inside a style's content rectangle.
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"

class Texture;

struct GUIContent
{
    UTF16String text;
    UTF16String tooltip;
    Texture* image = nullptr;
};

// Where CalcContentRects puts the image and the text; a rectangle not produced stays empty.
struct GUIContentRects
{
    Rectf image;
    Rectf text;
    Vector2f size;  // the combined content size (W, H)
};

// Places an image of imageSize and a text of textSize in the content rectangle by image
// position (GUIStyle::kImageLeft ...), alignment (anchors 0-8) and content offset. The image is
// scaled down (never up) to fit, whole pixels.
GUIContentRects CalcContentRects(const Rectf& contentRect, Vector2f imageSize, const Vector2f& textSize,
                                 int imagePosition, int alignment, const Vector2f& contentOffset);
