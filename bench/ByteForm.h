// The byte-form text of a set: its bytes as decimal values, such as "(0, 9, 66)".
#pragma once

#include "Omniums.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>

/// The number of characters that byteFormText gives for the set, computed without building it,
/// so that a caller can weigh the allocation first.
std::size_t byteFormLength(const Omniums::TarrSet& set);

/// "(" + the value of every byte, byte 0 first, separated by ", " + ")". A set of length 0
/// gives "()".
QString byteFormText(const Omniums::TarrSet& set);

/// What readByteForm did with a text.
struct ByteFormReading {
    std::size_t count = 0;             ///< values stored, into bytes 0 to count - 1
    std::optional<QString> refusedRun; ///< the run above 255 that stopped the reading
};

/// Reads the runs of ASCII digits of text as byte values and stores each, as it is read, into
/// the next byte of set, whose length is the most values that it takes. Stops at the first run
/// above 255 and reports it; the values before it stay stored.
///
/// Throws Omniums::RangeError for the empty text and for a value beyond the set's length,
/// Omniums::ConversionError for an empty run (a text without digits) or a run above
/// 2147483647, and Omniums::OverflowError when the 16-bit reading position, counted from 1,
/// would move past 65535.
ByteFormReading readByteForm(QStringView text, Omniums::TarrSet& set);

/// The message that refuses a run above 255; caption is the label that points the user to the
/// constructor field.
QString byteFormRefusal(QStringView run, QStringView caption);
