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

// A number's end and an error's excerpt travel as 8-bit values: every number must end, and every
// refused character stand, within the first 255 characters of the cleaned text.
constexpr std::size_t maxReach = 255;

/// Fails with the range error when the first length characters reach beyond maxReach.
void checkReach(std::size_t length) {
    if (length > maxReach)
        throw RangeError();
}

/// The value of a run of digits that is known to be at most 2147483647.
std::uint32_t digitsValue(std::u16string_view digits) {
    std::uint32_t value = 0;
    for (char16_t c : digits)
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
    return value;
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

/// The maximal run of digits at the start of text.
std::u16string_view leadingDigits(std::u16string_view text) {
    std::size_t length = 0;
    while (length < text.size() && isDigit(text[length]))
        ++length;
    return text.substr(0, length);
}

/// One call: cleans the text, sizes the result by the largest number, then reads the list from
/// left to right, remembering the members as ranges until the list has been read to its end.
class Parser {
public:
    Parser(std::u16string& text, TarrSet& result) : text_(text), result_(result) {}
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    // Whatever ends the call after the sizing step, result leaves with its new length.
    ~Parser() { settleResult(); }

    void run();

private:
    // The dots read since the last comma, which say what the next number is.
    enum class Dots {
        none,      // a single number
        single,    // a range end whose mark lost a dot: the text gets it back
        rangeMark, // a range end; any further dot is refused until the next comma
    };

    static std::size_t largestNumberIn(std::u16string_view text);
    void readNumber();
    bool readComma();
    bool readDot();
    void insertMissingDot(std::size_t numberStart);
    void refuse(std::u16string_view head, std::u16string_view middle, char16_t shown,
                std::u16string_view tail);
    void settleResult() noexcept;

    std::u16string& text_;
    TarrSet& result_;
    std::size_t resultLength_ = 0;
    // result_ still has to be given resultLength_ bytes, its own kept as far as they fit. Its
    // capacity is reserved at the sizing step, so that giving them cannot fail later.
    bool resultPending_ = false;

    // The members read so far, as ranges lo..hi (a single number has lo == hi). They are set
    // into result_ only when the list has been read well: a faulty list leaves result_ unwritten.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> members_;
    std::size_t next_ = 0; // the index of the character read next
    Dots dots_ = Dots::none;
    std::uint32_t rangeStart_ = 0; // the last number read: a range's start when dots follow
};

void Parser::run() {
    text_.erase(text_.begin(), std::find_if(text_.begin(), text_.end(), isDigit));
    text_.erase(std::remove_if(text_.begin(), text_.end(), [](char16_t c) { return !isKept(c); }),
                text_.end());

    resultLength_ = largestNumberIn(text_) / 8 + 1;
    // result, where its own bytes do not reach.
    ensureMemoryFor(result_.capacity() < resultLength_ ? resultLength_ : 0);
    members_.reserve(maxReach); // a number ends at each of the first 255 characters at most
    result_.reserve(resultLength_);
    resultPending_ = true;

    // The text may grow while it is read: a missing dot goes in.
    while (next_ < text_.size()) {
        const char16_t c = text_[next_];
        if (isDigit(c)) {
            readNumber();
        } else if (c == u',') {
            if (!readComma())
                return;
        } else if (!readDot()) {
            return;
        }
    }

    resultPending_ = false;
    result_.resize(resultLength_); // within the capacity reserved above
    writeMembers(result_.data(), resultLength_, members_);
}

std::size_t Parser::largestNumberIn(std::u16string_view text) {
    if (text.size() > maxTextLength)
        throw RangeError();
    std::uint32_t largest = 0;
    while (!text.empty()) {
        if (!isDigit(text.front())) {
            text.remove_prefix(1);
            continue;
        }
        const std::u16string_view run = leadingDigits(text);
        text.remove_prefix(run.size());
        const std::u16string_view digits =
            run.substr(std::min(run.find_first_not_of(u'0'), run.size()));
        std::uint64_t value = 0;
        if (digits.size() <= 10)
            for (char16_t c : digits)
                value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        if (digits.size() > 10 || value > std::numeric_limits<std::int32_t>::max())
            throw ConversionError(std::u16string(run));
        largest = std::max(largest, static_cast<std::uint32_t>(value));
    }
    return largest;
}

void Parser::readNumber() {
    std::size_t start = next_;
    const std::u16string_view digits = leadingDigits(std::u16string_view(text_).substr(start));
    const std::uint32_t number = digitsValue(digits);
    std::size_t end = start + digits.size();
    checkReach(end);
    if (dots_ == Dots::single) {
        insertMissingDot(start);
        ++start;
        ++end;
        checkReach(end);
    }
    if (dots_ == Dots::rangeMark)
        members_.push_back(std::minmax(rangeStart_, number));
    else
        members_.emplace_back(number, number);
    rangeStart_ = number;
    next_ = end;
}

bool Parser::readComma() {
    const char16_t previous = text_[next_ - 1]; // the cleaned text starts with a digit
    if (!isDigit(previous)) {
        refuse(u"Procedure \"OmniumConstructor\" error: Here \"",
               u"\" Comma can follow digits only! (now it follows the \"", previous, u"\")");
        return false;
    }
    dots_ = Dots::none;
    ++next_;
    return true;
}

bool Parser::readDot() {
    if (dots_ == Dots::rangeMark) {
        refuse(u"OmniumConstructor error: Only digit or comma  is allowed here or too much dots, "
               u"i.e. \"",
               u"\"! You have written the \"", u'.', u"\"");
        return false;
    }
    if (text_[next_ - 1] == u',') {
        refuse(u"OmniumConstructor error: Only digit is allowed here, i.e. \"",
               u"\"! You have written the \"", u'.', u"\"");
        return false;
    }
    // After a digit the first dot, after the first dot the second.
    dots_ = dots_ == Dots::none ? Dots::single : Dots::rangeMark;
    ++next_;
    return true;
}

// The number at numberStart follows a single dot: it ends a range whose mark lost a dot. The
// caller's text gets the missing "." and the result is the set of the text so corrected.
void Parser::insertMissingDot(std::size_t numberStart) {
    text_.insert(numberStart, 1, u'.');
    if (text_.size() > maxTextLength) {
        // The corrected text is refused before it is sized, so result stays as it came.
        resultPending_ = false;
        throw RangeError();
    }
    dots_ = Dots::rangeMark;
}

// The excerpt is the text up to and including the refused character.
void Parser::refuse(std::u16string_view head, std::u16string_view middle, char16_t shown,
                    std::u16string_view tail) {
    const std::size_t excerptLength = next_ + 1;
    checkReach(excerptLength);
    std::u16string message(head);
    message.append(text_, 0, excerptLength);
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
    result_.resize(resultLength_);
}

} // namespace

void OmniumConstructor(std::u16string& text, TarrSet& result) {
    Parser(text, result).run();
}

} // namespace Omniums
