// Errors, the message operation and the number conversion shared by the library and the bench.
#include "Omniums.h"
#include "detail.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <string_view>
#include <vector>
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

namespace Omniums {

namespace {

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string conversionMessage(std::u16string_view text) {
    std::u16string message = u"'";
    message += text;
    message += u"' is not a valid integer value";
    return message;
}

void writeToStandardError(const std::u16string& text) {
    std::cerr << toUtf8(text) << '\n';
}

// The one handler of the process; the lock guards swapping and copying it, never a call.
std::mutex handlerLock;

MessageHandler& installedHandler() {
    static MessageHandler handler = writeToStandardError;
    return handler;
}

bool isBlank(char16_t c) {
    return c <= u' ';
}

int digitValue(char16_t c, bool hexadecimal) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (hexadecimal && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (hexadecimal && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

/// The value of the "key: n kB" line of a /proc file, in bytes.
std::optional<std::uint64_t> kilobytesLine(const std::string& file, std::string_view key) {
    std::size_t at = 0;
    while (at < file.size()) {
        const std::size_t end = std::min(file.find('\n', at), file.size());
        const std::string_view line(file.data() + at, end - at);
        if (line.starts_with(key)) {
            unsigned long long kilobytes = 0;
            const std::string rest(line.substr(key.size()));
            if (std::sscanf(rest.c_str(), "%llu", &kilobytes) != 1)
                return std::nullopt;
            return std::uint64_t{kilobytes} * 1024;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::string wholeFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- Control groups -------------------------------------------------------------------------

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

/// A path of the mount table, whose blanks, tabs, newlines and backslashes come as \ooo.
std::string unescapeMountPath(std::string_view path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' && i + 3 < path.size() && path[i + 1] >= '0' && path[i + 1] <= '3' &&
            path[i + 2] >= '0' && path[i + 2] <= '7' && path[i + 3] >= '0' && path[i + 3] <= '7') {
            out += static_cast<char>((path[i + 1] - '0') * 64 + (path[i + 2] - '0') * 8 +
                                     (path[i + 3] - '0'));
            i += 3;
        } else {
            out += path[i];
        }
    }
    return out;
}

std::optional<std::uint64_t> parseNumber(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

/// The value of the "key n" line of a memory.stat file.
std::optional<std::uint64_t> statLine(const std::string& file, std::string_view key) {
    for (std::string_view line : split(file, '\n')) {
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ' ')
            return parseNumber(line.substr(key.size() + 1));
    }
    return std::nullopt;
}

/// One hierarchy of control groups: the directories of the process's group and of each group
/// above it up to the mount point, the process's own first.
struct CgroupHierarchy {
    std::vector<std::string> directories;
    bool version2 = false;
};

/// The directory of the group at path (as /proc/self/cgroup names it) in a hierarchy mounted
/// at mountPoint with mountRoot as its root, and those above it within the mount.
std::vector<std::string> groupDirectories(const std::string& root, const std::string& mountPoint,
                                          std::string_view mountRoot, std::string_view path) {
    // Below the mount's root when the process sees the whole tree; otherwise (a container's own
    // namespace) the mount point is the process's group.
    std::string_view below;
    if (mountRoot == "/")
        below = path;
    else if (path.starts_with(mountRoot) &&
             (path.size() == mountRoot.size() || path[mountRoot.size()] == '/'))
        below = path.substr(mountRoot.size());
    std::vector<std::string> directories;
    std::string directory = root + mountPoint;
    directories.push_back(directory);
    for (std::string_view part : split(below, '/')) {
        if (part.empty() || part == "." || part == "..")
            continue;
        directory += '/';
        directory += part;
        directories.push_back(directory);
    }
    return {directories.rbegin(), directories.rend()};
}

std::vector<CgroupHierarchy> findCgroupHierarchies(const detail::CgroupFiles& files) {
    // The process's group in the version 2 tree and in version 1's memory hierarchy.
    std::optional<std::string> path2;
    std::optional<std::string> path1;
    const std::string groups = wholeFile(files.selfCgroup);
    for (std::string_view line : split(groups, '\n')) {
        const auto fields = split(line, ':');
        if (fields.size() < 3)
            continue;
        // The path may hold colons of its own.
        const std::string_view path = line.substr(fields[0].size() + fields[1].size() + 2);
        if (fields[0] == "0" && fields[1].empty())
            path2 = std::string(path);
        for (std::string_view controller : split(fields[1], ','))
            if (controller == "memory")
                path1 = std::string(path);
    }

    std::vector<CgroupHierarchy> hierarchies;
    const std::string mounts = wholeFile(files.mountinfo);
    for (std::string_view line : split(mounts, '\n')) {
        // id parent major:minor root mount-point options [optional fields] - type source super
        const auto fields = split(line, ' ');
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        if (fields.size() < 5 || dash + 1 >= fields.size())
            continue;
        const std::string_view type = fields[dash + 1];
        const std::string mountRoot = unescapeMountPath(fields[3]);
        const std::string mountPoint = unescapeMountPath(fields[4]);
        if (type == "cgroup2" && path2) {
            hierarchies.push_back(
                {groupDirectories(files.root, mountPoint, mountRoot, *path2), true});
        } else if (type == "cgroup" && path1 && dash + 3 < fields.size()) {
            for (std::string_view option : split(fields[dash + 3], ','))
                if (option == "memory")
                    hierarchies.push_back(
                        {groupDirectories(files.root, mountPoint, mountRoot, *path1), false});
        }
    }
    return hierarchies;
}

std::optional<std::uint64_t> roomInHierarchies(const std::vector<CgroupHierarchy>& hierarchies) {
    std::optional<std::uint64_t> room;
    const auto bound = [&room](std::uint64_t limit) {
        room = room ? std::min(*room, limit) : limit;
    };
    for (const CgroupHierarchy& hierarchy : hierarchies) {
        for (const std::string& directory : hierarchy.directories) {
            const std::string limitText = wholeFile(
                directory + (hierarchy.version2 ? "/memory.max" : "/memory.limit_in_bytes"));
            const auto limit = parseNumber(limitText); // "max" reads as no number: no limit
            const auto used = parseNumber(wholeFile(
                directory + (hierarchy.version2 ? "/memory.current" : "/memory.usage_in_bytes")));
            if (!limit || !used)
                continue;
            const std::string stat = wholeFile(directory + "/memory.stat");
            // Version 1 counts the cache of the groups below too under "total_".
            auto reclaimable = statLine(stat, "inactive_file");
            if (!hierarchy.version2)
                if (const auto total = statLine(stat, "total_inactive_file"))
                    reclaimable = total;
            const std::uint64_t held = *used - std::min(*used, reclaimable.value_or(0));
            bound(*limit > held ? *limit - held : 0);
        }
    }
    return room;
}

} // namespace

namespace detail {

std::optional<std::uint64_t> cgroupMemoryRoom(const CgroupFiles& files) {
    return roomInHierarchies(findCgroupHierarchies(files));
}

} // namespace detail

RangeError::RangeError() : std::range_error("Range check error") {}

OverflowError::OverflowError() : std::overflow_error("Integer overflow") {}

ConversionError::ConversionError(std::u16string text)
    : std::invalid_argument(toUtf8(conversionMessage(text))), text_(std::move(text)) {}

std::u16string ConversionError::message() const {
    return conversionMessage(text_);
}

MessageHandler setMessageHandler(MessageHandler handler) {
    if (!handler)
        handler = writeToStandardError;
    const std::lock_guard lock(handlerLock);
    std::swap(installedHandler(), handler);
    return handler;
}

void showMessage(const std::u16string& text) {
    // A copy, called outside the lock: a handler may wait for the user, show a message or
    // replace itself while it runs.
    MessageHandler handler;
    {
        const std::lock_guard lock(handlerLock);
        handler = installedHandler();
    }
    handler(text);
}

std::optional<std::int32_t> tryStrToInt(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    bool hexadecimal = false;
    if (!text.empty() && (text.front() == u'$' || text.front() == u'x' || text.front() == u'X')) {
        hexadecimal = true;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        hexadecimal = true;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;

    const std::int64_t base = hexadecimal ? 16 : 10;
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t value = 0;
    for (char16_t c : text) {
        const int digit = digitValue(c, hexadecimal);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t strToInt(std::u16string_view text) {
    if (const auto value = tryStrToInt(text))
        return *value;
    throw ConversionError(std::u16string(text));
}

void ensureMemoryFor(std::size_t bytes) {
    // Reading the limits costs more than a small allocation; those are left to the allocator.
    constexpr std::size_t unweighed = std::size_t{1} << 20;
    if (bytes < unweighed)
        return;
    std::optional<std::uint64_t> room;
    const auto bound = [&room](std::uint64_t limit) {
        room = room ? std::min(*room, limit) : limit;
    };
    // Where the groups are changes only when the process moves; their limits are read anew.
    static const std::vector<CgroupHierarchy> cgroups = findCgroupHierarchies({});
    if (const auto inGroup = roomInHierarchies(cgroups))
        bound(*inGroup);
    const std::string meminfo = wholeFile("/proc/meminfo");
    if (const auto available = kilobytesLine(meminfo, "MemAvailable:"))
        bound(*available + kilobytesLine(meminfo, "SwapFree:").value_or(0));
#if __has_include(<sys/resource.h>)
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t cap = limit.rlim_cur;
        const std::uint64_t used =
            kilobytesLine(wholeFile("/proc/self/status"), "VmSize:").value_or(0);
        bound(cap > used ? cap - used : 0);
    }
#endif
    if (room && bytes > *room)
        throw std::bad_alloc();
}

} // namespace Omniums
