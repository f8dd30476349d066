#include "ui/RunLogView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolTip>

#include "ui/FailedLineHighlighter.h"
#include "ui/LocalText.h"

namespace quorrel {

namespace {

// The log control shows line breaks as the edit control does; its text keeps only the line
// feeds. Each line feed starts a line of the control and nothing else does, so the run's lines
// and the control's match one to one.
QString ControlText(QString text) {
    text.remove(QLatin1Char('\r'));
    text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return text;
}

}  // namespace

RunLogView::RunLogView(QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(new FailedLineHighlighter(*this, failures_)) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The edit control's border: one plain line in the style's outline colour. Filled rather
    // than stroked, so that on a screen scaled by a fraction the right and bottom lines stay
    // whole instead of falling between device pixels under the scroll bar.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Window).darker(140));
    setPalette(colours);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);

    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &RunLogView::Flush);
}

void RunLogView::Clear() {
    flushTimer_.stop();
    pending_.clear();
    pendingSteps_.clear();
    failures_.Clear();
    loads_.clear();
    setPlainText(QString());
}

void RunLogView::Append(const QString& runText) {
    pending_ += ControlText(runText);
    Schedule();
}

void RunLogView::NoteStep(const ConvertRunner::Step& step) {
    pendingSteps_.push_back(step);
    Schedule();
}

void RunLogView::Schedule() {
    if (flushTimer_.isActive()) return;
    const qint64 wait = lastFlush_.isValid() ? kFrameMs - lastFlush_.elapsed() : 0;
    if (wait > 0) {
        flushTimer_.start(static_cast<int>(wait));
    } else {
        Flush();
    }
}

void RunLogView::Flush() {
    flushTimer_.stop();
    lastFlush_.restart();
    if (pending_.isEmpty() && pendingSteps_.empty()) return;

    QScrollBar* bar = verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    if (!pending_.isEmpty()) {
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(pending_);
        pending_.clear();
    }
    // Each step's line is in the control by now: its text came before it.
    for (const ConvertRunner::Step& step : pendingSteps_) {
        if (!step.succeeded) {
            failures_.Add(step.line, step.path, step.reason);
            highlighter_->Rehighlight(step.line);
        } else if (step.kind == RunStep::Kind::Load) {
            loads_[step.line] = LocalText::ToQt(step.path);
        }
    }
    pendingSteps_.clear();
    if (follow) ScrollToEnd();
}

void RunLogView::ScrollToEnd() {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void RunLogView::CopyFailures() const {
    QGuiApplication::clipboard()->setText(failures_.Text());
}

int RunLogView::LineAt(const QPoint& pos) const {
    const QTextCursor at = cursorForPosition(pos);
    const QRect line = cursorRect(at);
    return pos.y() >= line.top() && pos.y() <= line.bottom() ? at.blockNumber() : -1;
}

bool RunLogView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QPlainTextEdit::viewportEvent(event);
    // Over a failed line: why it failed.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString reason = failures_.Reason(LineAt(help->pos()));
    if (!reason.isEmpty()) {
        QToolTip::showText(help->globalPos(), reason, viewport());
    } else {
        QToolTip::hideText();
    }
    return true;
}

void RunLogView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The viewer only reads, so a run may be going on.
    const auto found = loads_.find(LineAt(event->position().toPoint()));
    if (event->button() == Qt::LeftButton && found != loads_.end()) {
        emit traceActivated(found->second);
        return;
    }
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

}  // namespace quorrel
