// A codec that reports its progress stops when the progress procedure answers other than 0: it gives -8967,
// still tells the procedure that it has ended, and leaves nothing of the host's behind.
#include "tests/failures/jobs.h"

namespace zv::test {
namespace {

struct Progress {
    int updates = 0;
    int stopAt = 0;  // the update to answer "stop" to; 0 lets it run
    int ends = 0;
};

Result Watch(ProgressMessage message, Fixed, void* refCon) {
    Progress& progress = *static_cast<Progress*>(refCon);
    if (message == ProgressMessage::kEnd) ++progress.ends;
    if (message != ProgressMessage::kUpdate) return kOk;
    return ++progress.updates == progress.stopAt ? Result{1} : kOk;
}

struct CancelRow {
    std::string name;
    std::function<Described()> input;
};
void PrintTo(const CancelRow& row, std::ostream* out) {
    *out << row.name;
}

Result Decompress(const Described& input, Progress& progress) {
    OwnedOffscreen offscreen;
    TRY(HostImgNewOffscreen(offscreen.Out(), 32, input.desc->Bounds()));
    return HostImgDecompressEx({.desc = input.desc.Get(),
                                .data = input.data,
                                .destination = &offscreen->pixMap,
                                .progress = {Watch, &progress}});
}

class Cancel : public testing::TestWithParam<CancelRow> {
protected:
    Cancel() { LoadLibrary(); }
};

TEST_P(Cancel, StopsAtEveryUpdate) {
    const Described input = GetParam().input();
    Progress whole;
    ASSERT_OK(Decompress(input, whole));
    ASSERT_GT(whole.updates, 0) << "reports no progress";
    // Stopping at the first update, one in the middle and the last, in memory and through the loading
    // procedure.
    for (const int stopAt : {1, (whole.updates + 1) / 2, whole.updates}) {
        for (const bool loads : {false, true}) {
            Progress stopped{.stopAt = stopAt};
            SCOPED_TRACE(testing::Message() << "stop at update " << stopAt << (loads ? ", loaded" : ""));
            HostTestControls().forcesDataLoading = loads;
            const LiveSnapshot before;
            EXPECT_EQ(Decompress(input, stopped), kAborted);
            ResetTestControls();
            EXPECT_EQ(LiveSnapshot(), before);
            EXPECT_EQ(stopped.updates, stopAt);
            EXPECT_GE(stopped.ends, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, Cancel,
    testing::Values(CancelRow{"Targa", [] { return DescribedBy("TPIC"_cc, ExportedFile("TPIC"_cc)); }},
                    CancelRow{"Photoshop", [] { return DescribedBy("8BPS"_cc, ExportedFile("8BPS"_cc)); }},
                    CancelRow{"TIFF", [] { return DescribedBy("TIFF"_cc, ExportedFile("TIFF"_cc)); }},
                    CancelRow{"PhotoCDBase", [] { return PhotoCDPack(768, 512); }},
                    CancelRow{"PhotoCD4Base", [] { return PhotoCDPack(1536, 1024); }}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace zv::test
