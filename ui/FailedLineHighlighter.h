#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

class QPlainTextEdit;

// Draws the log's lines that end in "...Fail!" in a colour of their own. Only the drawing
// changes: the document's text and its own formats stay as they are, so copying and the
// control's plain text are untouched.
class FailedLineHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // Highlights `log`'s document, in a red that reads on the control's background.
    explicit FailedLineHighlighter(QPlainTextEdit& log);

    static const char* const kMark;

    QColor Colour() const { return colour_; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QColor colour_;
};
