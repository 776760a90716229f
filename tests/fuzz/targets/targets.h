// What the fuzz targets run on one input. The same functions replay the inputs that once went wrong, so a
// target is a plain function of its bytes: whatever the bytes, it must end, with any result, and leave
// nothing of the host's behind.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/host/types.h"

namespace zv::fuzz {

using Target = void (*)(Bytes input);

// Every importer whose Validate accepts the bytes (or, for a format without a signature, the one the first
// byte chooses) describes, lists and draws them: from memory, and through the data-loading procedure in the
// smallest bands.
void Import(Bytes input);

// Any description with any data, into whichever decompressor the first byte chooses. The input is that byte,
// a big-endian u16 length, a stored description of that length, then the data.
void Decompress(Bytes input);

// Flattened atom containers and user-data lists, and the same bytes as settings for every exporter and codec.
void Containers(Bytes input);

// A descriptor into the text movie importer, and the track it makes out through the text exporter.
void Descriptor(Bytes input);

// A text sample and its description, which need not agree, into the text exporter. The input is a big-endian
// u16 length, the description of that length, then the sample.
void TextSamples(Bytes input);

// JPEG data that the JFIF exporter passes through. The input is a big-endian u16 width and height, then the
// data.
void PassThrough(Bytes input);

// PICT data, without the 512 bytes that precede it in a file, played by the host into a small offscreen.
void Pictures(Bytes input);

struct NamedTarget {
    std::string name;
    Target run;
};

inline void PrintTo(const NamedTarget& target, std::ostream* out) {
    *out << target.name;
}

// All of them, by the names that scripts/fuzz and the replayed inputs' folders use.
const std::vector<NamedTarget>& AllTargets();

// Runs the target on the input, and answers what it left behind, if anything. What a first run leaves may be
// state that a component keeps for all its instances (tables built once), so such an input runs again, and
// only what that second run leaves counts.
std::optional<std::string> RunAndFindLeak(Target target, Bytes input);

// Small valid inputs for a target, from the components themselves: the files that each exporter writes of
// a few images, and the settings that each component hands out.
std::vector<std::vector<uint8_t>> Seeds(const std::string& target);

}  // namespace zv::fuzz
