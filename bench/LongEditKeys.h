// What a key does in the long field, told apart from doing it: QLineEdit finds these places
// through its layout, which holds nothing in the field's echo mode.
#pragma once

#include <QStringView>
#include <optional>

class QKeyEvent;

/// Where a key moves the cursor, or up to where it removes text; neither for the keys that are
/// QLineEdit's to serve.
struct KeyStep {
    std::optional<int> moveTo;
    bool mark = false; ///< the move selects, from the selection's anchor
    std::optional<int> removeTo;
};

/// The step of event in text, with the cursor at cursor and the selection from selectionStart to
/// selectionEnd (empty: none).
KeyStep keyStep(const QKeyEvent* event, QStringView text, int cursor, int selectionStart,
                int selectionEnd);
