/*
 * Checks text-to-number conversion, the exception texts, the replaceable message handler and the
 * memory room that control groups leave a process. The conversion cases form one table, and each
 * case goes through both the optional-returning and the throwing conversion. For control groups, a
 * fixture builds a miniature file system under the temporary directory; each test writes
 * membership, mount table and limit files there before it asks detail::cgroupMemoryRoom for the
 * room. The handler tests keep the handler they displace and put it back, since an installed
 * handler stays until the next call replaces it.
 */
#include "detail.h"
#include "outcome.h"
#include "text.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace Omniums;

namespace {

// A text and what it must convert to. An empty value means that tryStrToInt returns nothing and
// strToInt throws. PrintTo stands in the same namespace as this type because GoogleTest finds it
// by argument-dependent lookup.
struct ConversionCase {
    std::u16string text;
    std::optional<std::int32_t> value;
};

// Blanks and control characters escaped, so that test names stay one readable word.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    static const char hex[] = "0123456789abcdef";
    for (char16_t ch : c.text) {
        if (ch > u' ' && ch < 0x7F) {
            *os << static_cast<char>(ch);
        } else {
            *os << "\\u" << hex[(ch >> 12) & 15] << hex[(ch >> 8) & 15] << hex[(ch >> 4) & 15]
                << hex[ch & 15];
        }
    }
    // The loop prints nothing for an empty text, which would leave that case without a label.
    if (c.text.empty())
        *os << "(empty)";
}

class NumberConversion : public ::testing::TestWithParam<ConversionCase> {};

// Holds both conversions to the same expectation, so they cannot drift apart on what counts as a
// number.
TEST_P(NumberConversion, MatchesTheNumberFieldRules) {
    const auto& c = GetParam();
    EXPECT_EQ(tryStrToInt(c.text), c.value) << test::printable(c.text);
    if (c.value) {
        EXPECT_EQ(strToInt(c.text), *c.value);
    } else {
        // A try block instead of EXPECT_THROW, because the caught error's own text and message are
        // checked as well. The ADD_FAILURE line is reached only when strToInt returns.
        try {
            strToInt(c.text);
            ADD_FAILURE() << "no error for " << test::printable(c.text);
        } catch (const ConversionError& e) {
            // The error must carry the text as it was given, blanks included: for three blanks the
            // message quotes three blanks, not an empty text.
            EXPECT_EQ(e.text(), c.text);
            EXPECT_EQ(e.message(), u"'" + c.text + u"' is not a valid integer value");
        }
    }
}

// Accepted are blanks and tabs around the number, one sign, leading zeros, and hexadecimal after
// $, x or 0x in either case: x1f is 16 + 15 = 31. The range is checked after the sign is applied
// and hexadecimal does not wrap: -$80000000 is the smallest value, while $80000000 alone would be
// 2147483648 and is refused. A prefix or a sign without digits is no number.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberConversion,
    ::testing::Values(
        ConversionCase{u"0", 0}, ConversionCase{u"12", 12}, ConversionCase{u"  12  ", 12},
        ConversionCase{u"\t7\t", 7}, ConversionCase{u"+5", 5}, ConversionCase{u"-5", -5},
        ConversionCase{u"007", 7}, ConversionCase{u"2147483647", 2147483647},
        ConversionCase{u"-2147483648", INT32_MIN}, ConversionCase{u"$10", 16},
        ConversionCase{u"x1f", 31}, ConversionCase{u"X1F", 31}, ConversionCase{u"0x10", 16},
        ConversionCase{u"0XfF", 255}, ConversionCase{u"-$10", -16},
        ConversionCase{u"$7FFFFFFF", 2147483647}, ConversionCase{u"-$80000000", INT32_MIN},
        ConversionCase{u"", std::nullopt}, ConversionCase{u"   ", std::nullopt},
        ConversionCase{u"+", std::nullopt}, ConversionCase{u"-", std::nullopt},
        ConversionCase{u"$", std::nullopt}, ConversionCase{u"0x", std::nullopt},
        ConversionCase{u"12a", std::nullopt}, ConversionCase{u"1 2", std::nullopt},
        ConversionCase{u"a", std::nullopt}, ConversionCase{u"--1", std::nullopt},
        ConversionCase{u"2147483648", std::nullopt}, ConversionCase{u"-2147483649", std::nullopt},
        ConversionCase{u"$80000000", std::nullopt},
        ConversionCase{u"99999999999999999999", std::nullopt},
        ConversionCase{u"\u0661", std::nullopt}, // an Arabic-Indic digit is no digit here
        ConversionCase{u"1.0", std::nullopt}));

TEST(Errors, CarryTheTextsTheApplicationShows) {
    EXPECT_STREQ(RangeError().what(), "Range check error");
    EXPECT_STREQ(OverflowError().what(), "Integer overflow");
    EXPECT_STREQ(ConversionError(u"12a").what(), "'12a' is not a valid integer value");
    EXPECT_STREQ(ConversionError(u"").what(), "'' is not a valid integer value");
    // what() gives UTF-8 although the error is built from UTF-16: U+00E9 becomes the two bytes C3
    // A9.
    EXPECT_STREQ(ConversionError(u"\u00e9").what(), "'\xc3\xa9' is not a valid integer value");
    // The standard bases let callers catch them by kind.
    EXPECT_THROW(throw RangeError(), std::range_error);
    EXPECT_THROW(throw OverflowError(), std::overflow_error);
    EXPECT_THROW(throw ConversionError(u"x"), std::invalid_argument);
}

// Two handlers with a list each show which one a message reached.
TEST(Messages, GoThroughTheInstalledHandlerAndItCanBeRestored) {
    std::vector<std::u16string> first;
    std::vector<std::u16string> second;
    // The call returns the handler it displaces. It has to be kept, as it is the only way back to
    // the state before the test.
    const MessageHandler original =
        setMessageHandler([&](const std::u16string& m) { first.push_back(m); });
    showMessage(u"one");
    const MessageHandler replaced =
        setMessageHandler([&](const std::u16string& m) { second.push_back(m); });
    showMessage(u"two");
    replaced(u"three"); // the handler handed back is the one that was installed
    // Both lambdas hold references to the local lists, so neither may stay installed once the test
    // returns.
    setMessageHandler(original);
    EXPECT_EQ(first, (std::vector<std::u16string>{u"one", u"three"}));
    EXPECT_EQ(second, (std::vector<std::u16string>{u"two"}));
}

TEST(Messages, DefaultHandlerWritesToStandardError) {
    // Passing null selects the default handler; the recorded one is put back below.
    const MessageHandler previous = setMessageHandler(nullptr);
    ::testing::internal::CaptureStderr();
    showMessage(u"hello \u00e9");
    const std::string written = ::testing::internal::GetCapturedStderr();
    setMessageHandler(previous);
    EXPECT_EQ(written, "hello \xc3\xa9\n");
}

// ---- Control groups, on a fake tree -----------------------------------------------------------

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

/// A directory standing for the file system root: the process's /proc/self files and the
/// control-group files below it.
class CgroupTree : public ::testing::Test {
protected:
    // The test's name is part of the directory name, so tests of this fixture do not share a tree.
    // Anything left under the same name goes first, because a stale limit file would change the
    // room found.
    CgroupTree() {
        root_ =
            std::filesystem::temp_directory_path() /
            ("omniums-cgroup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "proc/self");
    }
    ~CgroupTree() override { std::filesystem::remove_all(root_); }

    // The path must not begin with a slash: joining an absolute path to root_ would drop root_ and
    // write to the real file system.
    void write(const std::string& path, const std::string& text) {
        const auto file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is closed at the end of the statement, so a following room() reads
        // the full text. Opening it truncates, so a second write to a path replaces the first.
        std::ofstream(file) << text;
    }

    /// The limit files of the group at dir: version 2 or version 1 names.
    void group2(const std::string& dir, const std::string& max, std::uint64_t current,
                std::uint64_t inactiveFile) {
        // The limit is passed as text because version 2 writes the word max for no limit.
        write(dir + "/memory.max", max + "\n");
        write(dir + "/memory.current", std::to_string(current) + "\n");
        // The neighbouring lines are there to mislead a loose search: active_file is also the tail
        // of inactive_file, so the key has to be matched whole.
        write(dir + "/memory.stat", "anon 1000\nfile 2000\ninactive_file " +
                                        std::to_string(inactiveFile) + "\nactive_file 5\n");
    }
    void group1(const std::string& dir, std::uint64_t limit, std::uint64_t usage,
                std::uint64_t totalInactiveFile) {
        write(dir + "/memory.limit_in_bytes", std::to_string(limit) + "\n");
        write(dir + "/memory.usage_in_bytes", std::to_string(usage) + "\n");
        // The two inactive figures differ on purpose. The expected room uses total_inactive_file,
        // so a reader that took inactive_file would subtract 1 byte instead.
        write(dir + "/memory.stat", "cache 9\ninactive_file 1\ntotal_inactive_file " +
                                        std::to_string(totalInactiveFile) + "\n");
    }

    // Asks for the room with all paths redirected into the fake tree. The mount table names points
    // such as /sys/fs/cgroup, so root_ goes along as the prefix for them. No value means no bound,
    // whereas 0 means a bound that is used up.
    std::optional<std::uint64_t> room() {
        return detail::cgroupMemoryRoom({(root_ / "proc/self/cgroup").string(),
                                         (root_ / "proc/self/mountinfo").string(), root_.string()});
    }

    // Mount table lines as the kernel writes them.
    static std::string mount2(const std::string& point, const std::string& root = "/") {
        // The fourth field is the directory of the hierarchy that is mounted, the fifth is where
        // it appears. The file system type follows the lone dash.
        return "30 24 0:26 " + root + " " + point +
               " rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
    }
    static std::string mount1(const std::string& point, const std::string& controllers,
                              const std::string& root = "/") {
        // Version 1 names its controllers among the last options, so finding the memory hierarchy
        // means looking there and not only at the type.
        return "35 31 0:32 " + root + " " + point + " rw,nosuid,nodev,noexec,relatime shared:9 - " +
               "cgroup cgroup rw," + controllers + "\n";
    }
    static const std::string otherMounts;

    std::filesystem::path root_;
};

// Ordinary mounts put ahead of the control-group lines, so that the search has to pass over other
// types.
const std::string CgroupTree::otherMounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:5 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n";

// The expected room is 2048 - (512 - 128) = 1664 MiB, as inactive file cache can be reclaimed.
TEST_F(CgroupTree, Version2GroupLimitLessWhatItHoldsButReclaimableCache) {
    write("proc/self/cgroup", "0::/user.slice/app.scope\n");
    write("proc/self/mountinfo", otherMounts + mount2("/sys/fs/cgroup"));
    group2("sys/fs/cgroup/user.slice/app.scope", std::to_string(2048 * MiB), 512 * MiB, 128 * MiB);
    group2("sys/fs/cgroup/user.slice", "max", 4096 * MiB, 0);
    // The root group has no limit files; it is passed over.
    EXPECT_EQ(room(), 2048 * MiB - (512 * MiB - 128 * MiB));
}

// The process's own group is unlimited, so the bound comes from its parent: 1024 - (900 - 20) =
// 144 MiB.
TEST_F(CgroupTree, Version2GroupAboveWithLessRoomBounds) {
    write("proc/self/cgroup", "0::/user.slice/app.scope\n");
    write("proc/self/mountinfo", otherMounts + mount2("/sys/fs/cgroup"));
    group2("sys/fs/cgroup/user.slice/app.scope", "max", 100 * MiB, 0);
    group2("sys/fs/cgroup/user.slice", std::to_string(1024 * MiB), 900 * MiB, 20 * MiB);
    EXPECT_EQ(room(), 1024 * MiB - 880 * MiB);
}

TEST_F(CgroupTree, Version2WithoutAnyLimitLeavesTheCheckAsItWas) {
    write("proc/self/cgroup", "0::/app.scope\n");
    write("proc/self/mountinfo", otherMounts + mount2("/sys/fs/cgroup"));
    group2("sys/fs/cgroup/app.scope", "max", 100 * MiB, 0);
    EXPECT_EQ(room(), std::nullopt);
}

// The group holds 70 - 1 = 69 MiB against a limit of 64. A plain unsigned subtraction would wrap
// to a huge room, so the result has to stop at 0.
TEST_F(CgroupTree, GroupOverItsLimitHasNoRoom) {
    write("proc/self/cgroup", "0::/app.scope\n");
    write("proc/self/mountinfo", otherMounts + mount2("/sys/fs/cgroup"));
    group2("sys/fs/cgroup/app.scope", std::to_string(64 * MiB), 70 * MiB, 1 * MiB);
    EXPECT_EQ(room(), 0u);
}

TEST_F(CgroupTree, ContainerSeesItsOwnGroupAtTheMountPoint) {
    // A container's namespace: the process is in "/", or the mount's root is its own group.
    write("proc/self/cgroup", "0::/\n");
    write("proc/self/mountinfo", otherMounts + mount2("/sys/fs/cgroup"));
    group2("sys/fs/cgroup", std::to_string(2048 * MiB), 1024 * MiB, 0);
    EXPECT_EQ(room(), 1024 * MiB);

    write("proc/self/cgroup", "0::/system.slice/docker-1.scope\n");
    // The mount's root equals the process's group, so that part of the path must be dropped. Kept,
    // it would lead to a directory below the mount point that this test never writes. The limit
    // files from the first half still apply.
    write("proc/self/mountinfo",
          otherMounts + mount2("/sys/fs/cgroup", "/system.slice/docker-1.scope"));
    EXPECT_EQ(room(), 1024 * MiB);
}

TEST_F(CgroupTree, Version1MemoryControllerBesideAnEmptyVersion2Tree) {
    // The hybrid layout: the memory controller in version 1, a version 2 tree without it.
    write("proc/self/cgroup",
          "9:pids:/\n4:cpuacct,memory:/process_api/task7\n1:name=systemd:/\n0::/\n");
    write("proc/self/mountinfo", otherMounts + mount1("/sys/fs/cgroup/pids", "pids") +
                                     mount1("/sys/fs/cgroup/cpuacct,memory", "cpuacct,memory") +
                                     mount2("/sys/fs/cgroup/unified"));
    // Memory is the second name in its controller list, so the list has to be split to find it.
    // The room is 2048 - (1024 - 256) = 1280 MiB.
    group1("sys/fs/cgroup/cpuacct,memory/process_api/task7", 2048 * MiB, 1024 * MiB, 256 * MiB);
    // Unlimited in version 1 is a huge number, no bound in effect.
    group1("sys/fs/cgroup/cpuacct,memory/process_api", 9223372036854771712u, 4096 * MiB, 0);
    group1("sys/fs/cgroup/cpuacct,memory", 9223372036854771712u, 8192 * MiB, 0);
    // The version 2 tree exists but has no memory files, so it must not add a bound or hide the
    // one from version 1.
    write("sys/fs/cgroup/unified/cgroup.procs", "1\n");
    EXPECT_EQ(room(), 2048 * MiB - (1024 * MiB - 256 * MiB));
}

// The mount table writes a blank as \040, octal for 32, while the membership file leaves the blank
// in /a b as it is. Only the mount point needs decoding.
TEST_F(CgroupTree, MountPointsWithBlanksAreUnescaped) {
    write("proc/self/cgroup", "0::/a b\n");
    write("proc/self/mountinfo", otherMounts + mount2("/sys/fs/my\\040cgroups"));
    group2("sys/fs/my cgroups/a b", std::to_string(300 * MiB), 100 * MiB, 0);
    EXPECT_EQ(room(), 200 * MiB);
}

TEST_F(CgroupTree, NoControlGroupsOrUnreadableFilesBoundNothing) {
    EXPECT_EQ(room(), std::nullopt); // neither file exists
    write("proc/self/cgroup", "0::/app.scope\n");
    write("proc/self/mountinfo", otherMounts); // nothing mounted
    EXPECT_EQ(room(), std::nullopt);
    // With the mount present the group's directory can be found. A limit that is not a number, or
    // does not fit 64 bits, must then count as no bound rather than as zero or a cut-off value.
    write("proc/self/mountinfo", otherMounts + mount2("/sys/fs/cgroup"));
    write("sys/fs/cgroup/app.scope/memory.max", "lots\n");
    write("sys/fs/cgroup/app.scope/memory.current", "12\n");
    EXPECT_EQ(room(), std::nullopt);
    write("sys/fs/cgroup/app.scope/memory.max", "99999999999999999999999\n"); // beyond 64 bits
    EXPECT_EQ(room(), std::nullopt);
}

} // namespace
