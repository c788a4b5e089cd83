#pragma once
// The humaniser's three stages for several voices side by side, one voice
// per lane of a float vector: the single loop's operations in its order,
// lane by lane. Internal linkage, so that a file compiling its loops for
// another instruction set gets a copy of its own.

namespace {

template <class V>
struct HumLanesOf {
    V c;
    V f;
    V s1;
    V s2;
    V s3;

    // The addition d for the input u0 (the stage's input before the first
    // stage memory is taken off).
    V step(V u0) {
        const V u = u0 - s1;
        s1 += c * u;
        const V v = s1 - u - s2;
        s2 += c * v;
        const V w = s2 - v - s3;
        s3 += c * w;
        return f * (s3 - w);
    }
};

} // namespace
