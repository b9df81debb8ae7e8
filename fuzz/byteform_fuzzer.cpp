// The byte-form reader on any text, against a plain model of its rules: the runs of ASCII digits
// in order, each 0 to 255 stored into the next byte; a run above 255 stops the reading; the
// errors of the empty text, an empty or too large run, a value beyond the set and a 16-bit
// position moved past 65535.
#include "ByteForm.h"
#include "outcome.h"
#include "text.h"
#include "units.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using Omniums::TarrSet;

namespace {

struct Outcome {
    TarrSet set;
    std::size_t count = 0;
    std::u16string refused; // the refused run; "-" when none
    std::string error;

    bool operator==(const Outcome&) const = default;
};

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

struct Stop {
    std::string error;
};

Outcome model(const std::u16string& text, std::size_t setLength) {
    Outcome out{TarrSet(setLength, 0xA5), 0, u"-", {}};
    try {
        if (text.empty())
            throw Stop{"RangeError: Range check error"};
        std::uint32_t position = 1; // the character looked at next
        auto advance = [&] {
            if (position == 65535)
                throw Stop{"OverflowError: Integer overflow"};
            ++position;
        };
        auto at = [&](std::uint32_t p) { return p <= text.size() ? text[p - 1] : u'\0'; };
        for (;;) {
            while (position <= text.size() && !isDigit(at(position)))
                advance();
            std::u16string run;
            while (position <= text.size() && isDigit(at(position))) {
                run += at(position);
                advance();
            }
            std::uint64_t value = 0;
            for (char16_t c : run) {
                value = value * 10 + (c - u'0');
                if (value > 2147483647)
                    break;
            }
            if (run.empty() || value > 2147483647) {
                std::string named;
                for (char16_t c : run)
                    named += static_cast<char>(c);
                // As the error's description gives it: its 16-bit message, then what().
                const std::string message = "'" + named + "' is not a valid integer value";
                throw Stop{"ConversionError: " + message + " / " + message};
            }
            if (value > 255) {
                out.refused = run;
                return out;
            }
            if (out.count >= setLength)
                throw Stop{"RangeError: Range check error"};
            out.set[out.count++] = static_cast<std::uint8_t>(value);
            bool digitFollows = false;
            for (std::size_t i = position - 1; i < text.size() && !digitFollows; ++i)
                digitFollows = isDigit(text[i]);
            if (!digitFollows)
                return out;
        }
    } catch (const Stop& stop) {
        out.error = stop.error;
        out.count = 0; // an error returns no count; the bytes stored before it stay
    }
    return out;
}

Outcome library(const std::u16string& text, std::size_t setLength) {
    Outcome out{TarrSet(setLength, 0xA5), 0, u"-", {}};
    try {
        const ByteFormReading reading =
            readByteForm(QString(reinterpret_cast<const QChar*>(text.data()),
                                 static_cast<qsizetype>(text.size())),
                         out.set);
        out.count = reading.count;
        if (reading.refusedRun)
            out.refused = reading.refusedRun->toStdU16String();
    } catch (...) {
        out.error = Omniums::test::currentError();
    }
    return out;
}

} // namespace

// The first byte chooses the set: below 0x80 the window's 8,192 bytes, else (byte - 0x80) bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 140000)
        return 0;
    const std::size_t setLength = data[0] < 0x80 ? 8192 : data[0] - 0x80u;
    const std::u16string text = fuzz::unitsFrom(data + 1, size - 1);
    const Outcome fast = library(text, setLength);
    const Outcome slow = model(text, setLength);
    if (!(fast == slow)) {
        auto show = [](const Outcome& o) {
            std::string s = "count " + std::to_string(o.count) + ", refused \"" +
                            Omniums::test::printable(o.refused) + "\", error \"" + o.error +
                            "\", bytes";
            for (std::size_t i = 0; i < o.set.size() && i < 32; ++i)
                s += ' ' + std::to_string(o.set[i]);
            return s;
        };
        std::fprintf(stderr,
                     "byte-form reader and model differ\n  text: %s\n  set length %zu\n"
                     "  library: %s\n  model:   %s\n",
                     Omniums::test::printable(text).c_str(), setLength, show(fast).c_str(),
                     show(slow).c_str());
        std::abort();
    }
    return 0;
}
