/*
 * The main window: builds its controls at template positions, anchors them so that resizing grows
 * the log, and routes button, check box and window-menu commands through OnCommand and
 * OnSysCommand. Convert and drops both reach Run, which starts the ConvertRunner unless a run is
 * active. The runner's signals clear, fill and flush the RunLogView, and finished reaches EndRun.
 * During a run, done() and closeEvent only store a result in resultAfterRun_, which EndRun applies
 * after flushing the log and emitting RunEnded. noPrompt_ is given to the runner at construction
 * and toggled with the check box.
 */
#include "ui/CConverterDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <utility>

#include "icons/QuorrelIcon.h"
#include "ui/CAboutBox.h"
#include "ui/DialogUnits.h"
#include "ui/DroppedTraces.h"
#include "ui/MinimizedIcon.h"
#include "ui/ResourceIds.h"
#include "ui/RunDialogs.h"
#include "ui/RunLogView.h"
#include "ui/WindowMenu.h"

namespace quorrel {

using namespace ResourceIds;

namespace {

const char kCaption[] = "Quorrel";
const char kExplanation[] =
    "This application will convert binary traces as found in the phase noise personality into "
    "a comma delimited format.\r\n\r\nClick on Convert to select the files you wish to convert.  "
    "You may select multiple files by using either the shift or control keys.";
// The & marks the menu item's accelerator letter.
const char kCopyFailures[] = "Copy &Failures";

// The template's size, in dialog units.
constexpr int kWidth = 335;
// These sizes serve as both the starting size and the minimum size, so the window never shrinks
// below the template.
constexpr int kHeight = 140;

// The object name lets code find the control, and the id property carries its resource id.
void Tag(QWidget* control, int id, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    control->setProperty(kControlIdProperty, id);
}

}  // namespace

CConverterDialog::CConverterDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      icon_(QuorrelIcon()),
      runner_(trace_, noPrompt_) {
    setObjectName(QStringLiteral("IDD_MAIN"));
    setProperty(kControlIdProperty, IDD_MAIN);
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(icon_);
    setFont(DialogUnits::TemplateFont());
    // Every drop is allowed here; dragEnterEvent and dropEvent decide which ones are taken.
    setAcceptDrops(true);
    // Must come before the connects below, which use the control pointers LayOut creates.
    LayOut();

    connect(exit_, &QPushButton::clicked, this, [this] { OnCommand(IDC_EXIT); });
    connect(convert_, &QPushButton::clicked, this, [this] { OnCommand(IDC_CONVERT); });
    connect(noPromptBox_, &QCheckBox::clicked, this, [this] { OnCommand(IDC_NO_PROMPT); });
    // Reached because LayOut gives the log the CustomContextMenu policy.
    connect(log_, &QWidget::customContextMenuRequested, this, &CConverterDialog::ShowLogMenu);
    // An activated trace asks the viewer to open that one path.
    connect(log_, &RunLogView::traceActivated, this,
            [this](const QString& path) { emit viewRequested({path}); });

    // The run's events, queued from its thread; its questions are asked with the log up to date.
    connect(&runner_, &ConvertRunner::started, log_, &RunLogView::Clear);
    connect(&runner_, &ConvertRunner::appended, log_, &RunLogView::Append);
    connect(&runner_, &ConvertRunner::stepEnded, log_, &RunLogView::NoteStep);
    connect(&runner_, &ConvertRunner::aboutToAsk, this, &CConverterDialog::FlushLog);
    connect(&runner_, &ConvertRunner::finished, this, &CConverterDialog::EndRun);

    // Every start begins with automatic naming; the choice is not kept.
    noPrompt_ = true;
    // setChecked does not emit clicked, so OnCommand does not toggle the flag a second time.
    noPromptBox_->setChecked(true);
    exit_->setFocus();
}

CConverterDialog::~CConverterDialog() {
    // StopRun is called first, while the runner and the controls still exist.
    StopRun();
}

void CConverterDialog::LayOut() {
    // Opens at the template's size and grows from there: the log takes what is added, the
    // explanation widens, the check box keeps to the bottom edge and the buttons to the bottom
    // right corner.
    const DialogUnits du(font(), devicePixelRatioF());
    resize(du.Size(kWidth, kHeight));
    setMinimumSize(du.Size(kWidth, kHeight));
    // anchors_ is filled here, so resizeEvent's Place relies on LayOut having run.
    anchors_.emplace(du.Size(kWidth, kHeight), du.Step());
    using Edge = EdgeAnchors::Edge;

    // Template order, which is also the tab order.
    exit_ = new QPushButton(QStringLiteral("E&xit"), this);
    Tag(exit_, IDC_EXIT, "IDC_EXIT");
    anchors_->Add(exit_, du.Rect(278, 119, 50, 14), Edge::Right | Edge::Bottom);
    exit_->setDefault(true);

    // The '\r' characters are removed because a plain-text QLabel breaks lines at '\n'; "\r\n\r\n"
    // becomes a blank line.
    explanation_ = new QLabel(QString::fromLatin1(kExplanation).remove(QLatin1Char('\r')), this);
    Tag(explanation_, IDC_STATIC, "IDC_EXPLANATION");
    anchors_->Add(explanation_, du.Rect(7, 7, 321, 48), Edge::Left | Edge::Top | Edge::Right);
    explanation_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    explanation_->setWordWrap(true);
    explanation_->setTextFormat(Qt::PlainText);

    convert_ = new QPushButton(QStringLiteral("&Convert"), this);
    Tag(convert_, IDC_CONVERT, "IDC_CONVERT");
    anchors_->Add(convert_, du.Rect(217, 119, 50, 14), Edge::Right | Edge::Bottom);

    noPromptBox_ = new QCheckBox(QStringLiteral("Don't prompt me for filenames"), this);
    Tag(noPromptBox_, IDC_NO_PROMPT, "IDC_NO_PROMPT");
    anchors_->Add(noPromptBox_, du.Rect(7, 122, 130, 11), Edge::Left | Edge::Bottom);

    log_ = new RunLogView(this);
    Tag(log_, IDC_LOG, "IDC_LOG");
    anchors_->Add(log_, du.Rect(7, 63, 321, 47),
                  Edge::Left | Edge::Top | Edge::Right | Edge::Bottom);
    log_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Places the controls once for the current size, before any resize event arrives.
    anchors_->Place(size());

    setTabOrder(exit_, convert_);
    setTabOrder(convert_, noPromptBox_);
    setTabOrder(noPromptBox_, log_);
}

// Maps resource ids to controls; any other id, IDC_STATIC included, gives nullptr.
QWidget* CConverterDialog::Control(int id) const {
    switch (id) {
        case IDC_EXIT:
            return exit_;
        case IDC_CONVERT:
            return convert_;
        case IDC_NO_PROMPT:
            return noPromptBox_;
        case IDC_LOG:
            return log_;
        default:
            return nullptr;
    }
}

void CConverterDialog::OnCommand(int id) {
    switch (id) {
        case IDC_CONVERT:
            ConvertSelectedFiles();
            break;
        case IDC_EXIT:
            // Goes through this class's done, so an Exit during a run is held until the run ends.
            done(QDialog::Rejected);
            break;
        case IDC_NO_PROMPT:
            // The check box toggles its own mark; the flag moves with it.
            noPrompt_ = !noPrompt_.load();
            break;
        default:
            break;
    }
}

void CConverterDialog::OnSysCommand(int id) {
    // The system uses the low four bits of a system command, so they are masked off before
    // comparing.
    switch (id & 0xFFF0) {
        case IDM_VIEW_TRACES:
            // An empty list opens the viewer with no paths.
            emit viewRequested({});
            break;
        case IDM_ABOUT:
            RunAboutBox();
            break;
        default:
            break;
    }
}

void CConverterDialog::RunAboutBox() {
    CAboutBox about(this);
    about.exec();
}

std::unique_ptr<RunDialogs> CConverterDialog::CreateRunDialogs() {
    return std::make_unique<RunDialogs>(*this);
}

void CConverterDialog::ConvertSelectedFiles() {
    Run(std::nullopt);
}

void CConverterDialog::ConvertFiles(const std::vector<std::string>& paths) {
    Run(paths);
}

void CConverterDialog::Run(std::optional<std::vector<std::string>> selection) {
    // A run holds the dialog until it ends: a Convert or a drop that comes meanwhile is ignored,
    // and a close waits for the end.
    if (IsConverting()) return;
    // Each run gets its own RunDialogs bound to this window; the selection is moved in, and
    // nullopt means the open dialog is asked.
    runner_.Start(CreateRunDialogs(), std::move(selection));
}

void CConverterDialog::EndRun() {
    // Flushes first, so scrolling reaches the text just appended.
    FlushLog();
    // The summary is what the user waits for, wherever the view was left.
    log_->ScrollToEnd();
    emit RunEnded();
    // exchange clears the held result, so a close asked for during the run takes effect once, now.
    if (const std::optional<int> result = std::exchange(resultAfterRun_, std::nullopt)) {
        QDialog::done(*result);
    }
}

void CConverterDialog::FlushLog() {
    log_->Flush();
}

void CConverterDialog::done(int result) {
    // During a run the latest result wins and is applied by EndRun.
    if (IsConverting()) {
        resultAfterRun_ = result;
        return;
    }
    QDialog::done(result);
}

void CConverterDialog::ShowLogMenu(const QPoint& pos) {
    // The control's own items (Copy, Select All), Copy Failures, then the window's.
    std::unique_ptr<QMenu> menu(log_->createStandardContextMenu(pos));
    menu->setObjectName(QStringLiteral("LogMenu"));
    menu->setSeparatorsCollapsible(false);
    QAction* copyFailures = menu->addAction(QString::fromLatin1(kCopyFailures));
    copyFailures->setObjectName(QStringLiteral("CopyFailures"));
    // Copy Failures is offered only when the log holds a failed step.
    copyFailures->setEnabled(log_->HasFailures());
    connect(copyFailures, &QAction::triggered, log_, &RunLogView::CopyFailures);
    WindowMenu::AddItems(*menu);
    // Returns 0 unless a window item was picked; the log's own items act through their own
    // actions.
    if (const int command = WindowMenu::Run(*menu, log_->viewport()->mapToGlobal(pos))) {
        OnSysCommand(command);
    }
}

QMenu& CConverterDialog::BackgroundMenu() {
    if (windowMenu_ == nullptr) {
        // Built once, on first use, and owned by the dialog.
        windowMenu_ = new QMenu(this);
        windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
        windowMenu_->setSeparatorsCollapsible(false);
        WindowMenu::AddItems(*windowMenu_);
    }
    return *windowMenu_;
}

void CConverterDialog::closeEvent(QCloseEvent* event) {
    if (IsConverting()) {
        // Closing during a run is refused for now; EndRun closes with Rejected once the run ends.
        resultAfterRun_ = QDialog::Rejected;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CConverterDialog::contextMenuEvent(QContextMenuEvent* event) {
#ifdef Q_OS_WIN
    // The real system menu carries the window's items there.
    QDialog::contextMenuEvent(event);
#else
    if (const int command = WindowMenu::Run(BackgroundMenu(), event->globalPos())) {
        OnSysCommand(command);
    }
    event->accept();
#endif
}

void CConverterDialog::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is taken only when no run is active and the data holds at least one trace.
    if (!IsConverting() && !DroppedTraces::Of(event->mimeData()).empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CConverterDialog::dropEvent(QDropEvent* event) {
    // During a run the list is left empty, so the drop is ignored.
    const std::vector<std::string> traces =
        IsConverting() ? std::vector<std::string>() : DroppedTraces::Of(event->mimeData());
    if (traces.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ConvertFiles(traces);
}

void CConverterDialog::paintEvent(QPaintEvent* event) {
    if (isMinimized()) {
        MinimizedIcon::Paint(*this, icon_);
    } else {
        QDialog::paintEvent(event);
    }
}

void CConverterDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Re-places every anchored control for the new size after Qt's own handling.
    anchors_->Place(size());
}

void CConverterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent fires on every show; the flag adds the system menu items only the first time.
    if (!systemMenuDone_) {
        systemMenuDone_ = true;
        WindowMenu::AddToSystemMenu(*this);
    }
}

#ifdef Q_OS_WIN
bool CConverterDialog::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // A nonzero command is one of the window's items: it is handled here with result 0, and every
    // other message goes to Qt.
    if (const int command = WindowMenu::SystemCommand(message)) {
        OnSysCommand(command);
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#endif

}  // namespace quorrel
