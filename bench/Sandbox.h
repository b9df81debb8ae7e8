// The "Independent sandbox" group box: a set-constructor text or a byte-form text turned into
// the sandbox set, shown in the other fields and reported.
#pragma once

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;

/// Tool tip of the constructor field Edit2.
QString constructorHint();

class SandboxPanel {
public:
    struct Controls {
        QLineEdit* constructorField; ///< Edit2: the constructor as given
        QLineEdit* cleanedField;     ///< Edit3: as the parser cleaned it
        QLineEdit* rebuiltField;     ///< Edit4: the set's own set-constructor text
        QLineEdit* byteFormField;    ///< Edit5: the byte form, given or shown
        QLabel* constructorLabel;    ///< Label5, whose caption the refusal names
        QLabel* constructorExample;  ///< Label14
        QLabel* byteFormExample;     ///< Label13
        QGroupBox* box;              ///< GroupBox1
        QLabel* note;                ///< Label109
        QLabel* remark;              ///< Label110
    };

    /// What ran the constructor action: the field (its exit, Enter, an example) or the button.
    /// Their reports differ by one comma.
    enum class From { field, button };

    explicit SandboxPanel(const Controls& controls);

    /// The hints of the group box and the constructor field, and the notes emptied.
    void start();

    /// Parses the constructor field into the sandbox set and shows it in the other fields.
    void constructorAction(From from);
    /// Reads the byte-form field into the sandbox set and shows it in the other fields.
    void byteFormAction();

    /// Puts the example's caption into its field; the caller then runs that field's exit.
    void takeConstructorExample();
    void takeByteFormExample();

private:
    const Controls ui;
};
