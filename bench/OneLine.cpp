/*
 * Returns a finished, positioned layout that callers can draw or measure at once.
 */
#include "OneLine.h"

std::unique_ptr<QTextLayout> layOutOneLine(const QString& text, const QFont& font,
                                           QPaintDevice* device, QTextOption option,
                                           bool leadingIncluded, QPointF position) {
    auto layout = std::make_unique<QTextLayout>(text, font, device);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // Keeps the shaped glyphs past endLayout, so drawing and measuring need not shape again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLeadingIncluded(leadingIncluded);
    // The line holds no text until its width is set.
    line.setLineWidth(1e9);
    line.setPosition(position);
    layout->endLayout();
    return layout;
}
