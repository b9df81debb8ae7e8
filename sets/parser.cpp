// The set-constructor parser.
#include "Omniums.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace Omniums {

namespace {

// Only the ASCII codes count; a 16-bit character whose low byte is a digit is no digit.
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isKept(char16_t c) {
    return isDigit(c) || c == u',' || c == u'.';
}

// Texts are measured with a 16-bit counter.
constexpr std::size_t maxTextLength = 65535;

// Positions travel as 8-bit values: a number's last digit and an excerpt's end.
constexpr std::int32_t maxPosition = 255;

/// The value of a run of digits that is known to be at most 2147483647.
std::int32_t digitsValue(std::u16string_view digits) {
    std::uint32_t value = 0;
    for (char16_t c : digits)
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
    return static_cast<std::int32_t>(value);
}

/// Sets the bits of the members lo to hi (lo <= hi): two edge masks around a run of whole bytes.
void includeRange(std::uint8_t* bytes, std::uint32_t lo, std::uint32_t hi) {
    const std::uint32_t first = lo >> 3;
    const std::uint32_t last = hi >> 3;
    const auto fromLo = static_cast<std::uint8_t>(0xFFu << (lo & 7));
    const auto toHi = static_cast<std::uint8_t>(0xFFu >> (7 - (hi & 7)));
    if (first == last) {
        bytes[first] = static_cast<std::uint8_t>(bytes[first] | (fromLo & toHi));
        return;
    }
    bytes[first] = static_cast<std::uint8_t>(bytes[first] | fromLo);
    std::memset(bytes + first + 1, 0xFF, last - first - 1);
    bytes[last] = static_cast<std::uint8_t>(bytes[last] | toHi);
}

/// Makes the bytes hold exactly the members of the ranges: apart from the edges of the ranges
/// each byte is written once, either zeroed or filled. The ranges are sorted and merged.
void writeMembers(std::uint8_t* bytes, std::size_t length,
                  std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::size_t merged = 0;
    for (const auto& range : ranges) {
        if (merged != 0 && range.first <= ranges[merged - 1].second + std::uint64_t{1})
            ranges[merged - 1].second = std::max(ranges[merged - 1].second, range.second);
        else
            ranges[merged++] = range;
    }
    ranges.resize(merged);
    std::size_t zeroFrom = 0; // bytes below it are written
    for (const auto& [lo, hi] : ranges) {
        const std::size_t first = lo >> 3;
        const std::size_t last = hi >> 3;
        // Byte first may hold the end of the range before; byte last is still untouched.
        if (first + 1 > zeroFrom)
            std::memset(bytes + zeroFrom, 0, first + 1 - zeroFrom);
        if (last != first)
            bytes[last] = 0;
        includeRange(bytes, lo, hi);
        zeroFrom = last + 1;
    }
    if (length > zeroFrom)
        std::memset(bytes + zeroFrom, 0, length - zeroFrom);
}

class Parser {
public:
    Parser(std::u16string& text, TarrSet& result) : text_(text), result_(result) {}
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    // Whatever ends the call after the sizing step, result leaves with L bytes.
    ~Parser() { settleResult(); }

    void run();

private:
    std::int32_t maxNumberIn(std::u16string_view s) const;
    void numberStep();
    bool commaStep();
    bool dotStep();
    void correctSingleDot();
    void analyseAndAdd();
    void intoSet();
    void rangeStep();
    void refuse(std::u16string_view head, std::u16string_view middle, char16_t shown,
                std::u16string_view tail);
    void settleResult() noexcept;

    std::u16string& text_;
    TarrSet& result_;
    // result_ still has to be given L bytes, its own kept as far as they fit. Its capacity is
    // reserved at the sizing step, so that giving them cannot fail later.
    bool resultPending_ = false;

    std::int32_t maxNumber = 0;
    std::int32_t L = 0;
    // The members read so far, as ranges lo..hi (a single number has lo == hi). They are set
    // into result_ only when the scan ends well: a faulty list leaves result_ unwritten.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> members_;
    std::size_t textLength = 0;
    std::int32_t pos = 0;
    char16_t curChar = 0;
    char16_t prevChar = 0;
    std::u16string numberText;
    std::int32_t dotCount = 0;
    std::int32_t r1 = 0;
    std::int32_t r2 = 0;
    char16_t sepMarker = 0;
};

void Parser::run() {
    text_.erase(text_.begin(), std::find_if(text_.begin(), text_.end(), isDigit));
    text_.erase(std::remove_if(text_.begin(), text_.end(), [](char16_t c) { return !isKept(c); }),
                text_.end());

    maxNumber = maxNumberIn(text_);

    L = maxNumber / 8 + 1;
    // result, where its own bytes do not reach.
    const auto bytes = static_cast<std::size_t>(L);
    ensureMemoryFor(result_.capacity() < bytes ? bytes : 0);
    members_.reserve(maxPosition); // a number ends at each position at most
    result_.reserve(bytes);
    resultPending_ = true;

    textLength = text_.size();
    for (pos = 1; pos <= static_cast<std::int32_t>(textLength);) {
        curChar = text_[static_cast<std::size_t>(pos - 1)];
        if (isDigit(curChar)) {
            numberStep();
        } else if (curChar == u',') {
            if (!commaStep())
                return;
        } else if (!dotStep()) {
            return;
        }
    }

    resultPending_ = false;
    result_.resize(bytes); // within the capacity reserved above
    writeMembers(result_.data(), bytes, members_);
}

std::int32_t Parser::maxNumberIn(std::u16string_view s) const {
    if (s.size() > maxTextLength)
        throw RangeError();
    std::int32_t largest = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        if (!isDigit(s[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < s.size() && s[i] == u'0')
            ++i;
        const std::size_t significant = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        const std::u16string_view run = s.substr(start, i - start);
        const std::u16string_view digits = s.substr(significant, i - significant);
        std::uint64_t value = 0;
        if (digits.size() <= 10)
            for (char16_t c : digits)
                value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        if (digits.size() > 10 || value > std::numeric_limits<std::int32_t>::max())
            throw ConversionError(std::u16string(run));
        largest = std::max(largest, static_cast<std::int32_t>(value));
    }
    return largest;
}

void Parser::numberStep() {
    while (pos <= static_cast<std::int32_t>(textLength) &&
           isDigit(text_[static_cast<std::size_t>(pos - 1)])) {
        numberText += text_[static_cast<std::size_t>(pos - 1)];
        ++pos;
    }
    --pos;
    curChar = text_[static_cast<std::size_t>(pos - 1)];
    if (pos > maxPosition)
        throw RangeError();
    if (dotCount == 1) {
        correctSingleDot();
        // The corrected text has this number one place further on.
        if (pos > maxPosition)
            throw RangeError();
    }
    analyseAndAdd();
    prevChar = curChar;
    ++pos;
}

bool Parser::commaStep() {
    if (!isDigit(prevChar)) {
        refuse(u"Procedure \"OmniumConstructor\" error: Here \"",
               u"\" Comma can follow digits only! (now it follows the \"", prevChar, u"\")");
        return false;
    }
    sepMarker = u'.';
    numberText.clear();
    dotCount = 0;
    prevChar = curChar;
    ++pos;
    return true;
}

bool Parser::dotStep() {
    if (sepMarker == u',') {
        refuse(u"OmniumConstructor error: Only digit or comma  is allowed here or too much dots, "
               u"i.e. \"",
               u"\"! You have written the \"", curChar, u"\"");
        return false;
    }
    if (prevChar == u',') {
        refuse(u"OmniumConstructor error: Only digit is allowed here, i.e. \"",
               u"\"! You have written the \"", curChar, u"\"");
        return false;
    }
    if (isDigit(prevChar)) {
        dotCount = 1;
        r1 = digitsValue(numberText);
        numberText.clear();
        prevChar = curChar;
    } else {
        dotCount = 2;
        sepMarker = u',';
    }
    ++pos;
    return true;
}

// A number after a single dot ends a range whose mark lost a dot: the caller's text gets the
// missing "." and the result is the set of the text so corrected.
void Parser::correctSingleDot() {
    const auto firstDigit = static_cast<std::size_t>(pos) - numberText.size();
    text_.insert(firstDigit, 1, u'.');
    if (text_.size() > maxTextLength) {
        // The corrected text is refused before it is sized, so result stays as it came.
        resultPending_ = false;
        throw RangeError();
    }
    // The scan goes on over the lengthened text.
    ++pos;
    ++textLength;
    dotCount = 2;
    sepMarker = u',';
}

void Parser::analyseAndAdd() {
    if (dotCount == 2) {
        r2 = digitsValue(numberText);
        rangeStep();
    } else {
        intoSet();
    }
}

void Parser::intoSet() {
    const auto j = static_cast<std::uint32_t>(digitsValue(numberText));
    members_.emplace_back(j, j);
}

void Parser::rangeStep() {
    const auto [lo, hi] = std::minmax(r1, r2);
    members_.emplace_back(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi));
}

void Parser::refuse(std::u16string_view head, std::u16string_view middle, char16_t shown,
                    std::u16string_view tail) {
    if (pos > maxPosition)
        throw RangeError();
    std::u16string message(head);
    message.append(text_, 0, static_cast<std::size_t>(pos));
    message += middle;
    message += shown;
    message += tail;
    settleResult();
    showMessage(message);
}

void Parser::settleResult() noexcept {
    if (!resultPending_)
        return;
    resultPending_ = false;
    result_.resize(static_cast<std::size_t>(L));
}

} // namespace

void OmniumConstructor(std::u16string& text, TarrSet& result) {
    Parser(text, result).run();
}

} // namespace Omniums
