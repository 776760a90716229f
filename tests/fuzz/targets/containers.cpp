// Flattened containers and user-data lists arrive in settings and in files: nothing in them is trusted.
#include "frame/host/codec.h"
#include "frame/host/exporter.h"
#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"

namespace zv::fuzz {
namespace {

constexpr FourCC kCompressorType = "imco"_cc;
constexpr FourCC kDecompressorType = "imdc"_cc;

}  // namespace

void Containers(Bytes input) {
    OwnedHandle flattened;
    if (HostMemBlockFromBytes(input, flattened.Out()) != kOk) return;
    // The verdict is not a gate: the same bytes go on to the list parser and the components even
    // when the check refuses them.
    Ignore(HostAtomCheckContainer(flattened));
    OwnedUserData list;
    if (HostUserDataFromHandle(flattened, list.Out()) == kOk) {
        // Type 0 both starts the walk and ends it, and each step passes the type found before.
        for (FourCC type = HostUserDataNextType(list, 0); type != 0;
             type = HostUserDataNextType(list, type)) {
            Bytes item;
            Ignore(HostUserDataGet(list, type, HostUserDataCountType(list, type), &item));
        }
    }

    ForEachComponent(kExporterType, [&](ComponentInstance exporter) {
        // Whether or not the settings are accepted, the exporter must then hand out its own, which
        // exercises whatever state the load left.
        Ignore(Call(exporter, exporter::SetSettings, flattened));
        OwnedContainer settings;
        Ignore(Call(exporter, exporter::GetSettings, settings.Out()));
    });
    for (const FourCC type : {kCompressorType, kDecompressorType}) {
        ForEachComponent(type, [&](ComponentInstance codec) {
            Ignore(Call(codec, codec::LoadSettings, flattened));
            OwnedHandle settings;
            // A codec fills a block that the caller makes, while an exporter hands out a new
            // container.
            if (HostMemNewBlock(0, settings.Out()) == kOk) Ignore(Call(codec, codec::SaveSettings, settings));
        });
    }
}

}  // namespace zv::fuzz
