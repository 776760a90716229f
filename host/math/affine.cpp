/*
 * Does the arithmetic of affine maps in doubles, converting from and to the host's fixed-point
 * matrices at the edges. Points are row vectors, so a chain of maps reads from left to right, and
 * only rectangles are rounded to 16-bit coordinates.
 */
#include "host/math/affine.h"

#include <cmath>

namespace zv::host {
namespace {

// Rounds the span of four values to coordinates; false when it had to be cut.
bool RoundSpan(std::initializer_list<double> values, bool keepsOne, int16_t& begin, int16_t& end) {
    // Halves round up, also below zero: 1.5 gives 2 and -0.5 gives 0. With `keepsOne`, a span from
    // 10.2 to 10.4 becomes 10 to 11 instead of vanishing.
    const double low = std::floor(std::min(values) + 0.5);
    const double high = std::max(std::floor(std::max(values) + 0.5), low + keepsOne);
    begin = static_cast<int16_t>(std::clamp<double>(low, INT16_MIN, INT16_MAX));
    end = static_cast<int16_t>(std::clamp<double>(high, INT16_MIN, INT16_MAX));
    return begin == low && end == high;
}

}  // namespace

Affine Affine::From(const HostMatrix& matrix) {
    const auto at = [&](int row, int column) { return HostFixToDouble(matrix.m[row][column]); };
    return {at(0, 0), at(0, 1), at(1, 0), at(1, 1), at(2, 0), at(2, 1)};
}

Affine Affine::FromRects(const HostRect& from, const HostRect& to) {
    // An empty side has no ratio, so its scale is 1 and the map only shifts.
    const double scaleX = from.Width() != 0 ? double(to.Width()) / from.Width() : 1;
    const double scaleY = from.Height() != 0 ? double(to.Height()) / from.Height() : 1;
    return {scaleX, 0, 0, scaleY, to.left - scaleX * from.left, to.top - scaleY * from.top};
}

HostMatrix Affine::ToMatrix() const {
    const auto fix = HostFixFromDouble;
    return {{{fix(a), fix(b), 0}, {fix(c), fix(d), 0}, {fix(tx), fix(ty), kFractOne}}};
}

Affine Affine::Then(const Affine& next) const {
    return {a * next.a + b * next.c, a * next.b + b * next.d, c * next.a + d * next.c,
            c * next.b + d * next.d, next.X(tx, ty),          next.Y(tx, ty)};
}

std::optional<Affine> Affine::Inverse() const {
    const double determinant = a * d - b * c;
    if (determinant == 0) return {};
    const Affine linear{d / determinant, -b / determinant, -c / determinant, a / determinant};
    // The shift is undone before the linear part: with scale 2 and shift 30, 50 goes to 20 and
    // then 10.
    return Affine{.tx = -tx, .ty = -ty}.Then(linear);
}

bool Affine::TransformRect(HostRect* rect) const {
    // Copies the edges, since the first span overwrites two of them before the second is computed.
    const auto [top, left, bottom, right] = *rect;
    const bool keepsOne = !rect->IsEmpty();
    const bool fitsAcross = RoundSpan({X(left, top), X(right, top), X(left, bottom), X(right, bottom)},
                                      keepsOne, rect->left, rect->right);
    const bool fitsDown = RoundSpan({Y(left, top), Y(right, top), Y(left, bottom), Y(right, bottom)},
                                    keepsOne, rect->top, rect->bottom);
    return fitsAcross && fitsDown;
}

}  // namespace zv::host
