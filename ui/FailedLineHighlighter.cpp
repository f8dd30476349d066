/*
 * Colours every log line whose block number FailureList holds. The colour is picked once, from the
 * log's base colour, when the highlighter is made.
 */
#include "ui/FailedLineHighlighter.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include "ui/FailureList.h"

namespace quorrel {

namespace {

// A dark red on a light background, a light one on a dark background.
QColor FailColour(const QPalette& palette) {
    // A base lightness of 128 or above counts as a light background.
    return palette.color(QPalette::Base).lightness() >= 128 ? QColor(0xB0, 0x00, 0x20)
                                                            : QColor(0xFF, 0x70, 0x70);
}

}  // namespace

FailedLineHighlighter::FailedLineHighlighter(QPlainTextEdit& log, const FailureList& failures)
    : QSyntaxHighlighter(log.document()), failures_(failures), colour_(FailColour(log.palette())) {}

void FailedLineHighlighter::Rehighlight(int line) {
    const QTextBlock block = document()->findBlockByNumber(line);
    // A line past the document's end gives an invalid block and is ignored.
    if (block.isValid()) rehighlightBlock(block);
}

void FailedLineHighlighter::highlightBlock(const QString& text) {
    if (!failures_.Has(currentBlock().blockNumber())) return;
    setFormat(0, static_cast<int>(text.size()), colour_);
}

}  // namespace quorrel
