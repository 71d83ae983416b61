#pragma once
// Float rectangle: x, y of one corner, width and height.

struct Rectf
{
    float x, y, width, height;

    Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    float GetRight() const { return x + width; }
    float GetBottom() const { return y + height; }

    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }

    // Serialized as "Rectf": version 2, "x", "y", "width", "height" (floats). The transfer templates are instantiated
    // for every transfer function by the serialization library.
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Intersects this rectangle with r; a disjoint pair leaves width or height 0.
    void Clamp(const Rectf& r)
    {
        float right = r.x + r.width < x + width ? r.x + r.width : x + width;
        float bottom = r.y + r.height < y + height ? r.y + r.height : y + height;
        x = x < r.x ? r.x : x;
        y = y < r.y ? r.y : y;
        width = right - x;
        height = bottom - y;
        if (width < 0.0f)
            width = 0.0f;
        if (height < 0.0f)
            height = 0.0f;
    }
};
