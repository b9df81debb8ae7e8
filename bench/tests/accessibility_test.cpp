// What assistive technology reads of the window, through the toolkit's accessibility interface:
// the fields as editable texts read in slices, the labels' texts, the window and its buttons.
#include "LongLineEdit.h"
#include "ReportAppend.h"
#include "ReportArea.h"
#include "window.h"

#include <QAccessible>
#include <QLineEdit>
#include <string>

namespace {

// Uses EXPECT because the fatal ASSERT macros need a function that returns void. The failure is
// recorded and the pointer is still returned. The toolkit keeps ownership of the interface, so
// callers must not delete it.
QAccessibleInterface* readerOf(QObject* object) {
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(reader, nullptr) << object->objectName().toStdString();
    return reader;
}

QAccessibleTextInterface* textOf(QObject* object) {
    QAccessibleTextInterface* text = readerOf(object)->textInterface();
    EXPECT_NE(text, nullptr) << object->objectName().toStdString();
    return text;
}

/// "0, 1, 2, ..." up to at least length characters.
QString numberList(int length) {
    // Stops only after a whole number, so the result may run past length: 5 gives "0, 1, 2" with 7
    // characters, and 900 gives 903. Tests therefore take the real size from the string.
    QString text;
    for (int n = 0; text.size() < length; ++n)
        text += (n ? ", " : "") + QString::number(n);
    return text;
}

// One answer of the text interface: the segment and its half-open range. The offsets start at -2
// because the interface reports "no segment" as -1; an offset that a call never wrote thus fails
// the comparison instead of passing for an empty answer.
struct Part {
    QString text;
    int start = -2;
    int end = -2;
    bool operator==(const Part&) const = default;
    // Lets the test framework print a Part in failure messages. The text is cut to 80 characters,
    // since a segment may be a whole line of millions.
    friend void PrintTo(const Part& p, std::ostream* out) {
        *out << '"' << p.text.left(80).toStdString() << "\" " << p.start << ".." << p.end;
    }
};

enum class Side { before, at, after };

// Gives the three calls one shape, so that a test can loop over the sides and compare text, start
// and end in a single step.
Part partOf(QAccessibleTextInterface* text, Side side, int offset,
            QAccessible::TextBoundaryType type) {
    Part part;
    switch (side) {
    case Side::before:
        part.text = text->textBeforeOffset(offset, type, &part.start, &part.end);
        break;
    case Side::at:
        part.text = text->textAtOffset(offset, type, &part.start, &part.end);
        break;
    case Side::after:
        part.text = text->textAfterOffset(offset, type, &part.start, &part.end);
        break;
    }
    return part;
}

// On a single-line field the last three types all concern the line as a whole; the first three cut
// it into segments. The offset test below treats the two groups differently.
constexpr QAccessible::TextBoundaryType boundaries[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};

using Accessibility = BenchTest;

TEST_F(Accessibility, EveryFieldIsAnEditableTextNamedByTheCaptionNextToIt) {
    const struct {
        QLineEdit* field;
        QLabel* label; // the caption next to it, if any
        QString name;
    } rows[] = {
        {Form1->Edit1, nullptr, "A number to add or to remove from a set"},
        {Form1->Edit6, Form1->Label12, "Numbers range"},
        {Form1->Edit2, Form1->Label5, "Given set constructor"},
        {Form1->Edit3, Form1->Label7, "Corrected, proceeded constructor"},
        {Form1->Edit4, Form1->Label6, "Reconstructed set constructor"},
        {Form1->Edit5, Form1->Label8, "Given set in the omnium format"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field->objectName().toStdString());
        QAccessibleInterface* field = readerOf(row.field);
        EXPECT_EQ(field->role(), QAccessible::EditableText);
        EXPECT_FALSE(field->state().passwordEdit);
        EXPECT_TRUE(field->state().editable);
        EXPECT_EQ(field->text(QAccessible::Name), row.name);
        QAccessibleTextInterface* text = field->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->characterCount(), row.field->text().size());
        EXPECT_EQ(text->text(0, text->characterCount()), row.field->text());
        if (row.label) {
            // Labelled by the caption, and inside the group box by its title too.
            QList<QObject*> labels;
            // Looks for the caption among all labels instead of expecting exactly one, since the
            // group box adds its own.
            for (const auto& [label, relation] : field->relations(QAccessible::Label))
                labels << label->object();
            EXPECT_TRUE(labels.contains(row.label));
            // The relation has to hold from both ends: the field names its caption, and the
            // caption points back to this one field.
            const auto labelFor = readerOf(row.label)->relations(QAccessible::Labelled);
            ASSERT_EQ(labelFor.size(), 1);
            EXPECT_EQ(labelFor.front().first->object(), row.field);
        }
    }
    // The prompt that the window writes at start is read as the text it is.
    EXPECT_EQ(textOf(Form1->Edit1)->text(0, 100), Form1->Edit1->text());
}

// Characters, words, sentences and lines before, at and after every offset, as the toolkit
// reads them in its own line edit, where the long field works them out on a slice. The
// toolkit's own never returns for some words and sentences at an offset: the segment there is
// held against the ones that it reads before and after the offset.
TEST_F(Accessibility, TextPartsAroundEveryOffsetAreTheToolkitsOwn) {
    // Besides ordinary input the list holds the empty text, a surrogate pair and a combining
    // accent, whose inner offsets lie in the middle of a character, and runs of 300 to 700 letters
    // that make a single segment long.
    const QString texts[] = {
        "",
        "[12..8,9,23]",
        "Write a number >=0",
        "Range check error. 'x1' is not a valid integer value!  Next one?",
        QString(700, u'7'), // one word longer than the first slice
        numberList(900),
        "a \U0001F600 b\u0301c " + QString(300, u'x') + ". Yes. " + QString(400, u'y'),
    };
    LongLineEdit field;
    QLineEdit toolkitField;
    for (const QString& text : texts) {
        field.setText(text);
        toolkitField.setText(text);
        QAccessibleTextInterface* ours = textOf(&field);
        QAccessibleTextInterface* theirs = textOf(&toolkitField);
        const int length = int(text.size());
        // Offsets run through the end and one beyond it: "[12..8,9,23]" has 12 characters, so 0 to
        // 13 are tried, the last of them being out of range.
        for (const auto type : boundaries)
            for (int offset = 0; offset <= length + 1; ++offset) {
                SCOPED_TRACE(text.left(40).toStdString() + " boundary " + std::to_string(type) +
                             " offset " + std::to_string(offset));
                for (const Side side : {Side::before, Side::after}) {
                    // Before the end the toolkit skips a last segment that is no word.
                    if (side == Side::before && offset >= length &&
                        (type == QAccessible::WordBoundary ||
                         type == QAccessible::SentenceBoundary))
                        continue;
                    const Part expected = partOf(theirs, side, offset, type);
                    // The expected answer is written out here because the toolkit may leave an end
                    // offset beside a start of -1. The long field must give the empty text and -1
                    // for both.
                    if (expected.start == -1) // the toolkit says nothing, at times with an end
                        ASSERT_EQ(partOf(ours, side, offset, type), (Part{"", -1, -1}));
                    else
                        EXPECT_EQ(partOf(ours, side, offset, type), expected);
                }
                const Part at = partOf(ours, Side::at, offset, type);
                // For these types the toolkit's own answer at an offset can be asked for directly,
                // as it can for an offset past the end. Character, word and sentence are derived
                // from their neighbours instead.
                const bool lines = type != QAccessible::CharBoundary &&
                                   type != QAccessible::WordBoundary &&
                                   type != QAccessible::SentenceBoundary;
                if (lines || offset > length) {
                    ASSERT_EQ(at, partOf(theirs, Side::at, offset, type));
                } else if (offset == length) {
                    // The end: the last word or sentence, no character.
                    if (type == QAccessible::CharBoundary || length == 0)
                        ASSERT_EQ(at, (Part{"", -1, -1}));
                    else
                        ASSERT_EQ(at.end, length);
                } else {
                    // The segment must contain the offset: start is inclusive, end exclusive, and
                    // the text has to match that range.
                    ASSERT_LE(at.start, offset);
                    ASSERT_GT(at.end, offset);
                    ASSERT_EQ(at.text, text.mid(at.start, at.end - at.start));
                    const Part before = partOf(theirs, Side::before, offset, type);
                    const Part after = partOf(theirs, Side::after, offset, type);
                    // The segment at the offset fills the gap between its neighbours. For
                    // characters of "[12..8,9,23]" at offset 1, the one before is "[" at 0..1 and
                    // the one after is "2" at 2..3, so the answer must be 1..2. With no neighbour
                    // on a side, the gap reaches to 0 or to the length.
                    ASSERT_EQ(at.start, before.start == -1 ? 0 : before.end);
                    ASSERT_EQ(at.end, after.start == -1 ? length : after.start);
                }
            }
    }
}

TEST_F(Accessibility, ALongFieldIsReadInSlicesAtItsStartAndItsEnd) {
    // Comes to exactly 4000000 characters, ending in the number 513888, so the last word spans
    // 3999994 to 4000000.
    const QString whole = numberList(4'000'000);
    const int length = int(whole.size());
    const QString last = whole.mid(whole.lastIndexOf(u' ') + 1);
    Form1->Edit4->setText(whole);
    QAccessibleTextInterface* text = textOf(Form1->Edit4);
    EXPECT_EQ(text->characterCount(), length);
    EXPECT_EQ(text->text(0, 12), "0, 1, 2, 3, ");
    EXPECT_EQ(text->text(length - 10, length), whole.right(10));
    // An end beyond the text is cut to the text's length when reading.
    EXPECT_EQ(text->text(length - 10, length + 50), whole.right(10));

    // The word is the digit alone; the comma after it belongs to another segment.
    EXPECT_EQ(partOf(text, Side::at, 0, QAccessible::WordBoundary), (Part{"0", 0, 1}));
    EXPECT_EQ(partOf(text, Side::after, 0, QAccessible::CharBoundary), (Part{",", 1, 2}));
    EXPECT_EQ(partOf(text, Side::at, length - 1, QAccessible::WordBoundary),
              (Part{last, length - int(last.size()), length}));
    EXPECT_EQ(partOf(text, Side::at, length - 1, QAccessible::CharBoundary),
              (Part{whole.right(1), length - 1, length}));
    EXPECT_EQ(partOf(text, Side::before, length, QAccessible::WordBoundary),
              (Part{last, length - int(last.size()), length}));
    // Nothing follows the last word, so asking after it yields an empty text.
    EXPECT_EQ(partOf(text, Side::after, length - 1, QAccessible::WordBoundary).text, "");
    // At the end, where the caret stands after typing, the word is the last one.
    EXPECT_EQ(partOf(text, Side::at, length, QAccessible::WordBoundary),
              (Part{last, length - int(last.size()), length}));
    // The offset -1 stands for the end of the text and gives the same word as length does. Any
    // other offset outside the text, such as -2 or length + 1, yields no segment.
    EXPECT_EQ(partOf(text, Side::at, -1, QAccessible::WordBoundary),
              (Part{last, length - int(last.size()), length}));
    EXPECT_EQ(partOf(text, Side::at, -2, QAccessible::WordBoundary), (Part{"", -1, -1}));
    EXPECT_EQ(partOf(text, Side::at, length + 1, QAccessible::CharBoundary), (Part{"", -1, -1}));
    // The field is one line: the line is the whole text.
    const Part line = partOf(text, Side::at, length / 2, QAccessible::LineBoundary);
    // The content is not compared, only its range and size.
    EXPECT_EQ(line.start, 0);
    EXPECT_EQ(line.end, length);
    EXPECT_EQ(line.text.size(), length);
}

TEST_F(Accessibility, TheCaretAndTheSelectionAreTheFields) {
    const QString whole = numberList(2'000'000);
    const int length = int(whole.size());
    Form1->Edit2->setText(whole);
    clickInto(Form1->Edit2);
    QTest::keyClick(Form1->Edit2, Qt::Key_End);
    QAccessibleTextInterface* text = textOf(Form1->Edit2);
    EXPECT_EQ(text->cursorPosition(), length);
    EXPECT_EQ(text->selectionCount(), 0);
    // Shift keeps the anchor at the end while the caret moves left, so the text of 2000000
    // characters ends up with 1999997 to 2000000 selected and the caret at the start of the
    // selection.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(Form1->Edit2, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(text->cursorPosition(), length - 3);
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, length - 3);
    EXPECT_EQ(end, length);

    // Assistive technology may move them too.
    text->setSelection(0, 3, 7);
    EXPECT_EQ(Form1->Edit2->selectedText(), whole.mid(3, 4));
    // Removing a selection only deselects; the text stays.
    text->removeSelection(0);
    EXPECT_FALSE(Form1->Edit2->hasSelectedText());
    // Also brings the start of the text back into view after the caret was at the far end, which
    // the rectangle check below depends on.
    text->setCursorPosition(5);
    EXPECT_EQ(Form1->Edit2->cursorPosition(), 5);
    // Where the caret shows, a character has its place on the screen.
    const QRect place = text->characterRect(5);
    // Fatal, because the centre of an invalid rectangle would say nothing about the way back from
    // a point to an offset.
    ASSERT_TRUE(place.isValid());
    EXPECT_EQ(text->offsetAtPoint(place.center()), 5);
}

// Runs one text through insert, replace, delete and undo, each step building on the one before.
// The click gives the field the keyboard focus before the undo key is sent.
TEST_F(Accessibility, AssistiveTechnologyEditsAFieldAsTheUserDoes) {
    clickInto(Form1->Edit2);
    QAccessibleEditableTextInterface* edit = readerOf(Form1->Edit2)->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    edit->insertText(0, "0,9, 66");
    EXPECT_EQ(Form1->Edit2->text(), "0,9, 66");
    // Replaces the range 2 to 3, which is the "9", so the text grows from 7 to 8 characters.
    edit->replaceText(2, 3, "10");
    EXPECT_EQ(Form1->Edit2->text(), "0,10, 66");
    // Removes ", 66", the last four of the eight characters.
    edit->deleteText(4, 8);
    EXPECT_EQ(Form1->Edit2->text(), "0,10");
    // Unlike reading, deleting does not cut the range to the text: a range that ends too far is
    // ignored as a whole.
    edit->deleteText(3, 99); // past the end: nothing
    EXPECT_EQ(Form1->Edit2->text(), "0,10");
    // One undo brings back ", 66". It reverses the deletion of 4 to 8, so the ignored call has
    // left no undo step of its own.
    QTest::keyClick(Form1->Edit2, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form1->Edit2->text(), "0,10, 66");
    // Read-only fields take no edits.
    Form1->Edit3->setReadOnly(true);
    // A read-only field offers no editing interface at all, so a reader has nothing to call, and
    // its state says the same.
    EXPECT_EQ(readerOf(Form1->Edit3)->editableTextInterface(), nullptr);
    EXPECT_FALSE(readerOf(Form1->Edit3)->state().editable);
}

TEST_F(Accessibility, LabelsExposeTheirTextAndTheCapacityLabelItsName) {
    QAccessibleInterface* capacity = readerOf(Form1->Label4);
    EXPECT_EQ(capacity->role(), QAccessible::StaticText);
    // The name is a fixed description, while the text holds the changing capacity sentence; both
    // have to be reachable.
    EXPECT_EQ(capacity->text(QAccessible::Name), "Capacity of the current set");
    ASSERT_NE(capacity->textInterface(), nullptr);
    // Keeps the comparison below from passing on two empty texts.
    EXPECT_FALSE(Form1->Label4->text().isEmpty());
    EXPECT_EQ(capacity->textInterface()->text(0, capacity->textInterface()->characterCount()),
              Form1->Label4->text());

    QAccessibleInterface* range = readerOf(Form1->Label12);
    // This caption has no separate name: its name is its text.
    EXPECT_EQ(range->text(QAccessible::Name), "Numbers range");
    EXPECT_EQ(range->textInterface()->text(0, 100), "Numbers range");
}

TEST_F(Accessibility, TheWindowIsAFrameNamedByItsCaption) {
    QAccessibleInterface* frame = readerOf(Form1);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), "Omnium - test");
    EXPECT_EQ(frame->parent()->role(), QAccessible::Application);
}

TEST_F(Accessibility, AButtonsPressActionPressesIt) {
    typeInto(Form1->Edit1, "5");
    // Counted after typing and before the press, so that linesAfter returns just what the action
    // added.
    const qsizetype before = memoLines().size();
    QAccessibleActionInterface* actions = readerOf(Form1->Button2)->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(readerOf(Form1->Button2)->text(QAccessible::Name), "Add the number");
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The button shows itself pressed for a moment before it reacts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return memoLines().size() > before; }, 2000));
    // The handler appends two entries that make four lines: the first opens with a line break,
    // which gives the empty line, and the second breaks before the constructor. The 1 shows that
    // typing was not counted as an action.
    EXPECT_EQ(linesAfter(before),
              QStringList({"", "1. Action: \"Include\"", "Set contains 1 element: 5",
                           "Set constructor: [5]"}));
}

TEST_F(Accessibility, TheReportIsReadToTheEndOfALongLine) {
    const QString line = numberList(2'000'000);
    appendReport(line);
    // Handles pending events before the report is read.
    QCoreApplication::processEvents();
    QAccessibleInterface* report = readerOf(Form1->Memo1);
    QAccessibleTextInterface* text = report->textInterface();
    ASSERT_NE(text, nullptr);
    const int length = text->characterCount();
    // The heading takes 13 characters and its line break one more, so 2000000 characters of
    // numbers give 2000014. Fatal, because the reads below count back from this length.
    ASSERT_EQ(length, QString("Tests results\n").size() + line.size());
    EXPECT_EQ(text->text(length - 20, length), line.right(20));
    const QString last = line.mid(line.lastIndexOf(u' ') + 1);
    // The last number is 263888, at 2000008 to 2000014: offsets count from the start of the whole
    // report, not of the line.
    EXPECT_EQ(partOf(text, Side::at, length - 1, QAccessible::WordBoundary),
              (Part{last, length - int(last.size()), length}));
}

} // namespace
