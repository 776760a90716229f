// Fixed-point numbers and matrices. Results are rounded to nearest, and saturate where they do not fit.
#pragma once

#include "frame/host/types.h"

namespace zv {

// 2.30 fixed point.
using Fract = int32_t;
inline constexpr Fract kFractOne = 0x40000000;

Fixed HostFixMultiply(Fixed a, Fixed b);
// numerator / denominator as a Fixed, of two integers or of two Fixed values alike.
Fixed HostFixFromRatio(int64_t numerator, int64_t denominator);
Fixed HostFixFromDouble(double value);
double HostFixToDouble(Fixed value);

// A point is the row (x, y, 1), multiplied from the left. The third column is Fract; the host's matrices are
// affine, so it stays (0, 0, 1).
struct HostMatrix {
    Fixed m[3][3] = {{kFixedOne, 0, 0}, {0, kFixedOne, 0}, {0, 0, kFractOne}};
};

enum class MatrixKind : int8_t { kIdentity, kTranslation, kScaling, kGeneral };

void HostMatrixSetIdentity(HostMatrix* matrix);
MatrixKind HostMatrixType(const HostMatrix& matrix);
bool HostMatrixInvert(const HostMatrix& matrix, HostMatrix* out);

// These apply a further step after the matrix.
void HostMatrixTranslate(HostMatrix* matrix, Fixed dx, Fixed dy);
void HostMatrixScale(HostMatrix* matrix, Fixed scaleX, Fixed scaleY);  // about the origin
void HostMatrixMapRects(HostMatrix* matrix, const HostRect& from, const HostRect& to);

HostMatrix HostMatrixFromRects(const HostRect& from, const HostRect& to);

// Replaces the rectangle by the bounds of its image, which are empty only if the rectangle was. False when
// they had to be cut to the range of a coordinate.
bool HostMatrixTransformRect(const HostMatrix& matrix, HostRect* rect);

}  // namespace zv
