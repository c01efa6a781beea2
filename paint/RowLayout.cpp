#include "paint/RowLayout.h"

#include <QTextLayout>
#include <memory>

namespace paint {

namespace {

std::unique_ptr<QTextLayout> layOut(const RowText& row) {
    auto layout = std::make_unique<QTextLayout>(row.text, chainFont(0));
    QList<QTextLayout::FormatRange> formats;
    for (const FontRun& run : row.runs) {
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        range.format.setFont(chainFont(run.font));
        formats.append(range);
    }
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // The row starts with its caption, left to right; a right-to-left name reads so within it.
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

}  // namespace

void drawRow(QPainter& painter, QPointF baselineStart, const RowText& row) {
    const std::unique_ptr<QTextLayout> layout = layOut(row);
    const QTextLine line = layout->lineAt(0);
    if (line.isValid()) {
        line.draw(&painter, QPointF(baselineStart.x(), baselineStart.y() - line.ascent()));
    }
}

QList<QGlyphRun> rowGlyphRuns(const RowText& row) {
    return layOut(row)->glyphRuns();
}

}  // namespace paint
