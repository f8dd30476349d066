#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <map>
#include <vector>

#include "ui/ConvertRunner.h"
#include "ui/FailureList.h"

namespace quorrel {

class FailedLineHighlighter;

// The log control of the main window: the text of the last Convert run, appended as the run
// appends it, with what the run told of its lines. Hovering a failed line shows why it failed,
// failed lines are drawn in a colour of their own, and a double-click on the line of a load that
// succeeded asks for that trace to be viewed.
//
// Text that comes faster than a display frame waits for the next one, so a long run costs time
// in proportion to its log. While the newest line is in view it stays in view; a view the user
// scrolled elsewhere stays.
class RunLogView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit RunLogView(QWidget* parent = nullptr);

    // A run begins: its text, failures and loads start empty.
    void Clear();
    // Text the run appended, "\r\n" and all.
    void Append(const QString& runText);
    // A step of the run ended.
    void NoteStep(const ConvertRunner::Step& step);
    // Puts into the control, now, what waits for the next frame.
    void Flush();
    void ScrollToEnd();

    bool HasFailures() const { return !failures_.Empty(); }
    // Puts each failure of the shown run, its path and reason, on the clipboard, one a line.
    void CopyFailures() const;

signals:
    // A double-click on the line of a load that succeeded: the trace, as the run was given it.
    void traceActivated(const QString& path);

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Schedule();
    // The line (the document's block) under `pos` of the viewport, or -1 below the last.
    int LineAt(const QPoint& pos) const;

    // About one display frame.
    static constexpr qint64 kFrameMs = 16;

    QString pending_;  // appended, not yet in the control
    std::vector<ConvertRunner::Step> pendingSteps_;
    QTimer flushTimer_;
    QElapsedTimer lastFlush_;
    FailureList failures_;          // the failures of the control's lines
    std::map<int, QString> loads_;  // the trace of each line of a load that succeeded
    FailedLineHighlighter* highlighter_;
};

}  // namespace quorrel
