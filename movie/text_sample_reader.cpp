/*
 * Splits a stored text sample into its text and optional atoms, and separately turns a hypertext
 * container into a sorted array of links. ReadSample handles the two formats and passes what
 * follows the text to ReadAtoms, which fills the optional fields of the same Sample. ReadLinks is
 * a second step that a caller runs on a container such as the one ReadAtoms leaves in the sample's
 * links. The text, karaoke and link fields are views of the input bytes, so those bytes must
 * outlive the Sample.
 */
#include "movie/text_sample_reader.h"

#include "frame/bytes/reader.h"
#include "frame/text_records.h"

namespace zv::movie {

namespace {

constexpr uint32_t kJumpAction = 6146;

Result ReadAtoms(ByteReader reader, Sample& sample) {
    while (reader.Remaining() >= 8) {
        // The size counts the 8-byte header too, so a 'dlay' atom with its 4-byte value says 12. A
        // size of 0 ends the list without an error, and sizes 1 to 7 are refused because size - 8
        // would wrap around.
        const uint32_t size = reader.U32();
        const FourCC type = reader.U32();
        if (size == 0) break;
        if (size < 8 || size - 8 > reader.Remaining()) return kBadParameter;
        ByteReader payload(reader.Take(size - 8));
        const size_t length = payload.Remaining();
        switch (type) {
            case "styl"_cc: {
                // The count is read through a copy of the reader, so ReadStyleBlock still gets the
                // block from its count on. A count of 0 still allocates one run.
                const int16_t count = ByteReader(payload).I16();
                if (count < 0) return kBadParameter;
                TRY(sample.runs.Allocate(std::max<size_t>(count, 1)));
                TRY(ReadStyleBlock(payload.Rest(), sample.runs.Span(), &sample.runCount));
                break;
            }
            case "hlit"_cc:
                // A fixed-size atom that is too short is skipped and its field stays unset; only
                // sizes and counts that do not fit fail the sample.
                if (length >= 8) sample.highlight = std::array{payload.U32(), payload.U32()};
                break;
            case "hclr"_cc:
                if (length >= 6) sample.highlightColor = payload.RGB();
                break;
            case "dlay"_cc:
                if (length >= 4) sample.scrollDelay = payload.U32();
                break;
            case "drpo"_cc:
                if (length >= 4) sample.dropOffset = std::array{payload.I16(), payload.I16()};
                break;
            case "drpt"_cc:
                if (length >= 2) sample.dropTransparency = payload.I16();
                break;
            case "tbox"_cc:
                if (length >= 8) sample.box = payload.Rect();
                break;
            case "krok"_cc: {
                // The division keeps the check from overflowing: a length of 20 leaves 16 bytes
                // and so allows at most 2 entries of 8. The view taken includes the 4-byte count.
                const uint32_t count = ByteReader(payload).U32();
                if (length < 4 || count > (length - 4) / 8) return kBadParameter;
                sample.karaoke = payload.Take(4 + uint64_t{count} * 8);
                break;
            }
            case "encd"_cc:
                if (length >= 4) sample.encoding = payload.U32();
                break;
            case "htxt"_cc:
            case "wtxt"_cc: sample.links = payload.Rest(); break;
            default: break;
        }
    }
    return kOk;
}

}  // namespace

Result ReadSample(Bytes data, FourCC format, Sample& sample) {
    if (format == kPlainTextFormat) {
        sample.text = data;
        return kOk;
    }
    ByteReader reader(data);
    const uint16_t length = reader.U16();
    if (reader.Overran() || length > reader.Remaining()) return kBadParameter;
    sample.text = reader.Take(length);
    return ReadAtoms(ByteReader(reader.Rest()), sample);
}

Result ReadLinks(Bytes container, HostArray<Link>& links, size_t* count) {
    *count = 0;
    if (container.empty()) return kOk;
    OwnedHandle copy;
    TRY(HostMemBlockFromBytes(container, copy.Out()));
    if (HostAtomCheckContainer(copy) != kOk) return kBadParameter;
    Atom root = HostAtomFindChildById(copy, kRootAtom, "wtxt"_cc, 1);
    if (root == kNoAtom) root = kRootAtom;
    size_t total = 0;
    // Atom indexes start at 1. This counts every 'htxt' atom, so the array has room even if none
    // is skipped below.
    while (HostAtomFindChildByIndex(copy, root, "htxt"_cc, static_cast<uint32_t>(total + 1)) != kNoAtom)
        ++total;
    TRY(links.Allocate(std::max<size_t>(total, 1)));
    for (uint32_t i = 1; i <= total; ++i) {
        const Atom link = HostAtomFindChildByIndex(copy, root, "htxt"_cc, i);
        const Atom action = HostAtomFindChildById(
            copy, HostAtomFindChildById(copy, link, "evnt"_cc, "clik"_cc), "actn"_cc, 1);
        Bytes which, parameter, start, end;
        // A link without a jump action, a parameter or a start is passed over, so *count can end
        // below total.
        if (HostAtomGetData(copy, HostAtomFindChildById(copy, action, "whic"_cc, 1), &which) != kOk ||
            ByteReader(which).U32() != kJumpAction ||
            HostAtomGetData(copy, HostAtomFindChildById(copy, action, "parm"_cc, 1), &parameter) != kOk ||
            HostAtomGetData(copy, HostAtomFindChildById(copy, link, "strt"_cc, 1), &start) != kOk)
            continue;
        Link found;
        found.start = ByteReader(start).U32();
        found.end = HostAtomGetData(copy, HostAtomFindChildById(copy, link, "end "_cc, 1), &end) == kOk
                        ? ByteReader(end).U32()
                        : 0;
        // The target ends at its first NUL or after 255 bytes; when there is no NUL, find gives
        // npos and the 255 wins.
        std::string_view target = TextOf(parameter);
        target = target.substr(0, std::min(target.find('\0'), size_t{255}));
        found.target = target;
        links[(*count)++] = found;
    }
    // Only the filled part is sorted. Links with equal starts may come out in either order.
    std::sort(links.begin(), links.begin() + *count,
              [](const Link& a, const Link& b) { return a.start < b.start; });
    return kOk;
}

}  // namespace zv::movie
