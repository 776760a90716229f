// Media: their samples, descriptions and handler.
#include <optional>

#include "frame/host/resources.h"
#include "frame/times.h"
#include "host/movies/handlers.h"
#include "host/movies/records.h"
#include "host/test_controls.h"

namespace zv {
namespace {

bool SameBytes(Handle a, Handle b) {
    const Bytes left = ContentsOf(a);
    const Bytes right = ContentsOf(b);
    // With both ends given, contents of different lengths compare as unequal.
    return std::equal(left.begin(), left.end(), right.begin(), right.end());
}

// The index of a description equal to the last one, or of a copy appended.
Result DescriptionIndex(MediaRecord& media, Handle description, uint32_t* index) {
    if (!description) return kBadParameter;
    // Only the last description is compared, so adding A, B and A again stores three. Indices
    // count from 1, which makes the list's size the index of its last entry.
    if (!media.descriptions.empty() && SameBytes(media.descriptions.back(), description)) {
        *index = static_cast<uint32_t>(media.descriptions.size());
        return kOk;
    }
    OwnedHandle copy;
    TRY(HostMemDuplicateBlock(description, copy.Out()));
    media.descriptions.push_back(std::move(copy));
    *index = static_cast<uint32_t>(media.descriptions.size());
    return kOk;
}

Result CopyInto(Handle destination, Bytes bytes) {
    // A null destination means the caller does not want these bytes, and counts as success.
    return destination ? HostMemSetBlockBytes(destination, bytes) : kOk;
}

}  // namespace

FourCC HostMediaGetType(Media media) {
    return media ? media->type : 0;
}

TimeScale HostMediaTimeScale(Media media) {
    return media ? media->scale : 0;
}

TimeValue HostMediaDuration(Media media) {
    return media ? media->duration : 0;
}

uint32_t HostMediaSampleCount(Media media) {
    return media ? static_cast<uint32_t>(media->samples.size()) : 0;
}

int16_t HostMediaLanguage(Media media) {
    return media ? media->language : 0;
}

void HostMediaSetLanguage(Media media, int16_t language) {
    if (media) media->language = language;
}

// The caller gets a copy of its own. A medium without a data reference succeeds and leaves `out`
// null.
Result HostMediaGetDataRef(Media media, Handle* out, FourCC* type) {
    *out = nullptr;
    if (!media) return kBadParameter;
    StoreIfWanted(type, media->dataRefType);
    return media->dataRef ? HostMemDuplicateBlock(media->dataRef, out) : kOk;
}

// Edit sessions nest: each call needs its own HostMediaEndEdits, and samples can be added while
// the count is above 0.
Result HostMediaBeginEdits(Media media) {
    if (!media) return kBadParameter;
    ++media->editNesting;
    return kOk;
}

Result HostMediaEndEdits(Media media) {
    if (!media || media->editNesting == 0) return kMediaNotInEdits;
    --media->editNesting;
    return kOk;
}

// Cuts `size` bytes into `count` equal samples and appends them at the medium's end. With 12
// bytes, a count of 3 and a duration of 5, a medium lasting 20 gets samples of 4 bytes at 20, 25
// and 30, and then lasts 35.
Result HostMediaAddSample(Media media, Handle data, size_t offset, size_t size, TimeValue duration,
                          Handle description, uint32_t count, uint16_t flags, TimeValue* time) {
    StoreIfWanted(time, -1);
    if (!media) return kBadParameter;
    if (media->editNesting == 0) return kMediaNotInEdits;
    const Bytes bytes = ContentsOf(data);
    // The order matters: a count of 0 is refused before it can divide, and the offset is checked
    // before it is subtracted.
    if (!data || count == 0 || duration <= 0 || offset > bytes.size() || size > bytes.size() - offset ||
        size % count != 0)
        return kBadParameter;
    // The medium's new length must be one that a time holds.
    const std::optional<TimeValue> added = ProductOfTimes(duration, count);
    if (!added || !SumOfTimes(media->duration, *added)) return kBadParameter;

    uint32_t index = 0;
    TRY(DescriptionIndex(*media, description, &index));
    const size_t each = size / count;
    const size_t before = media->samples.size();
    for (uint32_t i = 0; i < count; ++i) {
        SampleRecord sample;
        sample.time = media->duration + static_cast<TimeValue>(i) * duration;
        sample.duration = duration;
        sample.descriptionIndex = index;
        sample.flags = flags;
        if (const Result made =
                HostMemBlockFromBytes(bytes.subspan(offset + i * each, each), sample.data.Out());
            made != kOk) {
            // Dropping the samples already added restores the list. The medium's duration has not
            // changed yet, so the two still agree.
            media->samples.resize(before);
            return made;
        }
        media->samples.push_back(std::move(sample));
    }
    // The time reported is the start of the first new sample, so it must be stored before the
    // duration grows.
    StoreIfWanted(time, media->duration);
    media->duration += *added;
    return kOk;
}

Result HostMediaGetSample(Media media, TimeValue time, Handle data, Handle description,
                          MediaSampleInfo* out) {
    *out = {};
    if (!media) return kBadParameter;
    if (time < 0 || time >= media->duration) return kNoSampleAtTime;
    const auto after =
        std::upper_bound(media->samples.begin(), media->samples.end(), time,
                         [](TimeValue t, const SampleRecord& sample) { return t < sample.time; });
    // A sample before `after` always exists: the time is within the medium, whose samples
    // HostMediaAddSample lays end to end from 0.
    const SampleRecord& sample = *std::prev(after);
    TRY(CopyInto(data, ContentsOf(sample.data)));
    // The stored index counts from 1, hence the subtraction. `out` is filled only after both
    // copies succeed, and otherwise stays cleared.
    TRY(CopyInto(description, ContentsOf(media->descriptions[sample.descriptionIndex - 1])));
    *out = {.time = sample.time,
            .duration = sample.duration,
            .size = static_cast<uint32_t>(HostMemBlockSize(sample.data)),
            .descriptionIndex = sample.descriptionIndex,
            .flags = sample.flags};
    return kOk;
}

uint32_t HostMediaDescriptionCount(Media media) {
    return media ? static_cast<uint32_t>(media->descriptions.size()) : 0;
}

Result HostMediaGetDescription(Media media, uint32_t index, Handle out) {
    if (!media || !out || index == 0 || index > media->descriptions.size()) return kBadParameter;
    return HostMemSetBlockBytes(out, ContentsOf(media->descriptions[index - 1]));
}

// Samples refer to descriptions by index, so the replacement applies to every sample that carries
// this one. The copy is made first, so a failure leaves the old description in place.
Result HostMediaSetDescription(Media media, uint32_t index, Handle description) {
    if (!media || !description || index == 0 || index > media->descriptions.size()) return kBadParameter;
    OwnedHandle copy;
    TRY(HostMemDuplicateBlock(description, copy.Out()));
    media->descriptions[index - 1] = std::move(copy);
    return kOk;
}

// The handler is opened on the first request and kept for later ones. The medium goes on owning
// the instance it returns.
Result HostMediaGetHandler(Media media, ComponentInstance* out) {
    *out = kNoInstance;
    if (!media) return kBadParameter;
    if (!media->handler) {
        OwnedInstance handler;
        TRY(HostCompOpenDefaultErr("mhlr"_cc, media->type, handler.Out()));
        // The handler must learn its medium before it is stored. If this call fails nothing is
        // kept, and the next request opens a new one.
        TRY(Call(handler, host::media_handler::SetMedia, media));
        media->handler = std::move(handler);
    }
    *out = media->handler;
    return kOk;
}

}  // namespace zv
