// The parser done the long way: every step as plainly as it can be said, slow on purpose. Sets
// are handled only through the reference model's member operations.
#include "reference_parser.h"

#include "reference.h"

#include <cstdint>
#include <limits>

namespace Omniums::reference {

namespace {

// Characters are classified by their 8-bit codes; a code above 255 is never any of them.
bool isDigit(char16_t c) {
    return c <= 255 && c >= 48 && c <= 57;
}
bool isComma(char16_t c) {
    return c <= 255 && c == 44;
}
bool isDot(char16_t c) {
    return c <= 255 && c == 46;
}

// Holds the state of one parse. run() cleans the caller's text in place and sizes the sets, then
// hands each character to the step for its kind. Members gather in workSet, which reaches result_
// only when the whole text has been read without a stop.
class Call {
public:
    Call(std::u16string& text, TarrSet& result) : text_(text), result_(result) {}

    void run();

private:
    enum class Flow { go, stop };

    std::int32_t maxNumberIn(std::u16string s);
    Flow numberStep();
    Flow commaStep();
    Flow dotStep();
    Flow analyseAndAdd(std::uint32_t p);
    void intoSet();
    void rangeStep();
    std::u16string excerpt() const;

    std::u16string& text_;
    TarrSet& result_;
    TarrSet resultAsGiven_;

    std::int32_t maxNumber = 0;
    std::int32_t L = 0;
    TarrSet workSet;
    std::uint16_t textLength = 0;
    std::int32_t pos = 0;
    char16_t curChar = 0;
    char16_t prevChar = 0;
    std::u16string numberText;
    // Dots read since the last comma: at 0 the next number is a single member, at 1 it lacks a dot
    // before it, at 2 it is the second end of a range.
    std::int32_t dotCount = 0;
    std::int32_t r1 = 0;
    std::int32_t r2 = 0;
    std::int32_t j = 0;
    // Only the comma value is tested: the second dot of a range sets it, and no further dot is
    // accepted until a comma in the text replaces it.
    char16_t sepMarker = 0;
};

void Call::run() {
    resultAsGiven_ = result_;

    // Whatever precedes the first digit goes, so a leading comma or dot is dropped here and not
    // reported: ",5" is read as "5".
    while (!text_.empty() && !isDigit(text_[0]))
        text_.erase(0, 1);
    std::size_t i = 0;
    // Only digits, commas and dots remain, so the last branch of the parse loop can take its
    // character for a dot. Digits parted by a removed character join: "1 2" becomes "12".
    while (i < text_.size()) {
        if (isDigit(text_[i]) || isComma(text_[i]) || isDot(text_[i]))
            ++i;
        else
            text_.erase(i, 1);
    }

    maxNumber = maxNumberIn(text_);

    // Enough bytes for the largest number at eight members a byte: 17 gives 17 / 8 + 1 = 3 bytes,
    // which hold 0 to 23. An empty text gives one byte.
    L = maxNumber / 8 + 1;
    workSet.resize(static_cast<std::size_t>(L));
    result_.resize(static_cast<std::size_t>(L));
    emptyOmnium(workSet);
    numberText.clear();
    dotCount = 0;
    prevChar = 0;
    r1 = 0;
    sepMarker = 0;

    if (text_.size() > std::numeric_limits<std::uint16_t>::max())
        throw RangeError();
    textLength = static_cast<std::uint16_t>(text_.size());
    pos = 1;

    while (pos <= textLength) {
        curChar = text_[static_cast<std::size_t>(pos - 1)];
        Flow flow = Flow::go;
        if (isDigit(curChar))
            flow = numberStep();
        else if (isComma(curChar))
            flow = commaStep();
        else
            flow = dotStep();
        if (flow == Flow::stop)
            return;
    }

    copyOmnium(result_, workSet);
}

std::int32_t Call::maxNumberIn(std::u16string s) {
    if (s.size() > 65535)
        throw RangeError();
    std::int32_t result = 0;
    if (s.empty())
        return result;
    std::u16string run;
    // The extra turn at i == s.size() closes a run that ends the text; without it the 17 in "3,17"
    // would not be counted.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && isDigit(s[i])) {
            run += s[i];
            continue;
        }
        if (!run.empty()) {
            const std::int32_t value = strToInt(run);
            if (value > result)
                result = value;
            run.clear();
        }
    }
    return result;
}

Call::Flow Call::numberStep() {
    while (pos <= textLength && isDigit(text_[static_cast<std::size_t>(pos - 1)])) {
        numberText += text_[static_cast<std::size_t>(pos - 1)];
        ++pos;
    }
    // Step back onto the last digit, because the limit below and analyseAndAdd both need the
    // position where the number ends. It may end at position 255 but not later.
    --pos;
    curChar = text_[static_cast<std::size_t>(pos - 1)];
    if (pos > 255)
        throw RangeError();
    if (analyseAndAdd(static_cast<std::uint32_t>(pos)) == Flow::stop)
        return Flow::stop;
    prevChar = curChar;
    ++pos;
    return Flow::go;
}

Call::Flow Call::commaStep() {
    if (!isDigit(prevChar)) {
        std::u16string message = u"Procedure \"OmniumConstructor\" error: Here \"";
        message += excerpt();
        message += u"\" Comma can follow digits only! (now it follows the \"";
        message += prevChar;
        message += u"\")";
        showMessage(message);
        return Flow::stop;
    }
    sepMarker = u'.';
    numberText.clear();
    dotCount = 0;
    prevChar = curChar;
    ++pos;
    return Flow::go;
}

Call::Flow Call::dotStep() {
    if (sepMarker == u',') {
        std::u16string message = u"OmniumConstructor error: Only digit or comma  is allowed here "
                                 u"or too much dots, i.e. \"";
        message += excerpt();
        message += u"\"! You have written the \"";
        message += curChar;
        message += u"\"";
        showMessage(message);
        return Flow::stop;
    }
    if (isComma(prevChar)) {
        std::u16string message = u"OmniumConstructor error: Only digit is allowed here, i.e. \"";
        message += excerpt();
        message += u"\"! You have written the \"";
        message += curChar;
        message += u"\"";
        showMessage(message);
        return Flow::stop;
    }
    if (isDigit(prevChar)) {
        dotCount = 1;
        r1 = strToInt(numberText);
        numberText.clear();
        prevChar = curChar;
        ++pos;
        return Flow::go;
    }
    dotCount = 2;
    sepMarker = u',';
    ++pos;
    return Flow::go;
}

Call::Flow Call::analyseAndAdd(std::uint32_t p) {
    if (dotCount == 2) {
        r2 = strToInt(numberText);
        rangeStep();
        return Flow::go;
    }
    if (dotCount == 1) {
        // The single dot was meant as a range mark: put the missing dot in front of the number
        // and give the caller what the corrected text gives, from the result it passed in.
        const std::size_t firstDigit = p - numberText.size();
        // p is the one-based position of the last digit, so taking off the number's length gives
        // the zero-based index of its first: in "5.9", 3 - 1 = 2, and the text becomes "5..9".
        text_.insert(firstDigit, 1, u'.');
        // run() has already resized result_, so the nested call has to start from the saved copy.
        result_ = resultAsGiven_;
        // The nested call reads the text from its beginning and may meet the next single dot, so
        // calls nest once per mended dot: "1.2,3.4" takes two.
        reference::OmniumConstructor(text_, result_);
        return Flow::stop;
    }
    intoSet();
    return Flow::go;
}

void Call::intoSet() {
    j = strToInt(numberText);
    if (!inOmnium(static_cast<std::uint32_t>(j), workSet))
        IncludeToOmnium(workSet, static_cast<std::uint32_t>(j));
}

void Call::rangeStep() {
    TarrSet A(static_cast<std::size_t>(L), 0);
    TarrSet B(static_cast<std::size_t>(L), 0);
    // The ends may come in either order: 9..5 adds the same members as 5..9. The 64-bit counter
    // can step past the largest 32-bit hi, where a 32-bit one would overflow.
    const std::int64_t lo = r1 < r2 ? r1 : r2;
    const std::int64_t hi = r1 < r2 ? r2 : r1;
    for (std::int64_t n = lo; n <= hi; ++n)
        IncludeToOmnium(A, static_cast<std::uint32_t>(n));

    // B := workSet united with A, member by member, within B's capacity.
    emptyOmnium(B);
    if (B.empty())
        throw RangeError();
    const std::int64_t last = (static_cast<std::int64_t>(B.size()) - 1) * 8 + 7;
    if (last > std::numeric_limits<std::int32_t>::max())
        throw OverflowError();
    for (std::int64_t i = 0; i <= last; ++i) {
        const auto n = static_cast<std::uint32_t>(i);
        bool member = inOmnium(n, workSet);
        if (!member)
            member = inOmnium(n, A);
        if (member)
            IncludeToOmnium(B, n);
    }
    copyOmnium(workSet, B);
}

std::u16string Call::excerpt() const {
    if (pos > 255)
        throw RangeError();
    std::u16string out;
    for (std::uint8_t k = 1; k <= static_cast<std::uint8_t>(pos); ++k) {
        out += text_[k - 1u];
        // With pos at 255 the 8-bit k would wrap to 0, still below pos, and the loop would go on.
        if (k == 255)
            break;
    }
    return out;
}

} // namespace

void OmniumConstructor(std::u16string& text, TarrSet& result) {
    Call(text, result).run();
}

} // namespace Omniums::reference
