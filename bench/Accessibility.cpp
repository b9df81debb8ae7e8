#include "Accessibility.h"

#include "LongLineEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStringView>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace {

enum class Side { before, at, after };

struct Segment {
    int start = -1;
    int end = -1;
};

/// The segments of a text between the places where an item (a character, a word, a sentence)
/// starts or ends, as the toolkit's line edit reads them: the segment at an offset, the one
/// before it and the one after it. The toolkit's own reading never returns for the word at some
/// offsets (the first of "[12..8,9,23]", the end of any text); this one always does, and gives
/// the last word or sentence at the end of the text, where the caret stands after typing.
Segment segmentOf(const QString& text, Side side, int offset,
                  QTextBoundaryFinder::BoundaryType type) {
    const int length = int(text.size());
    std::vector<int> edges{0};
    QTextBoundaryFinder finder(type, text);
    while (finder.toNextBoundary() > 0)
        if (finder.boundaryReasons() &
            (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
            edges.push_back(int(finder.position()));
    if (edges.back() != length)
        edges.push_back(length);
    // The segment at offset: from the last edge at or before it to the next edge after it.
    const auto next = std::upper_bound(edges.begin(), edges.end(), offset);
    // At the end it is empty, and the last segment comes before it.
    const Segment at = offset < length ? Segment{*(next - 1), *next} : Segment{length, length};
    switch (side) {
    case Side::at:
        if (at.start < at.end)
            return at;
        if (type == QTextBoundaryFinder::Grapheme || length == 0)
            return {};
        return {*(edges.end() - 2), length};
    case Side::before: {
        const auto start = std::lower_bound(edges.begin(), edges.end(), at.start);
        return start == edges.begin() ? Segment{} : Segment{*(start - 1), at.start};
    }
    case Side::after: {
        const auto end = std::upper_bound(edges.begin(), edges.end(), at.end);
        return end == edges.end() ? Segment{} : Segment{at.end, *end};
    }
    }
    return {};
}

/// The part of text before, at or after offset, found on a window around offset that grows
/// until the part lies clear of the window's cut edges, so that a reader asking for a word of
/// a text of millions of characters costs a few hundred. Where the text is one line, a line is
/// the whole text.
QString textPart(const QString& text, Side side, int offset, QAccessible::TextBoundaryType type,
                 int* startOffset, int* endOffset) {
    *startOffset = *endOffset = -1;
    const int length = int(text.size());
    if (offset == -1) // the end, as assistive technology says it
        offset = length;
    if (offset < 0 || offset > length)
        return {};
    QTextBoundaryFinder::BoundaryType finderType = QTextBoundaryFinder::Grapheme;
    switch (type) {
    case QAccessible::CharBoundary:
        break;
    case QAccessible::WordBoundary:
        finderType = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        finderType = QTextBoundaryFinder::Sentence;
        break;
    default: // lines and paragraphs: the field holds one line, its whole text
        if (side != Side::at || length == 0)
            return {};
        *startOffset = 0;
        *endOffset = length;
        return text;
    }
    // Boundaries depend on a few characters either side; a part this far from a cut edge is the
    // part that the whole text has.
    constexpr int margin = 32;
    for (int reach = 256;; reach *= 2) {
        const int from = std::max(offset - reach, 0);
        const int to = std::min(offset + reach, length);
        const Segment found = segmentOf(text.mid(from, to - from), side, offset - from, finderType);
        bool clear = from == 0 && to == length;
        if (!clear && found.start >= 0)
            clear = (from == 0 || found.start >= margin) &&
                    (to == length || found.end <= to - from - margin);
        else if (!clear) // nothing found: true only where the window holds that end of the text
            clear = side == Side::before ? from == 0 : to == length;
        if (!clear)
            continue;
        if (found.start < 0)
            return {};
        *startOffset = from + found.start;
        *endOffset = from + found.end;
        return text.mid(*startOffset, *endOffset - *startOffset);
    }
}

/// A long field, read as an editable text in slices: the field may hold hundreds of millions
/// of characters, and a screen reader asks for a word or a character at a time.
class LongFieldAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit LongFieldAccessible(LongLineEdit* field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface && !field()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !field()->isReadOnly();
        state.readOnly = field()->isReadOnly();
        state.selectableText = true;
        state.passwordEdit = false;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        // The value is the text itself, shared rather than copied.
        if (kind == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(kind);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && field()->hasSelectedText()) {
            *startOffset = field()->selectionStart();
            *endOffset = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override {
        const QString& whole = field()->text();
        startOffset = std::clamp(startOffset, 0, int(whole.size()));
        endOffset = std::clamp(endOffset, startOffset, int(whole.size()));
        return whole.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(field()->text().size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        return textPart(field()->text(), Side::before, offset, type, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        return textPart(field()->text(), Side::at, offset, type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        return textPart(field()->text(), Side::after, offset, type, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override {
        const int first = field()->firstCharacterShown();
        const QRect area = field()->textRect();
        // Only a character in view has a place; every character is a pixel wide at least.
        if (offset < first || offset - first > area.width() || offset >= characterCount())
            return {};
        const QString& whole = field()->text();
        const QFontMetrics metrics = field()->fontMetrics();
        const int left = metrics.horizontalAdvance(whole.mid(first, offset - first));
        if (left > area.width())
            return {};
        const QRect character(area.left() + left, area.top(),
                              metrics.horizontalAdvance(whole.at(offset)), area.height());
        return QRect(field()->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = field()->mapFromGlobal(point);
        const QRect area = field()->textRect();
        if (!area.contains(local))
            return -1;
        const QString& whole = field()->text();
        const QFontMetrics metrics = field()->fontMetrics();
        const int first = field()->firstCharacterShown();
        const int last = std::min(int(whole.size()), first + area.width());
        int x = area.left();
        for (int at = first; at < last; ++at) {
            x += metrics.horizontalAdvance(whole.at(at));
            if (x > local.x())
                return at;
        }
        return -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        field()->setCursorPosition(endIndex);
        field()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

    // Edits go the way the user's own go, so that the field keeps them for undo and serves
    // long selections itself: a removal as the Delete key, an insertion as typed text.
    void deleteText(int startOffset, int endOffset) override {
        if (!select(startOffset, endOffset))
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(field(), &press);
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (!select(startOffset, endOffset))
            return;
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(field(), &typed);
    }

private:
    LongLineEdit* field() const { return static_cast<LongLineEdit*>(widget()); }

    /// Selects the range, or puts the cursor there where it is empty; false where it is not
    /// inside the text.
    bool select(int startOffset, int endOffset) {
        if (startOffset < 0 || startOffset > endOffset || endOffset > characterCount())
            return false;
        field()->setCursorPosition(startOffset);
        if (endOffset > startOffset)
            field()->setSelection(startOffset, endOffset - startOffset);
        return true;
    }
};

/// A label, read as static text whose caption is its text (and its name where it has no other).
class LabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(kind);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        if ((match & QAccessible::Labelled) && label()->buddy())
            if (QAccessibleInterface* buddy =
                    QAccessible::queryAccessibleInterface(label()->buddy()))
                found.append({buddy, QAccessible::Labelled});
        return found;
    }

    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return label()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(label()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

QAccessibleInterface* accessibleInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("LongLineEdit"))
        return new LongFieldAccessible(static_cast<LongLineEdit*>(object));
    if (className == QLatin1String("QLabel"))
        return new LabelAccessible(static_cast<QLabel*>(object));
    // A plain widget would be read as a filler; the window is a frame named by its caption.
    if (className == QLatin1String("TForm1"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces() {
    // The toolkit forgets its factories with each application object.
    QAccessible::removeFactory(accessibleInterface);
    QAccessible::installFactory(accessibleInterface);
}
