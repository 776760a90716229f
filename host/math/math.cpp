/*
 * Works out fixed-point and matrix operations in double and rounds once on the way back. The
 * scalar functions return through HostFixFromDouble, which settles NaN and overflow for them. The
 * matrix functions turn the host matrix into an Affine, combine, invert or classify it there, and
 * convert the result back if they store one.
 */
#include "frame/host/math.h"

#include <cmath>

#include "frame/host/drawing.h"
#include "host/math/affine.h"

namespace zv {

using host::Affine;

// NaN is caught first because clamp would let it through, and casting it to an integer is
// undefined. Anything out of range saturates.
Fixed HostFixFromDouble(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<Fixed>(std::clamp<double>(std::round(value * kFixedOne), INT32_MIN, INT32_MAX));
}

double HostFixToDouble(Fixed value) {
    return double(value) / kFixedOne;
}

Fixed HostFixMultiply(Fixed a, Fixed b) {
    return HostFixFromDouble(HostFixToDouble(a) * HostFixToDouble(b));
}

Fixed HostFixFromRatio(int64_t numerator, int64_t denominator) {
    // A zero denominator saturates by the numerator's sign, so 0/0 gives INT32_MAX.
    if (denominator == 0) return numerator < 0 ? INT32_MIN : INT32_MAX;
    return HostFixFromDouble(double(numerator) / double(denominator));
}

void HostMatrixSetIdentity(HostMatrix* matrix) {
    *matrix = {};
}

MatrixKind HostMatrixType(const HostMatrix& matrix) {
    const Affine affine = Affine::From(matrix);
    if (affine.b != 0 || affine.c != 0) return MatrixKind::kGeneral;
    if (affine.a != 1 || affine.d != 1) return MatrixKind::kScaling;
    return affine.tx != 0 || affine.ty != 0 ? MatrixKind::kTranslation : MatrixKind::kIdentity;
}

bool HostMatrixInvert(const HostMatrix& matrix, HostMatrix* out) {
    const std::optional<Affine> inverse = Affine::From(matrix).Inverse();
    // Without an inverse, `out` keeps its old value.
    if (inverse) *out = inverse->ToMatrix();
    return inverse.has_value();
}

// The fields not named here keep their identity defaults, a = d = 1 and b = c = 0.
void HostMatrixTranslate(HostMatrix* matrix, Fixed dx, Fixed dy) {
    *matrix = Affine::From(*matrix).Then({.tx = HostFixToDouble(dx), .ty = HostFixToDouble(dy)}).ToMatrix();
}

void HostMatrixScale(HostMatrix* matrix, Fixed scaleX, Fixed scaleY) {
    *matrix =
        Affine::From(*matrix).Then({.a = HostFixToDouble(scaleX), .d = HostFixToDouble(scaleY)}).ToMatrix();
}

void HostMatrixMapRects(HostMatrix* matrix, const HostRect& from, const HostRect& to) {
    *matrix = Affine::From(*matrix).Then(Affine::FromRects(from, to)).ToMatrix();
}

HostMatrix HostMatrixFromRects(const HostRect& from, const HostRect& to) {
    return Affine::FromRects(from, to).ToMatrix();
}

bool HostMatrixTransformRect(const HostMatrix& matrix, HostRect* rect) {
    return Affine::From(matrix).TransformRect(rect);
}

void HostDrawMapRect(HostRect* rect, const HostRect& from, const HostRect& to) {
    Affine::FromRects(from, to).TransformRect(rect);
}

}  // namespace zv
