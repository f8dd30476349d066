#include "CConverterDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>

#include "CAboutBox.h"
#include "ConvertSelectedFiles.h"
#include "DialogRunHost.h"
#include "DialogUnits.h"
#include "QuorrelIcon.h"
#include "ResourceIds.h"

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
const char kAboutMenuText[] = "&About Quorrel...";

// The template's size and its controls, in dialog units.
constexpr int kWidth = 335;
constexpr int kHeight = 140;

void Tag(QWidget* control, int id, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    control->setProperty(kControlIdProperty, id);
}

// The log control shows line breaks as the edit control does; its text keeps only the line
// feeds.
QString LogText(const char* data, std::size_t size) {
    QString text = DialogRunHost::FromLocal(std::string(data, size));
    text.remove(QLatin1Char('\r'));
    return text;
}

bool IsTraceName(const QString& path) {
    return path.endsWith(QStringLiteral(".lpt"), Qt::CaseInsensitive);
}

// The local trace files among dropped URLs, in the order given.
QStringList DroppedTraces(const QMimeData* data) {
    QStringList traces;
    if (data == nullptr || !data->hasUrls()) return traces;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (IsTraceName(path) && QFileInfo(path).isFile()) {
            traces.push_back(QDir::toNativeSeparators(path));
        }
    }
    return traces;
}

}  // namespace

CConverterDialog::CConverterDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      icon_(QuorrelIcon()) {
    setObjectName(QStringLiteral("IDD_MAIN"));
    setProperty(kControlIdProperty, IDD_MAIN);
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(icon_);
    setFont(DialogUnits::TemplateFont());
    setAcceptDrops(true);

    const DialogUnits du(font());
    setFixedSize(du.Size(kWidth, kHeight));

    // Template order, which is also the tab order.
    exit_ = new QPushButton(QStringLiteral("E&xit"), this);
    Tag(exit_, IDC_EXIT, "IDC_EXIT");
    exit_->setGeometry(du.Rect(278, 119, 50, 14));
    exit_->setDefault(true);

    explanation_ = new QLabel(QString::fromLatin1(kExplanation).remove(QLatin1Char('\r')), this);
    Tag(explanation_, IDC_STATIC, "IDC_EXPLANATION");
    explanation_->setGeometry(du.Rect(7, 7, 321, 48));
    explanation_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    explanation_->setWordWrap(true);
    explanation_->setTextFormat(Qt::PlainText);

    convert_ = new QPushButton(QStringLiteral("&Convert"), this);
    Tag(convert_, IDC_CONVERT, "IDC_CONVERT");
    convert_->setGeometry(du.Rect(217, 119, 50, 14));

    noPromptBox_ = new QCheckBox(QStringLiteral("Don't prompt me for filenames"), this);
    Tag(noPromptBox_, IDC_NO_PROMPT, "IDC_NO_PROMPT");
    noPromptBox_->setGeometry(du.Rect(7, 122, 130, 11));

    log_ = new QPlainTextEdit(this);
    Tag(log_, IDC_LOG, "IDC_LOG");
    log_->setGeometry(du.Rect(7, 63, 321, 47));
    log_->setReadOnly(true);
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    log_->setTabChangesFocus(true);
    log_->setUndoRedoEnabled(false);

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

    // The reader's two messages: warning boxes without an owner, OK only.
    previousWarning_ = WarningHook::Install([](std::string_view text, std::string_view caption) {
        QMessageBox box(QMessageBox::Warning, DialogRunHost::FromLocal(std::string(caption)),
                        DialogRunHost::FromLocal(std::string(text)), QMessageBox::Ok);
        box.exec();
    });
}

CConverterDialog::~CConverterDialog() {
    WarningHook::Install(std::move(previousWarning_));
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
            noPrompt_ = !noPrompt_;
            break;
        default:
            break;
    }
}

void CConverterDialog::OnSysCommand(int id) {
    if ((id & 0xFFF0) == IDM_ABOUT) RunAboutBox();
}

void CConverterDialog::RunAboutBox() {
    CAboutBox about(this);
    about.exec();
}

std::unique_ptr<DialogRunHost> CConverterDialog::CreateRunHost() {
    return std::make_unique<DialogRunHost>(*this);
}

void CConverterDialog::ConvertSelectedFiles() {
    if (converting_) return;
    Run(CreateRunHost());
}

void CConverterDialog::ConvertFiles(const std::vector<std::string>& paths) {
    if (converting_) return;
    std::unique_ptr<DialogRunHost> host = CreateRunHost();
    host->GiveSelection(paths);
    Run(std::move(host));
}

void CConverterDialog::Run(std::unique_ptr<DialogRunHost> host) {
    // A run holds the dialog until it ends. Its dialog boxes run event loops of their own, and a
    // Convert, a drop or a close that reaches the dialog from one of them must neither start a
    // second run inside the first nor take the window away under it: a close waits for the end.
    converting_ = true;
    ::ConvertSelectedFiles(*host);
    host.reset();
    converting_ = false;
    FlushLog();
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        QDialog::done(resultAfterRun_);
    }
}

void CConverterDialog::done(int result) {
    if (converting_) {
        closeAfterRun_ = true;
        resultAfterRun_ = result;
        return;
    }
    QDialog::done(result);
}

void CConverterDialog::ShowLog(const std::string& runLog) {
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
    } else {
        log_->setPlainText(LogText(runLog.data(), runLog.size()));
        shownLog_ = runLog;
        inControl_ = shownLog_.size();
    }
    // Show it now, so the run is seen to advance while it holds the event loop; what comes
    // faster than a display frame goes in with the next one, or as soon as events are handled.
    if (!lastRepaint_.isValid() || lastRepaint_.elapsed() >= kFrameMs) {
        FlushLog();
    } else if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &CConverterDialog::FlushLog, Qt::QueuedConnection);
    }
}

void CConverterDialog::FlushLog() {
    flushQueued_ = false;
    if (inControl_ < shownLog_.size()) {
        QTextCursor end(log_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(LogText(shownLog_.data() + inControl_, shownLog_.size() - inControl_));
        inControl_ = shownLog_.size();
    }
    log_->viewport()->repaint();
    lastRepaint_.restart();
}

QMenu& CConverterDialog::WindowMenu() {
    if (windowMenu_ == nullptr) {
        windowMenu_ = new QMenu(this);
        windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
        windowMenu_->setSeparatorsCollapsible(false);
        windowMenu_->addSeparator();
        QAction* about = windowMenu_->addAction(QString::fromLatin1(kAboutMenuText));
        about->setData(IDM_ABOUT);
    }
    return *windowMenu_;
}

QPoint CConverterDialog::MinimizedIconOrigin(const QSize& client, const QSize& icon) {
    return QPoint((client.width() - icon.width() + 1) / 2,
                  (client.height() - icon.height() + 1) / 2);
}

void CConverterDialog::closeEvent(QCloseEvent* event) {
    if (converting_) {
        closeAfterRun_ = true;
        resultAfterRun_ = QDialog::Rejected;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CConverterDialog::contextMenuEvent(QContextMenuEvent* event) {
#ifdef Q_OS_WIN
    // The real system menu carries the About item there.
    QDialog::contextMenuEvent(event);
#else
    QAction* chosen = WindowMenu().exec(event->globalPos());
    if (chosen != nullptr && chosen->data().isValid()) OnSysCommand(chosen->data().toInt());
    event->accept();
#endif
}

void CConverterDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!converting_ && !DroppedTraces(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CConverterDialog::dropEvent(QDropEvent* event) {
    const QStringList traces = DroppedTraces(event->mimeData());
    if (converting_ || traces.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    std::vector<std::string> paths;
    for (const QString& trace : traces) paths.push_back(DialogRunHost::ToLocal(trace));
    ConvertFiles(paths);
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
    const std::wstring text = QString::fromLatin1(kAboutMenuText).toStdWString();
    if (text.empty()) return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_ABOUT, text.c_str());
}

bool CConverterDialog::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    MSG* msg = static_cast<MSG*>(message);
    if (msg != nullptr && msg->message == WM_SYSCOMMAND &&
        (static_cast<int>(msg->wParam) & 0xFFF0) == IDM_ABOUT) {
        OnSysCommand(static_cast<int>(msg->wParam));
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#else
void CConverterDialog::AddSystemMenuItem() {}
#endif
