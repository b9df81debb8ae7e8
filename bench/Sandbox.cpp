// The handlers of the "Independent sandbox" group box.
#include "OmniumTestUnit1.h"

void TForm1::Edit2Exit(QObject*) {
    // filled by the sandbox work
}

void TForm1::Edit2KeyPress(QObject*, char16_t&) {
    // filled by the sandbox work
}

void TForm1::Button6Click(QObject*) {
    // filled by the sandbox work
}

void TForm1::Edit5Exit(QObject*) {
    // filled by the sandbox work
}

void TForm1::Edit5KeyPress(QObject*, char16_t&) {
    // filled by the sandbox work
}

void TForm1::Label5Click(QObject*) {
    // filled by the sandbox work
}

void TForm1::Label8Click(QObject*) {
    // filled by the sandbox work
}

void TForm1::Label13Click(QObject*) {
    // filled by the sandbox work
}

void TForm1::Label14Click(QObject*) {
    // filled by the sandbox work
}
