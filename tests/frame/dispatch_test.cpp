// The dispatch rule, through the host, with two small components: one stands on the other.
#include "frame/dispatch.h"

#include "frame/shared_bodies.h"
#include "tests/support/fixture.h"

namespace zv::test {
namespace {

constexpr Selector<1, int16_t, uint8_t, int64_t*> Add;
constexpr Selector<2, ComponentInstance*> WhoIsTarget;
constexpr Selector<3> OnlyInBase;
constexpr Selector<4> MarkedAbove;
constexpr Selector<5> Throws;
constexpr Selector<128> SecondShortRange;
constexpr Selector<256> SecondLongRange;
constexpr Selector<600> Nowhere;
constexpr Selector<-9> BelowTheTable;

// Returns a number of its own for each row, so a test can tell from the result which row ran.
template <int value>
Result Answer() {
    return Result{value};
}

// The selector passes a pointer where this takes a reference: a null argument is refused with
// kBadParameter before the body runs. The sum is computed as int, so -300 + 200 gives -100 without
// wrapping.
Result AddBody(ComponentStorageHeader&, int16_t a, uint8_t b, int64_t& sum) {
    sum = a + b;
    return kOk;
}

// The exception must not leave the dispatcher; the caller sees kOutOfMemory instead.
Result ThrowsBody() {
    throw std::bad_alloc();
}

// Shared by every Upper that opens, so a test that changes it must set it back to kOk.
Result gOpenResult = kOk;

struct Upper : StackedStorage<"test"_cc, "lowr"_cc> {
    OwnedHandle held;
};

Result UpperOpen(Upper& self, ComponentInstance) {
    // Allocates before returning gOpenResult, so an open that fails on purpose already holds
    // memory that has to be released.
    TRY(HostMemNewBlock(10, self.held.Out()));
    return gOpenResult;
}

// clang-format off
using LowerTable = SelectorTable<TargetedStorage, 0x10001,
    On<generic::SetTarget, StoreTargetInstance>,
    On<WhoIsTarget, GetStorageField<&TargetedStorage::target>>,
    On<OnlyInBase, Answer<33>>,
    On<MarkedAbove, Answer<44>>,
    On<BelowTheTable, Answer<99>>>;

using UpperTable = SelectorTable<Upper, 0x20002,
    On<generic::Open, UpperOpen>,
    On<SecondLongRange, Answer<256>>,
    On<SecondShortRange, Answer<128>>,
    On<Add, AddBody>,
    On<Throws, ThrowsBody>,
    Marked<MarkedAbove.number>>;
// clang-format on

using OrphanTable = SelectorTable<StackedStorage<"test"_cc, "none"_cc>, 1>;

// Registration runs once before the first test, which the member initializers rely on when they
// open both components. The lower member is a separate instance from the one that upper opens
// beneath itself.
class Dispatch : public HostTest {
protected:
    static void SetUpTestSuite() {
        HostCompRegister({"test"_cc, "lowr"_cc}, "Lower", LowerTable::Dispatch);
        HostCompRegister({"test"_cc, "uppr"_cc}, "Upper", UpperTable::Dispatch);
        HostCompRegister({"test"_cc, "orph"_cc}, "Orphan", OrphanTable::Dispatch);
    }

    OwnedInstance lower = Open("test"_cc, "lowr"_cc);
    OwnedInstance upper = Open("test"_cc, "uppr"_cc);
};

TEST_F(Dispatch, RunsItsOwnRows) {
    int64_t sum = 0;
    EXPECT_OK(Call(upper, Add, -300, 200, &sum));
    EXPECT_EQ(sum, -100);
    EXPECT_EQ(Call(upper, generic::Version), Result{0x20002});
    EXPECT_EQ(Call(upper, SecondShortRange), Result{128});
    EXPECT_EQ(Call(upper, SecondLongRange), Result{256});
    EXPECT_EQ(Call(upper, Throws), kOutOfMemory);
}

TEST_F(Dispatch, RefusesBadArguments) {
    EXPECT_EQ(Call(upper, Add, 1, 2, nullptr), kBadParameter);
    // The number matches Add but the argument types do not, so the call is refused rather than run
    // with misread arguments.
    EXPECT_EQ(Call(upper, Selector<Add.number, int>{}, 1), kBadParameter);
}

TEST_F(Dispatch, LeavesMissingRowsToTheBaseButNotMarkedOnes) {
    ComponentInstance target = kNoInstance;
    EXPECT_OK(Call(upper, WhoIsTarget, &target));
    // The row is found in the base, yet the answer is upper: the base has been told through
    // SetTarget who stands on top of it.
    EXPECT_EQ(target, upper.Get());
    EXPECT_EQ(Call(upper, OnlyInBase), Result{33});
    EXPECT_EQ(Call(upper, BelowTheTable), Result{99});
    // Lower would answer 44, but the mark in UpperTable stops the call from going down.
    EXPECT_EQ(Call(upper, MarkedAbove), kBadSelector);
    EXPECT_EQ(Call(upper, generic::Register), kBadSelector);
    EXPECT_EQ(Call(upper, Nowhere), kBadSelector);
    EXPECT_EQ(Call(lower, SecondShortRange), kBadSelector);
}

// Selector 3 has a row only in Lower and 4 is marked in Upper, yet both count as supported, so a
// yes for 4 does not mean that calling it succeeds. 129 and 257 lie just past existing rows.
TEST_F(Dispatch, CanDoAsksTheBaseAlsoAboutMarkedRows) {
    for (const int16_t selector : {-1, -2, -3, -4, 1, 3, 4, 128, 256})
        EXPECT_TRUE(CallGenericCanDo(upper, selector));
    for (const int16_t selector : {-5, 0, 129, 257, 600}) EXPECT_FALSE(CallGenericCanDo(upper, selector));
    EXPECT_FALSE(CallGenericCanDo(lower, Add.number));
}

TEST_F(Dispatch, AFailedOpenIsClosedWithoutALeak) {
    ComponentInstance instance = kNoInstance;
    // Orphan names a base that is not registered, so its own open cannot succeed.
    EXPECT_EQ(HostCompOpenDefaultErr("test"_cc, "orph"_cc, &instance), kCannotOpenComponent);
    gOpenResult = kCodecFailed;
    EXPECT_EQ(HostCompOpenDefaultErr("test"_cc, "uppr"_cc, &instance), kCodecFailed);
    gOpenResult = kOk;
    // Makes a different allocation of the open fail in each round. Every partial open must undo
    // itself, and instance must still be kNoInstance at the end.
    for (int n = 1; n <= 4; ++n) {
        HostTestControls().failedAllocation.Arm(n);
        EXPECT_EQ(HostCompOpenDefaultErr("test"_cc, "uppr"_cc, &instance), kOutOfMemory);
    }
    EXPECT_EQ(instance, kNoInstance);
}

TEST_F(Dispatch, StaleAndInventedInstancesAreErrors) {
    // Copied before Reset closes the instance, so the value was valid once; 12345 was made up.
    const ComponentInstance stale = lower;
    lower.Reset();
    for (const ComponentInstance instance : {stale, kNoInstance, ComponentInstance{12345}}) {
        EXPECT_EQ(Call(instance, generic::Version), kBadInstance);
        EXPECT_EQ(HostCompClose(instance), kBadInstance);
    }
}

// Checked at compile time, so a change in how argLayout is built from the argument types stops the
// build.
static_assert(generic::Version.argLayout == 0xF0 && generic::CanDo.argLayout == 0x2F0);
static_assert(exporter::SetOutputOffsetAndLimit.argLayout == 0x1FF0);

}  // namespace
}  // namespace zv::test
