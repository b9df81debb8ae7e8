// One line of text laid out unwrapped, as both long-text widgets draw and measure the part of
// their text that is in view.
#pragma once

#include <QFont>
#include <QPointF>
#include <QTextLayout>
#include <QTextOption>
#include <memory>

class QPaintDevice;

/// text laid out as one line at position, unwrapped whatever option says. device: the paint
/// device whose resolution the font is measured at (none: the screen's). leadingIncluded: the
/// line's height takes in the font's leading, as the toolkit's text views lay their lines out.
std::unique_ptr<QTextLayout> layOutOneLine(const QString& text, const QFont& font,
                                           QPaintDevice* device = nullptr,
                                           QTextOption option = QTextOption(),
                                           bool leadingIncluded = false,
                                           QPointF position = QPointF());
