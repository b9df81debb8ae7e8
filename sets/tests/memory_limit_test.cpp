// Sizes that the process cannot back fail with std::bad_alloc before anything is allocated.
//
// Each case runs in a child process (a death test in the threadsafe style) whose address space
// may grow by a fixed amount beyond what it already maps; that works under AddressSanitizer too,
// which maps a large shadow up front. This executable replaces the global operator new to record
// the largest request since the last reset, so a case can tell "refused before allocating" from
// "the allocator failed".
#include "child_process.h"
#include "outcome.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {

std::atomic<std::size_t> largestRequest{0};

void* allocate(std::size_t size) {
    std::size_t seen = largestRequest.load(std::memory_order_relaxed);
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size))
        ;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The library asks with std::nothrow where it can do without the memory; those requests are
// recorded too, and must meet the same delete (AddressSanitizer checks that they pair up).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return operator new(size, nothrow);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace Omniums;

namespace {

using child_process::expectInChild;
using child_process::GiB;
using child_process::MiB;

/// Lets the address space grow by headroom at most, from now on, and forgets earlier requests.
void limitGrowthTo(std::size_t headroom) {
    child_process::limitGrowthTo(headroom);
    largestRequest = 0;
}

class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MemoryLimit, SmallRequestsPassAndImpossibleOnesFail) {
    EXPECT_NO_THROW(ensureMemoryFor(0));
    EXPECT_NO_THROW(ensureMemoryFor(64 * MiB));
    EXPECT_THROW(ensureMemoryFor(SIZE_MAX), std::bad_alloc);
    expectInChild([&] {
        limitGrowthTo(256 * MiB);
        EXPECT_NO_THROW(ensureMemoryFor(MiB - 1)) << "small requests are not weighed";
        EXPECT_NO_THROW(ensureMemoryFor(128 * MiB));
        EXPECT_THROW(ensureMemoryFor(300 * MiB), std::bad_alloc);
        // What it passed can really be had.
        ensureMemoryFor(128 * MiB);
        std::vector<char> block(128 * MiB, 1);
        EXPECT_EQ(block.back(), 1);
    });
}

TEST_F(MemoryLimit, TheMemberListOfTheLargestSetIsRefusedBeforeItIsAllocated) {
    // 268435455 full bytes: 2147483640 members, a list of some 47 GB of 16-bit units.
    expectInChild([&] {
        const TarrSet full(268435455, 0xFF);
        std::u16string text = u"before";
        limitGrowthTo(2 * GiB);
        EXPECT_THROW(OmniumMembersText(full, text), std::bad_alloc);
        EXPECT_EQ(text, u"") << "the list clears its text first";
        EXPECT_LT(largestRequest.load(), MiB);
    });
}

TEST_F(MemoryLimit, AConstructorTextTooLongForTheMemoryLeavesTheTextAsItWas) {
    // Every other number of 32 MiB of bytes: 134 million single items, some 2.3 GB of text.
    expectInChild([&] {
        const TarrSet alternate(32 * MiB, 0x55);
        std::u16string text = u"before";
        limitGrowthTo(GiB);
        EXPECT_THROW(OmniumToConstructor(alternate, text), std::bad_alloc);
        EXPECT_EQ(text, u"before");
        EXPECT_LT(largestRequest.load(), MiB);
    });
}

TEST_F(MemoryLimit, TheParserRefusesSetsForAHugeLargestNumberWithTheTextCleaned) {
    // 2147483639 asks for a set of 268435455 bytes, more than the limit leaves.
    expectInChild([&] {
        test::MessageRecorder recorder;
        std::u16string text = u"[0..2147483639]";
        TarrSet result{0xAA, 0xBB};
        limitGrowthTo(200 * MiB);
        EXPECT_THROW(OmniumConstructor(text, result), std::bad_alloc);
        EXPECT_EQ(text, u"0..2147483639");
        EXPECT_EQ(result, (TarrSet{0xAA, 0xBB}));
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_LT(largestRequest.load(), MiB);
    });
    // The same text with room for its sets gives the full range.
    expectInChild([&] {
        std::u16string text = u"[0..2147483639]";
        TarrSet result;
        limitGrowthTo(800 * MiB);
        OmniumConstructor(text, result);
        ASSERT_EQ(result.size(), 268435455u);
        EXPECT_EQ(result.front(), 0xFF);
        EXPECT_EQ(result.back(), 0xFF);
    });
}

// The difference weighs R's new length before it touches R; the intersection clears R before it
// sizes it.
TEST_F(MemoryLimit, ResultsOfTheAlgebraThatCannotGrowFailAtTheirSizingStep) {
    struct Case {
        const char* name;
        void (*operation)(const TarrSet&, const TarrSet&, TarrSet&);
        TarrSet after;
    };
    for (const Case& c : {Case{"difference", OmniumDifference, {1, 2, 3}},
                          Case{"intersection", OmniumInterSection, {0, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        expectInChild([&] {
            test::MessageRecorder recorder;
            const TarrSet A(512 * MiB, 0x0F);
            const TarrSet B(512 * MiB, 0xFF);
            TarrSet R{1, 2, 3};
            limitGrowthTo(256 * MiB);
            EXPECT_THROW(c.operation(A, B, R), std::bad_alloc);
            EXPECT_EQ(R, c.after);
            EXPECT_TRUE(recorder.messages.empty());
            EXPECT_LT(largestRequest.load(), MiB);
        });
    }
}

} // namespace
