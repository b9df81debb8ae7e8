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

std::string wholeFile(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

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
