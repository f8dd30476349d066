#include "CConverterDialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "CAboutBox.h"
#include "ConvertSelectedFiles.h"
#include "DialogRunHost.h"
#include "DialogUnits.h"
#include "FailedLineHighlighter.h"
#include "QuorrelIcon.h"
#include "ResourceIds.h"
#include "TraceFolder.h"
#include "TraceName.h"
#include "ViewerEntry.h"

#ifdef Q_OS_WIN
// After ResourceIds.h: windows.h defines IDOK and IDCANCEL as macros of the same values.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

using namespace ResourceIds;

const char* const CConverterDialog::kExplanation =
    "This application will convert binary traces as found in the phase noise personality into "
    "a comma delimited format.\r\n\r\nClick on Convert to select the files you wish to convert.  "
    "You may select multiple files by using either the shift or control keys.";

namespace {

const char kCaption[] = "Quorrel";

// The window's own menu items, in menu order: the window menu, the log's menu and, on Windows,
// the system menu all take them from here, and OnSysCommand carries them out. A command id is a
// multiple of 16 below 0xF000, as the system menu needs.
struct WindowMenuItem {
    const char* text;
    int command;
};
constexpr WindowMenuItem kWindowMenuItems[] = {
    {"&View Traces...", IDM_VIEW_TRACES},
    {"&About Quorrel...", IDM_ABOUT},
};

const char kDoneMark[] = "...Done";
const char kCopyFailures[] = "Copy &Failures";

// The template's size and its controls, in dialog units.
constexpr int kWidth = 335;
constexpr int kHeight = 140;

void Tag(QWidget* control, int id, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    control->setProperty(kControlIdProperty, id);
}

// The log control shows line breaks as the edit control does; its text keeps only the line
// feeds. Each line feed starts a line of the control and nothing else does, so the run's lines
// and the control's match one to one.
QString LogText(const std::string& bytes) {
    QString text = DialogRunHost::FromLocal(bytes);
    text.remove(QLatin1Char('\r'));
    text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return text;
}

int LineFeeds(const std::string& text, std::size_t from = 0) {
    return static_cast<int>(
        std::count(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '\n'));
}

// The local trace files among dropped URLs, in the order given; a folder stands for the traces
// directly inside it, in name order. A folder that cannot be read gives none.
std::vector<std::string> DroppedTraces(const QMimeData* data) {
    std::vector<std::string> traces;
    if (data == nullptr || !data->hasUrls()) return traces;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (info.isDir()) {
            std::vector<std::string> inside;
            std::string error;
            TraceFolder::Add(DialogRunHost::ToLocal(path), inside, error);
            for (const std::string& trace : inside) {
                traces.push_back(DialogRunHost::ToLocal(
                    QDir::toNativeSeparators(DialogRunHost::FromLocal(trace))));
            }
        } else if (info.isFile() && TraceName::Is(DialogRunHost::ToLocal(path))) {
            traces.push_back(DialogRunHost::ToLocal(QDir::toNativeSeparators(path)));
        }
    }
    return traces;
}

}  // namespace

CConverterDialog::CConverterDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      icon_(QuorrelIcon()),
      bridge_(*this) {
    setObjectName(QStringLiteral("IDD_MAIN"));
    setProperty(kControlIdProperty, IDD_MAIN);
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(icon_);
    setFont(DialogUnits::TemplateFont());
    setAcceptDrops(true);

    // Opens at the template's size and grows from there: the log takes what is added, the
    // explanation widens, the check box keeps to the bottom edge and the buttons to the bottom
    // right corner.
    const DialogUnits du(font(), devicePixelRatioF());
    resize(du.Size(kWidth, kHeight));
    setMinimumSize(du.Size(kWidth, kHeight));
    anchors_.emplace(du.Size(kWidth, kHeight), du.Step());
    using Edge = EdgeAnchors::Edge;

    // Template order, which is also the tab order.
    exit_ = new QPushButton(QStringLiteral("E&xit"), this);
    Tag(exit_, IDC_EXIT, "IDC_EXIT");
    anchors_->Add(exit_, du.Rect(278, 119, 50, 14), Edge::Right | Edge::Bottom);
    exit_->setDefault(true);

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

    log_ = new QPlainTextEdit(this);
    Tag(log_, IDC_LOG, "IDC_LOG");
    anchors_->Add(log_, du.Rect(7, 63, 321, 47),
                  Edge::Left | Edge::Top | Edge::Right | Edge::Bottom);
    log_->setReadOnly(true);
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The edit control's border: one plain line in the style's outline colour. Filled rather
    // than stroked, so that on a screen scaled by a fraction the right and bottom lines stay
    // whole instead of falling between device pixels under the scroll bar.
    log_->setFrameStyle(QFrame::Box | QFrame::Plain);
    log_->setLineWidth(1);
    QPalette logPalette = log_->palette();
    logPalette.setColor(QPalette::WindowText, logPalette.color(QPalette::Window).darker(140));
    log_->setPalette(logPalette);
    log_->setTabChangesFocus(true);
    log_->setUndoRedoEnabled(false);
    log_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(log_, &QWidget::customContextMenuRequested, this, &CConverterDialog::ShowLogMenu);
    log_->viewport()->installEventFilter(this);
    new FailedLineHighlighter(*log_);  // owned by the log's document
    anchors_->Place(size());

    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &CConverterDialog::FlushLog);

    setTabOrder(exit_, convert_);
    setTabOrder(convert_, noPromptBox_);
    setTabOrder(noPromptBox_, log_);

    connect(exit_, &QPushButton::clicked, this, [this] { OnCommand(IDC_EXIT); });
    connect(convert_, &QPushButton::clicked, this, [this] { OnCommand(IDC_CONVERT); });
    connect(noPromptBox_, &QCheckBox::clicked, this, [this] { OnCommand(IDC_NO_PROMPT); });

    // Every start begins with automatic naming; the choice is not kept.
    noPrompt_ = true;
    noPromptBox_->setChecked(true);
    exit_->setFocus();

    // The reader's two messages: warning boxes without an owner, OK only, shown on the
    // user-interface thread while the reader waits.
    previousWarning_ =
        WarningHook::Install([this](std::string_view text, std::string_view caption) {
            bridge_.Run([this, text = std::string(text), caption = std::string(caption)] {
                FlushLog();
                QMessageBox box(QMessageBox::Warning, DialogRunHost::FromLocal(caption),
                                DialogRunHost::FromLocal(text), QMessageBox::Ok);
                box.exec();
            });
        });
}

CConverterDialog::~CConverterDialog() {
    StopRun();
    WarningHook::Install(std::move(previousWarning_));
}

void CConverterDialog::StopRun() {
    // Nothing more is asked or shown, the run ends after the step it is in, and nothing of the
    // window is touched after that.
    bridge_.Abandon();
    if (worker_.joinable()) worker_.join();
    runHost_.reset();
}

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
    switch (id & 0xFFF0) {
        case IDM_VIEW_TRACES:
            ShowViewer(this);
            break;
        case IDM_ABOUT:
            RunAboutBox();
            break;
        default:
            break;
    }
}

void CConverterDialog::AddWindowMenuItems(QMenu& menu) {
    menu.addSeparator();
    for (const WindowMenuItem& item : kWindowMenuItems) {
        menu.addAction(QString::fromLatin1(item.text))->setData(item.command);
    }
}

void CConverterDialog::RunAboutBox() {
    CAboutBox about(this);
    about.exec();
}

std::unique_ptr<DialogRunHost> CConverterDialog::CreateRunHost() {
    return std::make_unique<DialogRunHost>(*this);
}

void CConverterDialog::ConvertSelectedFiles() {
    if (IsConverting()) return;
    Run(CreateRunHost());
}

void CConverterDialog::ConvertFiles(const std::vector<std::string>& paths) {
    if (IsConverting()) return;
    std::unique_ptr<DialogRunHost> host = CreateRunHost();
    host->GiveSelection(paths);
    Run(std::move(host));
}

void CConverterDialog::Run(std::unique_ptr<DialogRunHost> host) {
    // A run holds the dialog until it ends: a Convert or a drop that comes meanwhile is ignored,
    // and a close waits for the end.
    runHost_ = std::move(host);
    worker_ = std::thread([this, host = runHost_.get()] {
        ::ConvertSelectedFiles(*host);
        QMetaObject::invokeMethod(this, &CConverterDialog::EndRun, Qt::QueuedConnection);
    });
}

void CConverterDialog::EndRun() {
    worker_.join();
    runHost_.reset();
    FlushLog();
    // The summary is what the user waits for, wherever the view was left.
    ScrollLogToEnd();
    emit RunEnded();
    if (const std::optional<int> result = std::exchange(resultAfterRun_, std::nullopt)) {
        QDialog::done(*result);
    }
}

void CConverterDialog::done(int result) {
    if (IsConverting()) {
        resultAfterRun_ = result;
        return;
    }
    QDialog::done(result);
}

void CConverterDialog::ShowLog(const std::string& runLog) {
    std::lock_guard lock(logMutex_);
    // Cheap test for "the run appended to what is shown": longer or equal, and the same bytes
    // at both ends of the shown text. The run only appends between two calls, or starts anew
    // from an empty text, so this never takes a new text for an extension.
    constexpr std::size_t kProbe = 64;
    const std::size_t shown = shownLog_.size();
    const std::size_t probe = std::min(kProbe, shown);
    const bool extends = runLog.size() >= shown &&
                         runLog.compare(0, probe, shownLog_, 0, probe) == 0 &&
                         runLog.compare(shown - probe, probe, shownLog_, shown - probe, probe) == 0;
    if (extends) {
        if (runLog.size() == shown) return;
        shownLog_.append(runLog, shown, std::string::npos);
        pendingLog_.append(runLog, shown, std::string::npos);
        shownLines_ += LineFeeds(shownLog_, shown);
    } else {
        shownLog_ = runLog;
        shownLines_ = LineFeeds(shownLog_);
        pendingLog_ = runLog;
        pendingReplace_ = true;
        pendingFailures_.clear();
        pendingLoads_.clear();
    }
    QueueFlush();
}

void CConverterDialog::ReportLoaded(const std::string& path) {
    NoteLine(kDoneMark, pendingLoads_, path, {});
}

void CConverterDialog::ReportFailure(const std::string& path, const std::string& reason) {
    NoteLine(FailedLineHighlighter::kMark, pendingFailures_, path, reason);
}

void CConverterDialog::NoteLine(const char* mark, std::vector<LineNote>& notes,
                                const std::string& path, const std::string& reason) {
    std::lock_guard lock(logMutex_);
    // A path in the log has its line feeds escaped, so the mark's line is the one it ends.
    const std::size_t at = shownLog_.rfind(mark);
    if (at == std::string::npos) return;
    notes.push_back({shownLines_ - LineFeeds(shownLog_, at), path, reason});
    QueueFlush();
}

void CConverterDialog::QueueFlush() {
    if (flushQueued_) return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &CConverterDialog::ScheduleFlush, Qt::QueuedConnection);
}

void CConverterDialog::ScheduleFlush() {
    // Text that comes faster than a display frame waits for the next one.
    const qint64 wait = lastFlush_.isValid() ? kFrameMs - lastFlush_.elapsed() : 0;
    if (wait > 0) {
        if (!flushTimer_.isActive()) flushTimer_.start(static_cast<int>(wait));
        return;
    }
    FlushLog();
}

void CConverterDialog::FlushLog() {
    flushTimer_.stop();
    std::string text;
    bool replace;
    std::vector<LineNote> failures;
    std::vector<LineNote> loads;
    {
        std::lock_guard lock(logMutex_);
        text.swap(pendingLog_);
        replace = std::exchange(pendingReplace_, false);
        failures.swap(pendingFailures_);
        loads.swap(pendingLoads_);
        flushQueued_ = false;
    }
    lastFlush_.restart();
    if (!replace && text.empty() && failures.empty() && loads.empty()) return;

    // The newest line stays in view while it is; a view the user moved elsewhere stays there.
    QScrollBar* bar = log_->verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    if (replace) {
        log_->setPlainText(LogText(text));
        failures_.Clear();
        loads_.clear();
    } else if (!text.empty()) {
        QTextCursor end(log_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(LogText(text));
    }
    for (const LineNote& failure : failures) {
        failures_.Add(failure.line, failure.path, failure.reason);
    }
    for (const LineNote& load : loads) loads_[load.line] = DialogRunHost::FromLocal(load.path);
    if (follow) ScrollLogToEnd();
}

void CConverterDialog::ScrollLogToEnd() {
    QScrollBar* bar = log_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void CConverterDialog::ShowLogMenu(const QPoint& pos) {
    // The control's own items (Copy, Select All), Copy Failures, then the window's.
    std::unique_ptr<QMenu> menu(log_->createStandardContextMenu(pos));
    menu->setObjectName(QStringLiteral("LogMenu"));
    menu->setSeparatorsCollapsible(false);
    QAction* copyFailures = menu->addAction(QString::fromLatin1(kCopyFailures));
    copyFailures->setObjectName(QStringLiteral("CopyFailures"));
    copyFailures->setEnabled(!failures_.Empty());
    connect(copyFailures, &QAction::triggered, this, &CConverterDialog::CopyFailures);
    AddWindowMenuItems(*menu);
    RunMenu(*menu, log_->viewport()->mapToGlobal(pos));
}

void CConverterDialog::CopyFailures() {
    QGuiApplication::clipboard()->setText(failures_.Text());
}

void CConverterDialog::RunMenu(QMenu& menu, const QPoint& globalPos) {
    QAction* chosen = menu.exec(globalPos);
    if (chosen != nullptr && chosen->data().isValid()) OnSysCommand(chosen->data().toInt());
}

int CConverterDialog::LogLineAt(const QPoint& pos) const {
    const QTextCursor at = log_->cursorForPosition(pos);
    const QRect line = log_->cursorRect(at);
    return pos.y() >= line.top() && pos.y() <= line.bottom() ? at.blockNumber() : -1;
}

bool CConverterDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == log_->viewport() && event->type() == QEvent::ToolTip) {
        // Over a failed line: why it failed.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString reason = failures_.Reason(LogLineAt(help->pos()));
        if (!reason.isEmpty()) {
            QToolTip::showText(help->globalPos(), reason, log_->viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    if (watched == log_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // On the line of a load that succeeded: that trace in the viewer. Anywhere else the
        // control's own double-click goes on. The viewer only reads, so a run may be going on.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto found = loads_.find(LogLineAt(mouse->position().toPoint()));
        if (mouse->button() == Qt::LeftButton && found != loads_.end()) {
            ShowViewer(this, {found->second});
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QMenu& CConverterDialog::WindowMenu() {
    if (windowMenu_ == nullptr) {
        windowMenu_ = new QMenu(this);
        windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
        windowMenu_->setSeparatorsCollapsible(false);
        AddWindowMenuItems(*windowMenu_);
    }
    return *windowMenu_;
}

QPoint CConverterDialog::MinimizedIconOrigin(const QSize& client, const QSize& icon) {
    return QPoint((client.width() - icon.width() + 1) / 2,
                  (client.height() - icon.height() + 1) / 2);
}

void CConverterDialog::closeEvent(QCloseEvent* event) {
    if (IsConverting()) {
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
    RunMenu(WindowMenu(), event->globalPos());
    event->accept();
#endif
}

void CConverterDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!IsConverting() && !DroppedTraces(event->mimeData()).empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CConverterDialog::dropEvent(QDropEvent* event) {
    if (IsConverting()) {
        event->ignore();
        return;
    }
    const std::vector<std::string> traces = DroppedTraces(event->mimeData());
    if (traces.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ConvertFiles(traces);
}

void CConverterDialog::paintEvent(QPaintEvent* event) {
    if (!isMinimized()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int side = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    const QSize iconSize(side, side);
    painter.drawPixmap(MinimizedIconOrigin(rect().size(), iconSize), icon_.pixmap(iconSize));
}

void CConverterDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    anchors_->Place(size());
}

void CConverterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!systemMenuDone_) {
        systemMenuDone_ = true;
        AddSystemMenuItem();
    }
}

#ifdef Q_OS_WIN
void CConverterDialog::AddSystemMenuItem() {
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    if (menu == nullptr) return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const WindowMenuItem& item : kWindowMenuItems) {
        const std::wstring text = QString::fromLatin1(item.text).toStdWString();
        AppendMenuW(menu, MF_STRING, item.command, text.c_str());
    }
}

bool CConverterDialog::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    MSG* msg = static_cast<MSG*>(message);
    if (msg != nullptr && msg->message == WM_SYSCOMMAND) {
        const int command = static_cast<int>(msg->wParam) & 0xFFF0;
        for (const WindowMenuItem& item : kWindowMenuItems) {
            if (item.command != command) continue;
            OnSysCommand(static_cast<int>(msg->wParam));
            *result = 0;
            return true;
        }
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#else
void CConverterDialog::AddSystemMenuItem() {}
#endif
