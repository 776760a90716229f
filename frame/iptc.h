// IPTC-NAA datasets (IPTC Information Interchange Model 4.1), as image resource 1028 and TIFF tag 33723
// carry them: each the tag marker 0x1C, a record number, a dataset number, a u16 big-endian length and the
// data.
#pragma once

#include <functional>
#include <optional>

#include "frame/host/user_data.h"

namespace zv {

inline constexpr uint8_t kIPTCApplicationRecord = 2;

struct IPTCDataset {
    uint8_t record = 0;
    uint8_t number = 0;
    Bytes data{};
};

// Calls visit(dataset) for the datasets of record 2 while it answers kOk, and answers its failure. The walk
// ends quietly at a byte that is not a tag marker, at another record, and at a dataset whose data reaches
// past the end.
template <class Visit>
Result ForEachIPTCDataset(Bytes iptc, Visit visit) {
    while (iptc.size() >= 5 && iptc[0] == 0x1C && iptc[1] == kIPTCApplicationRecord) {
        const size_t length = size_t{iptc[3]} << 8 | iptc[4];
        if (length > iptc.size() - 5) break;
        TRY(visit(IPTCDataset{iptc[1], iptc[2], iptc.subspan(5, length)}));
        iptc = iptc.subspan(5 + length);
    }
    return kOk;
}

// The text item that a dataset of record 2 becomes: 55 date created '©day', 105 headline '©nam', 115 source
// '©src', 116 copyright notice '©cpy', 120 caption '©inf'. Nothing for the others.
std::optional<FourCC> IPTCTextItemType(uint8_t dataset);

struct IPTCTextOptions {
    // Item types that the caller has from elsewhere, and which the datasets do not add to.
    std::span<const FourCC> skip{};
    // Applied to each text, in a handle of its own, before it is added.
    std::function<Result(Handle text)> convert{};
};

// Adds the text datasets as text items (index 1, language 0).
Result AddIPTCTextItems(UserData list, Bytes iptc, const IPTCTextOptions& options = {});

// Adds an image resources section of at least 16 bytes whole as item 'iptc', and then the text datasets of
// its first IPTC resource.
Result AddImageResourceMetadata(UserData list, Bytes section, const IPTCTextOptions& options = {});

}  // namespace zv
