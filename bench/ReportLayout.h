// The report area's line layout: where the screen lines of each line of the report begin,
// lines of any length included.
#pragma once

#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <memory>
#include <unordered_map>
#include <vector>

class QFontMetricsF;
class QTextLayout;

/// The screen lines of a long line: where each starts, for one text and width, and the line's
/// text. A cursor could read parts of the line, but moving one asks the line's QTextLayout
/// where it is, and that analyses the whole line with several bytes for each character: the
/// text is read from a string of its own. That is the appended entry itself, shared with
/// whoever else holds it, or a copy of the block where the line was edited. (The block's
/// revision does not tell an edit: typing and undo may leave it as it was.)
struct LongLines : QTextBlockUserData {
    bool sourceStale = true; // the line changed since source was read
    bool breaksStale = true; // ... since starts were found
    qreal width = -1;
    std::vector<int> starts; // offsets in the block; the first is 0
    QString source;
    qsizetype offset = 0; // of the line in source
    qsizetype length = 0;

    QStringView text() const { return QStringView(source).mid(offset, length); }
    int count() const { return static_cast<int>(starts.size()); }
    /// Where screen line k ends: where the next begins, or at the end of the text.
    int end(int k) const { return k + 1 < count() ? starts[k + 1] : static_cast<int>(length); }
    /// The screen line that the place at offset is in.
    int lineOf(int at) const;
};

/// Whether block is laid out by ReportLayout itself, screen line by screen line.
bool isLong(const QTextBlock& block);

/// The report area's layout. A line without blanks gives the toolkit's word wrapping no place
/// to break, and it then measures the rest of the line again for every screen line: hours for
/// the longest set-constructor texts. Such a line is broken anywhere instead, in linear time;
/// every other line wraps at its blanks as before. Lines longer than longLine are not handed
/// to the toolkit at all: they are broken from the advances of their characters, read a piece
/// at a time, and have no QTextLayout lines.
class ReportLayout : public QPlainTextDocumentLayout {
public:
    /// view: the widget that the text is wrapped to; longFrom: the first length of a long line.
    ReportLayout(QTextDocument* document, QWidget* view, int longFrom);
    ~ReportLayout() override;

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    /// The screen lines of a long block, broken again where its text or the width changed.
    const LongLines& longLines(const QTextBlock& block);
    /// Takes line, the text of the long block just appended, from the entry that holds it, so
    /// that the block's text need not be copied out of the document.
    void adoptText(const QTextBlock& block, const QString& entry, qsizetype offset);

    /// The font that long lines are measured and drawn in: without kerning, so that a screen
    /// line is as wide as the sum of its characters' advances.
    QFont longLineFont() const;
    qreal lineHeight() const;
    /// The width that screen lines are broken to.
    qreal textWidth() const;
    /// One screen line laid out alone.
    std::unique_ptr<QTextLayout> screenLine(QStringView text) const;
    /// The offset in its block of the place at x in screen line k, as the toolkit's layout
    /// finds it: the nearest place between two characters, where the blanks that the line was
    /// broken after take no room; past the text, the end of the last line, or on a line that
    /// goes on below, the place before its last character.
    int positionAt(const LongLines& lines, int k, qreal x) const;
    /// Drops what was measured in the old font.
    void forgetFontMetrics();

    /// The length from which lines are this layout's own.
    int longLine;

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    void forgetChangedLines(int from, int removed, int added);
    bool wrapsAnywhereToo() const;
    static bool hasLongUnbrokenRun(const QTextBlock& block);
    void layoutAnywhere(const QTextBlock& block);
    void setLineCount(const QTextBlock& block, int count);
    int advance(char16_t c);
    int advanceAt(const char16_t* units, int i, int length);
    void breakLongLine(QStringView text, qreal width, std::vector<int>& starts);

    QPointer<QWidget> viewport;
    bool sizeChangePosted = false;
    int blockCount = 1;
    mutable qreal screenLineHeight = 0;
    std::vector<int> advances; // in 1/64 pixel; -1 where not measured yet
    std::unordered_map<char32_t, int> pairAdvances;
    std::unique_ptr<QFontMetricsF> metrics;
};
