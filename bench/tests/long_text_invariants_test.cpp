// Long lines in the report and long texts in a field, at lengths that only the long-text widgets
// can show, at several view widths and fonts: the screen lines join to the exact text, none is
// wider than the view or breaks earlier than it must, none starts inside a surrogate pair; and
// every edit is seen by the next paint, the next double click and the next copy, which are held
// against a widget given the edited text afresh.
#include "LongLineEdit.h"
#include "ReportAppend.h"
#include "ReportArea.h"
#include "Words.h"
#include "widget_test.h"
#include "window.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QStyleHints>
#include <random>
#include <unordered_map>

namespace {

/// "first first+1 ... ": numbers and blanks, every stretch unlike its neighbours.
QString numbersFrom(int first, int length) {
    QString text;
    for (int n = first; text.size() < length; ++n)
        text += QString::number(n) + u' ';
    return text;
}

/// A set-constructor text without a blank: broken anywhere.
QString withoutBlanks(int length) {
    QString text = QStringLiteral("Set constructor: [");
    for (int n = 0; text.size() < length; n += 3)
        text += QString::number(n) + u',';
    return text;
}

/// Words of one to some hundred characters, letters of two units among them, runs of blanks,
/// and a leading blank: breaks after blanks, inside words too long for a line, and around pairs.
QString words(int length) {
    std::mt19937 random(7);
    const QString pairs[] = {QString::fromUtf16(u"\U00010400"), QString::fromUtf16(u"\U0001D400"),
                             QString::fromUtf16(u"\U0001F600")};
    QString text = QStringLiteral(" ");
    while (text.size() < length) {
        const int size = random() % 7 == 0 ? 20 + int(random() % 400) : 1 + int(random() % 12);
        for (int i = 0; i < size; ++i)
            text += random() % 9 == 0 ? pairs[random() % 3]
                                      : QChar(static_cast<char16_t>(u'a' + random() % 26));
        text += QString(1 + int(random() % 3 == 0 ? random() % 4 : 0), u' ');
    }
    return text;
}

/// The font that the view measures long lines in.
QFont withoutKerning(QFont font) {
    font.setKerning(false);
    return font;
}

/// The text of a screen line as it takes room: blanks at its end stand past the edge.
QStringView takingRoom(QStringView line) {
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

/// Widths of texts as the sum of their characters' own, the way a line is filled: a ligature
/// (ff, fi) makes the drawn text a little narrower, and never wider.
class Advances {
public:
    explicit Advances(const QFont& font) : metrics(withoutKerning(font)) {}

    qreal of(QStringView text) {
        qreal sum = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            const QStringView character = text.mid(i, pair ? 2 : 1);
            const char32_t code =
                pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : character[0].unicode();
            auto known = widths.find(code);
            if (known == widths.end())
                known = widths.emplace(code, metrics.horizontalAdvance(character.toString())).first;
            sum += known->second;
            i += pair ? 1 : 0;
        }
        return sum;
    }

    QFontMetricsF metrics;

private:
    std::unordered_map<char32_t, qreal> widths;
};

/// Checks the screen lines of a long line: they join to its text, each fits into room, drawn
/// (checked on every 8th line) and summed, and takes all that it can (one broken after a blank
/// could not take the next word, one broken inside a word not the next character), and none
/// starts inside a surrogate pair.
void expectScreenLinesFit(const QString& text, const std::vector<int>& starts, const QFont& font,
                          qreal room) {
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), 0);
    Advances advances(font);
    int failures = 0;
    for (std::size_t k = 0; k < starts.size() && failures < 5; ++k) {
        const int from = starts[k];
        const bool last = k + 1 == starts.size();
        const int to = last ? static_cast<int>(text.size()) : starts[k + 1];
        SCOPED_TRACE(testing::Message() << "screen line " << k << " at " << from);
        const bool ok = from < to && !(from > 0 && text[from].isLowSurrogate() &&
                                       text[from - 1].isHighSurrogate());
        EXPECT_TRUE(ok) << "empty, or starts inside a surrogate pair";
        const QStringView line = QStringView(text).mid(from, to - from);
        const QStringView shown = takingRoom(line);
        const qreal width =
            std::max(advances.of(shown),
                     k % 8 == 0 ? advances.metrics.horizontalAdvance(shown.toString()) : 0.0);
        EXPECT_LE(width, room) << line.left(60).toString().toStdString();
        bool full = true;
        if (!last && line.back().isSpace()) {
            // The next word, up to its blank, would not have fitted.
            qsizetype end = to;
            while (end < text.size() && !text[end].isSpace())
                ++end;
            full = shown.isEmpty() ||
                   advances.of(line) + advances.of(QStringView(text).mid(to, end - to)) > room;
        } else if (!last) {
            full = advances.of(line) +
                       advances.of(QStringView(text).mid(to, text[to].isHighSurrogate() ? 2 : 1)) >
                   room;
        }
        EXPECT_TRUE(full) << "broken earlier than it must: "
                          << line.left(60).toString().toStdString();
        failures += !ok || width > room || !full;
    }
}

class LongReportLines : public BenchTest {
protected:
    static ReportMemo* memo() { return static_cast<ReportMemo*>(Form1->Memo1); }

    /// The room that a screen line has.
    static qreal room() {
        return memo()->viewport()->width() - 2 * memo()->document()->documentMargin();
    }

    /// The long lines of the report, with their blocks.
    static std::vector<QTextBlock> longBlocks() {
        std::vector<QTextBlock> blocks;
        for (QTextBlock b = memo()->document()->begin(); b.isValid(); b = b.next())
            if (b.length() > ReportMemo::longLine + 1)
                blocks.push_back(b);
        return blocks;
    }
};

TEST_F(LongReportLines, ScreenLinesJoinToTheTextAndFitTheViewAtEveryWidthAndFont) {
    const QString texts[] = {numbersFrom(0, 300'000), withoutBlanks(300'000), words(300'000)};
    for (const QString& text : texts)
        appendReport(text);
    QCoreApplication::processEvents();
    ASSERT_EQ(longBlocks().size(), 3u);

    const QFont fonts[] = {memo()->font(), QFont(QStringLiteral("DejaVu Sans"), 13),
                           QFontDatabase::systemFont(QFontDatabase::FixedFont),
                           QFont(QStringLiteral("Liberation Serif"), 20)};
    for (const QFont& font : fonts) {
        memo()->setFont(font); // an existing view measures its lines again
        for (const int width : {1337, 640, 151}) {
            memo()->resize(width, memo()->height());
            QCoreApplication::processEvents();
            memo()->repaint();
            SCOPED_TRACE(testing::Message() << font.family().toStdString() << " "
                                            << font.pointSizeF() << " pt, " << width << " px");
            std::size_t k = 0;
            for (const QTextBlock& block : longBlocks()) {
                SCOPED_TRACE(testing::Message() << "line " << k);
                ASSERT_EQ(block.text(), texts[k++]);
                expectScreenLinesFit(block.text(), memo()->screenLineStarts(block), font, room());
            }
        }
    }
}

} // namespace

namespace {

/// A view given the text of another afresh, beside it and scrolled as far, with the cursor and
/// selection at the same places: what the other must show.
class FreshReport {
public:
    explicit FreshReport(ReportMemo* like) : view(like->parentWidget()) {
        view.setFont(like->font());
        view.setLineWrapMode(like->lineWrapMode());
        view.setHorizontalScrollBarPolicy(like->horizontalScrollBarPolicy());
        view.setVerticalScrollBarPolicy(like->verticalScrollBarPolicy());
        view.setGeometry(like->geometry());
        view.setPlainText(like->toPlainText());
        view.show();
        QCoreApplication::processEvents();
        view.verticalScrollBar()->setValue(like->verticalScrollBar()->value());
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(like->textCursor().anchor());
        cursor.setPosition(like->textCursor().position(), QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        QCoreApplication::processEvents();
    }
    ReportMemo view;
};

/// What a report view shows with the focus, its caret included.
QImage shown(ReportMemo* view) {
    view->setFocus();
    view->viewport()->repaint();
    return view->viewport()->grab().toImage();
}

/// Double-clicks a view at p and copies what that selected.
QString doubleClickAndCopy(ReportMemo* view, QPoint p) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

} // namespace

TEST_F(LongReportLines, EveryEditOfALongLineIsSeenByTheNextPaintDoubleClickAndCopy) {
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    appendReport(numbersFrom(0, 400'000)); // the line reads its text from the entry at first
    appendReport(QStringLiteral("after"));
    QCoreApplication::processEvents();
    const QTextBlock line = longBlocks().at(0);
    memo()->verticalScrollBar()->setValue(line.firstLineNumber() + line.lineCount() / 2);
    QCoreApplication::processEvents();
    const int lineHeight = QFontMetrics(memo()->font()).height();
    const QPoint place(61, lineHeight / 2 + 1); // in the top screen line
    const QString pasted = numbersFrom(7'000'000, 3000);

    const struct {
        const char* name;
        std::function<void()> keys;
    } edits[] = {
        {"typing", [] { QTest::keyClicks(memo(), "xy"); }},
        {"Backspace", [] { QTest::keyClick(memo(), Qt::Key_Backspace); }},
        {"Delete", [] { QTest::keyClick(memo(), Qt::Key_Delete); }},
        {"Delete of a selection",
         [] {
             for (int i = 0; i < 4; ++i)
                 QTest::keyClick(memo(), Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(memo(), Qt::Key_Delete);
         }},
        {"a long paste",
         [&] {
             QGuiApplication::clipboard()->setText(pasted);
             QTest::keyClick(memo(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"undo", [] { QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier); }},
        {"undo again", [] { QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier); }},
        {"redo",
         [] { QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"redo again",
         [] { QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        memo()->setFocus();
        QTest::mouseClick(memo()->viewport(), Qt::LeftButton, Qt::NoModifier, place);
        const QString before = memo()->toPlainText();
        edit.keys();
        QCoreApplication::processEvents();
        EXPECT_NE(memo()->toPlainText(), before);

        FreshReport fresh(memo());
        ASSERT_EQ(fresh.view.toPlainText(), memo()->toPlainText());
        EXPECT_EQ(shown(memo()), shown(&fresh.view)) << "the paint";
        const QString copied = doubleClickAndCopy(memo(), place);
        EXPECT_EQ(copied, doubleClickAndCopy(&fresh.view, place)) << "the double click and copy";
        EXPECT_FALSE(copied.isEmpty());
        const QTextCursor selection = memo()->textCursor();
        EXPECT_EQ(copied,
                  memo()->toPlainText().mid(selection.selectionStart(),
                                            selection.selectionEnd() - selection.selectionStart()));
    }
    EXPECT_TRUE(memo()->toPlainText().contains(pasted));
}

namespace {

class LongFieldEdits : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        field = new LongLineEdit(host.get());
        fresh = new LongLineEdit(host.get());
        for (LongLineEdit* f : {field, fresh})
            f->setGeometry(10, 10, 295, 21); // the sandbox's fields
        showHost(QSize(320, 60));
    }

    /// What a field shows with the focus, its caret included.
    static QImage shown(LongLineEdit* f) {
        f->setFocus(Qt::ActiveWindowFocusReason); // keeps the selection of the other
        f->repaint();
        return f->grab().toImage();
    }

    /// Gives the fresh field the long one's text afresh, scrolled as far, with the cursor and
    /// selection at the same places.
    void refresh() {
        fresh->setText(field->text());
        fresh->setCursorPosition(field->firstCharacterShown());
        fresh->repaint(); // shows from there
        const int cursor = field->cursorPosition();
        if (field->hasSelectedText()) {
            const int anchor =
                cursor == field->selectionStart() ? field->selectionEnd() : field->selectionStart();
            fresh->setSelection(anchor, cursor - anchor);
        } else {
            fresh->setCursorPosition(cursor);
        }
    }

    LongLineEdit* field = nullptr;
    LongLineEdit* fresh = nullptr;
};

/// Double-clicks a field at x and copies what that selected.
QString doubleClickAndCopy(LongLineEdit* f, int x) {
    const QPoint p(x, f->height() / 2);
    QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(f, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(f, Qt::LeftButton, Qt::NoModifier, p);
    QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
    QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

} // namespace

TEST_F(LongFieldEdits, EveryEditOfALongTextIsSeenByTheNextPaintDoubleClickAndCopy) {
    QString expected = numbersFrom(0, 3'000'000);
    field->setText(expected);
    const int middle = static_cast<int>(expected.size() / 2);
    field->setCursorPosition(middle);
    field->repaint();
    const QString pasted = numbersFrom(5'000'000, 5000); // a paste made whole

    const struct {
        const char* name;
        std::function<void()> keys;
        std::function<void(QString&)> change;
    } edits[] = {
        {"typing", [&] { QTest::keyClicks(field, "x"); },
         [&](QString& t) { t.insert(middle, u'x'); }},
        {"Backspace", [&] { QTest::keyClick(field, Qt::Key_Backspace); },
         [&](QString& t) { t.remove(middle - 1, 1); }},
        {"Delete", [&] { QTest::keyClick(field, Qt::Key_Delete); },
         [&](QString& t) { t.remove(middle, 1); }},
        {"Ctrl+Delete", [&] { QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier); },
         [&](QString& t) { t.remove(middle, words::next(t, middle) - middle); }},
        {"a long paste",
         [&] {
             QGuiApplication::clipboard()->setText(pasted);
             QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
         },
         [&](QString& t) { t.insert(middle, pasted); }},
        {"a cut of everything before",
         [&] {
             QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
             QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
         },
         [&](QString& t) { t.remove(0, middle); }},
    };
    std::vector<QString> versions{expected};
    const auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(field->text() == expected)
            << field->text().size() << " characters, not " << expected.size();
        refresh();
        EXPECT_EQ(shown(field), shown(fresh)) << "the paint";
        const int x = field->width() / 2;
        const QString copied = doubleClickAndCopy(field, x);
        EXPECT_FALSE(copied.isEmpty());
        EXPECT_EQ(copied, expected.mid(field->selectionStart(), field->selectionLength()));
        EXPECT_EQ(copied, doubleClickAndCopy(fresh, x)) << "the double click and copy";
    };
    for (const auto& edit : edits) {
        field->setCursorPosition(middle);
        field->repaint();
        edit.keys();
        edit.change(expected);
        versions.push_back(expected);
        check(edit.name);
    }
    // Taken back edit by edit, and made again.
    for (std::size_t k = versions.size() - 1; k-- > 0;) {
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        expected = versions[k];
        check("undo");
    }
    for (std::size_t k = 1; k < versions.size(); ++k) {
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        expected = versions[k];
        check("redo");
    }
    // A new edit after an undo drops what was taken back: redo has nothing left to make again.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    field->setCursorPosition(middle);
    QTest::keyClicks(field, "q");
    expected = versions[versions.size() - 2];
    expected.insert(middle, u'q');
    check("a new edit after an undo");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    check("redo after it");
    // Taking back the new edit, then the one before the edit that was taken back.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    expected = versions[versions.size() - 2];
    check("undo of the new edit");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    expected = versions[versions.size() - 3];
    check("undo before it");
}

// The caret shows where the cursor is, at the end of the text too, however long the text and
// whatever it ends in: at the end of what the field shows, the field with the focus differs from
// the field without it, over the height of the text.
TEST_F(LongFieldEdits, TheCaretIsDrawnAtTheEndOfAnyText) {
    const QString texts[] = {QString(), QStringLiteral("[8,11,17,22]"), numbersFrom(0, 1'000'000),
                             numbersFrom(0, 1'000'000) + QString(400, u' ')};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.size());
        field->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        EXPECT_EQ(field->cursorPosition(), text.size());
        const QImage withCaret = shown(field);
        const int first = field->firstCharacterShown();
        const QRect area = field->textRect();
        const int x =
            area.x() + qRound(QFontMetricsF(field->font())
                                  .horizontalAdvance(text.mid(first, text.size() - first)));
        field->clearFocus();
        field->repaint();
        const QImage withoutCaret = field->grab().toImage();
        EXPECT_LE(x, area.right());
        const QRect column(x - 1, area.top() + 3, 3, area.height() - 6);
        EXPECT_NE(withCaret.copy(column), withoutCaret.copy(column));
    }
}

TEST_F(LongReportLines, TheCaretIsDrawnAtTheEndOfALongLine) {
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    for (const QString& line : {numbersFrom(0, 400'000), withoutBlanks(400'000)}) {
        appendReport(line);
        QCoreApplication::processEvents();
        memo()->setFocus();
        QTest::keyClick(memo(), Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_EQ(memo()->textCursor().position(), memo()->document()->characterCount() - 1);
        const QImage withCaret = shown(memo());
        memo()->clearFocus();
        memo()->viewport()->repaint();
        EXPECT_NE(withCaret, memo()->viewport()->grab().toImage());
    }
}
