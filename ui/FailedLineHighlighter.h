#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

class QPlainTextEdit;

namespace quorrel {

class FailureList;

// Draws the log's lines that hold a failed step in a colour of their own. Only the drawing
// changes: the document's text and its own formats stay as they are, so copying and the
// control's plain text are untouched.
class FailedLineHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // Highlights the lines of `log`'s document that `failures` lists, in a red that reads on the
    // control's background. Call Rehighlight for a line once its failure is listed.
    FailedLineHighlighter(QPlainTextEdit& log, const FailureList& failures);

    void Rehighlight(int line);

protected:
    void highlightBlock(const QString& text) override;

private:
    const FailureList& failures_;
    QColor colour_;
};

}  // namespace quorrel
