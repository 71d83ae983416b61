#pragma once
// Resizes a vector to n elements so that its capacity is exactly n afterwards.
#include <cstddef>

template<class Vector> void resize_trimmed(Vector& v, size_t n)
{
    const size_t size = v.size();
    if (n == size)
        return;
    if (n > size)
    {
        if (n == v.capacity())
        {
            v.resize(n);
            return;
        }
        Vector grown(v.get_allocator());
        grown.reserve(n);
        grown.assign(v.begin(), v.end());
        grown.resize(n);
        v.swap(grown);
        return;
    }
    Vector shrunk(v.begin(), v.begin() + std::ptrdiff_t(n), v.get_allocator());
    v.swap(shrunk);
}
