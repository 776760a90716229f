// Imports untrusted bytes the way a program would: recognise, describe, list the metadata and draw.
#include <cmath>

#include "frame/host/data.h"
#include "frame/host/importer.h"
#include "frame/owners.h"
#include "host/test_controls.h"
#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"

namespace zv::fuzz {
namespace {

// Draws at most this many pixels, so that a file that claims a huge image costs no more than a small one.
constexpr double kMostPixels = 256.0 * 256.0;

void ShrinkToFit(ComponentInstance importer) {
    HostRect bounds;
    if (Call(importer, importer::GetDrawBounds, &bounds) != kOk || bounds.IsEmpty()) return;
    const double pixels = double(bounds.Width()) * bounds.Height();
    if (pixels <= kMostPixels) return;
    HostMatrix matrix;
    if (Call(importer, importer::GetMatrix, &matrix) != kOk) return;
    const Fixed factor = HostFixFromDouble(std::sqrt(kMostPixels / pixels));
    HostMatrixScale(&matrix, factor, factor);
    Ignore(Call(importer, importer::SetMatrix, &matrix));
}

void Draw(ComponentInstance importer) {
    ShrinkToFit(importer);
    HostRect bounds;
    if (Call(importer, importer::GetDrawBounds, &bounds) != kOk) return;
    OwnedOffscreen offscreen;
    if (HostImgNewOffscreen(offscreen.Out(), 32, bounds) != kOk) return;
    const PortScope scope(offscreen);
    Ignore(Call(importer, importer::Draw));
}

void Describe(ComponentInstance importer) {
    OwnedDesc desc;
    Ignore(Call(importer, importer::GetImageDesc, desc.Out()));
    uint32_t count = 0;
    Ignore(Call(importer, importer::ImageCount, &count));
    OwnedHandle profile;
    Ignore(Call(importer, importer::GetColorProfile, profile.Out()));
    OwnedUserData metadata;
    if (HostUserDataNew(metadata.Out()) == kOk) Ignore(Call(importer, importer::GetMetadata, metadata));

    Draw(importer);
    {
        const DeliveryScope loaded(/*loads=*/true, /*smallestBands=*/true);
        Draw(importer);
    }
    if (count > 1 && Call(importer, importer::SetImageIndex, count) == kOk) Draw(importer);
}

}  // namespace

void Import(Bytes input) {
    OwnedHandle data;
    OwnedHandle reference;
    if (HostMemBlockFromBytes(input, data.Out()) != kOk) return;
    if (HostDataRefFromHandle(data, reference.Out()) != kOk) return;

    ForEachComponent(kImporterType, [&](ComponentInstance importer) {
        if (Call(importer, importer::SetDataRef, reference, kHandleRef) != kOk) return;
        // A format without a signature is tried on everything, as a file with its extension would be.
        bool isValid = !CallGenericCanDo(importer, importer::Validate.number);
        if (!isValid && (Call(importer, importer::Validate, &isValid) != kOk || !isValid)) return;
        Describe(importer);
    });
}

}  // namespace zv::fuzz
