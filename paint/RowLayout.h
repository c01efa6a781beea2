// A row of text split between the chain's fonts, laid out as one line: right-to-left runs
// (Arabic, Hebrew) are ordered and shaped within it, and its baseline is the first font's.
#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPainter>

#include "paint/FontRuns.h"

namespace paint {

void drawRow(QPainter& painter, QPointF baselineStart, const RowText& row);

// The glyphs drawRow draws, each run with the font it was shaped in: the text's, then those
// of each emoji's picture.
QList<QGlyphRun> rowGlyphRuns(const RowText& row);

}  // namespace paint
