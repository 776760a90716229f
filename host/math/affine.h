// The host's matrices in floating point, in which it does its arithmetic on them.
#pragma once

#include <optional>

#include "frame/host/math.h"

namespace zv::host {

// (x, y) becomes (a x + c y + tx, b x + d y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine From(const HostMatrix& matrix);
    static Affine FromRects(const HostRect& from, const HostRect& to);
    HostMatrix ToMatrix() const;

    Affine Then(const Affine& next) const;
    std::optional<Affine> Inverse() const;

    // It only moves and scales, and mirrors nothing.
    bool IsUpright() const { return b == 0 && c == 0 && a > 0 && d > 0; }

    double X(double x, double y) const { return a * x + c * y + tx; }
    double Y(double x, double y) const { return b * x + d * y + ty; }

    // As HostMatrixTransformRect.
    bool TransformRect(HostRect* rect) const;
};

}  // namespace zv::host
