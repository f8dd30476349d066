#include "FailedLineHighlighter.h"

#include <QPalette>
#include <QPlainTextEdit>

const char* const FailedLineHighlighter::kMark = "...Fail!";

namespace {

// A dark red on a light background, a light one on a dark background.
QColor FailColour(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() >= 128 ? QColor(0xB0, 0x00, 0x20)
                                                            : QColor(0xFF, 0x70, 0x70);
}

}  // namespace

FailedLineHighlighter::FailedLineHighlighter(QPlainTextEdit& log)
    : QSyntaxHighlighter(log.document()), colour_(FailColour(log.palette())) {}

void FailedLineHighlighter::highlightBlock(const QString& text) {
    if (!text.endsWith(QLatin1String(kMark))) return;
    setFormat(0, static_cast<int>(text.size()), colour_);
}
