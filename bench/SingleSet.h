// The left half: the working range, and adding, deleting and clearing members of the current
// set.
#pragma once

#include <cstdint>

class QLabel;
class QLineEdit;

/// Reads the number in edit for the current set. Where it is no number, is negative or lies
/// beyond the set's capacity, shows why, writes the number that it returns instead into edit
/// and returns it: 0 for the first two (edit shows substitute), the largest member for the last.
int numberFromEdit(QLineEdit* edit, int substitute);

class SingleSetPanel {
public:
    struct Controls {
        QLineEdit* number; ///< Edit1
        QLabel* capacity;  ///< Label4
        QLineEdit* range;  ///< Edit6
    };

    explicit SingleSetPanel(const Controls& controls);

    /// Sizes the current set for the working range and shows its capacity and the range.
    void start();
    /// Applies the working range typed into the range field.
    void applyRange();

    /// Clears the number field for the user's number.
    void clearNumber();
    /// Makes the current set hold the typed number alone (not a counted action).
    void setToNumber();
    void includeNumber();
    void excludeNumber();
    void clearSet();
    /// Shows the character typed on "Clear set" and its code.
    void showKey(char16_t key);

private:
    void showCapacity();

    const Controls ui;
};
