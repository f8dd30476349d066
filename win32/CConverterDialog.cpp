/*
 * Drives the converter's main window. A static dialog procedure finds the object through DWLP_USER
 * and routes messages to it. Convert starts a worker thread that runs the conversion against a
 * Win32RunHost; the worker reaches the window's thread only by sending kRunCall and, at its end,
 * posting kRunEnded. EndRun joins the worker and then carries out any Exit or Cancel that came
 * during the run. The log edit control is subclassed for a context menu, and the failures gathered
 * by AddFailure go to the clipboard as CR LF text.
 */
#include "win32/CConverterDialog.h"

#include <windowsx.h>

#include <cstring>
#include <utility>

#include "convert/ConvertSelectedFiles.h"
#include "convert/JobCount.h"
#include "ui/ResourceIdValues.h"
#include "win32/CAboutBox.h"
#include "win32/RunDialogs.h"
#include "win32/WideText.h"
#include "win32/Win32RunHost.h"

namespace quorrel {

namespace {

// Messages of the window to itself: work that a run's thread hands over (lParam: the work, a
// std::function<void()>), and the end of the run.
constexpr UINT kRunCall = WM_APP + 1;
// Posted rather than sent, so the worker returns at once and EndRun's join on the window's thread
// never waits on a thread blocked in SendMessageW.
constexpr UINT kRunEnded = WM_APP + 2;

}  // namespace

CConverterDialog::CConverterDialog()
    : icon_(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUORREL_IDI_MAIN))) {}

CConverterDialog::~CConverterDialog() {
    // Normally a run has ended before the window does; otherwise nothing more is asked or shown,
    // and the run ends after the step it is in.
    closing_ = true;
    // A std::thread destroyed while still joinable ends the program, so a run still going is
    // waited for here.
    if (worker_.joinable()) worker_.join();
}

INT_PTR CConverterDialog::DoModal() {
    // WM_DESTROY of an earlier showing set closing_; clearing it lets CallOnWindowThread work
    // again when the same object is shown a second time.
    closing_ = false;
    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUORREL_IDD_MAIN), nullptr,
                        &CConverterDialog::Proc, reinterpret_cast<LPARAM>(this));
    return result;
}

INT_PTR CALLBACK CConverterDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_INITDIALOG carries the object pointer given to DialogBoxParamW; keeping it in DWLP_USER
    // lets every later message find the object.
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CConverterDialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->window_ = window;
        return dialog->OnInitDialog();
    }
    auto* dialog = reinterpret_cast<CConverterDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no pointer and get the dialog manager's
    // default handling.
    return dialog ? dialog->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR CConverterDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(wParam);
            return TRUE;
        case WM_SYSCOMMAND:
            return OnSysCommand(wParam);
        case WM_PAINT:
            return OnPaint();
        case kRunCall:
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return TRUE;
        case kRunEnded:
            EndRun();
            return TRUE;
        case WM_DESTROY:
            // From here on CallOnWindowThread refuses work, so a run still going asks and shows
            // nothing more.
            closing_ = true;
            window_ = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

BOOL CConverterDialog::OnInitDialog() {
    HWND window = Window();
    if (HMENU menu = GetSystemMenu(window, FALSE)) {
        wchar_t text[256] = {};
        // The About item is added only when its string loads; OnSysCommand answers to its ID
        // either way.
        if (LoadStringW(GetModuleHandleW(nullptr), QUORREL_IDS_ABOUT_MENU, text, 256) > 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, QUORREL_IDM_ABOUT, text);
        }
    }
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    // The flag starts true to match the check mark set on the next line.
    noPrompt_ = true;
    SendDlgItemMessageW(window, QUORREL_IDC_NO_PROMPT, BM_SETCHECK, BST_CHECKED, 0);
    // The edit control's own limit would cut a long run's log.
    HWND log = GetDlgItem(window, QUORREL_IDC_LOG);
    SendMessageW(log, EM_SETLIMITTEXT, 0, 0);
    // The object goes into the control's user data before its procedure is swapped, so LogProc
    // finds the dialog for the very first message it gets.
    SetWindowLongPtrW(log, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    logProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        log, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CConverterDialog::LogProc)));
    return TRUE;
}

void CConverterDialog::OnCommand(WPARAM wParam) {
    // The whole wParam is compared, notification code included, so only a BN_CLICKED (code 0) from
    // these controls matches.
    switch (wParam) {
        case QUORREL_IDC_CONVERT:
            ConvertSelectedFiles();
            break;
        case QUORREL_IDC_EXIT:
            End(true);
            break;
        case QUORREL_IDC_NO_PROMPT:
            // The automatic check box toggles its own mark; the flag moves with it.
            noPrompt_ = !noPrompt_.load();
            break;
        case IDCANCEL:
            // Escape and the close box.
            End(false);
            break;
        case kCopyFailures:
            CopyFailures();
            break;
        default:
            break;
    }
}

bool CConverterDialog::OnSysCommand(WPARAM id) {
    // The system uses the low four bits of a system command's ID, so they are masked off before
    // comparing.
    if ((id & 0xFFF0) != QUORREL_IDM_ABOUT) return false;
    CAboutBox::DoModal(Window());
    return true;
}

POINT CConverterDialog::MinimizedIconOrigin(int clientWidth, int clientHeight, int iconWidth,
                                            int iconHeight) {
    // Centres the icon, rounding up: a client width of 33 and an icon width of 32 give (33 - 32 +
    // 1) / 2 = 1.
    return POINT{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

bool CConverterDialog::OnPaint() {
    HWND window = Window();
    // Returning false while the window is not minimised leaves painting to the dialog manager.
    if (!IsIconic(window)) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    SendMessageW(window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(window, &client);
    const POINT at = MinimizedIconOrigin(client.right - client.left, client.bottom - client.top,
                                         GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    DrawIcon(dc, at.x, at.y, icon_);
    EndPaint(window, &paint);
    return true;
}

std::unique_ptr<RunDialogs> CConverterDialog::CreateRunDialogs() {
    return std::make_unique<RunDialogs>();
}

std::unique_ptr<Win32RunHost> CConverterDialog::CreateRunHost() {
    return std::make_unique<Win32RunHost>(*this, CreateRunDialogs());
}

void CConverterDialog::ConvertSelectedFiles() {
    // A second Convert during a run does nothing.
    if (IsConverting()) return;
    // The host lives in runHost_ until EndRun has joined the worker; the worker only ever holds a
    // raw pointer to it.
    runHost_ = CreateRunHost();
    converting_ = true;
    HWND window = Window();
    // The window handle is captured by value so the end-of-run message is posted to this window
    // even once closing has begun.
    worker_ = std::thread([this, window, host = runHost_.get()] {
        // With automatic naming, traces are loaded and formatted ahead on every core.
        ConvertOptions options;
        options.jobs = JobCount::Default();
        quorrel::ConvertSelectedFiles(*host, *host, options);
        PostMessageW(window, kRunEnded, 0, 0);
    });
}

void CConverterDialog::EndRun() {
    // The join must come before the reset, or the host would be destroyed while the worker may
    // still be using it.
    worker_.join();
    runHost_.reset();
    converting_ = false;
    if (runEnded_) runEnded_();
    // std::exchange clears the pending request before End runs; with converting_ now false, End
    // acts at once instead of deferring again.
    if (const std::optional<bool> quit = std::exchange(endAfterRun_, std::nullopt)) End(*quit);
}

void CConverterDialog::End(bool quit) {
    if (IsConverting()) {
        // Only the latest request is kept: Escape followed by Exit during a run ends with the
        // quit.
        endAfterRun_ = quit;
        return;
    }
    if (quit) {
        // The quit message ends the modal loop, and with it the program.
        PostQuitMessage(0);
    } else {
        // DoModal then returns IDCANCEL.
        EndDialog(Window(), IDCANCEL);
    }
}

bool CConverterDialog::CallOnWindowThread(const std::function<void()>& work) {
    HWND window = Window();
    if (closing_ || !window) return false;
    // SendMessageW blocks until the window's thread has run the work, which is why passing the
    // address of `work` is enough.
    SendMessageW(window, kRunCall, 0, reinterpret_cast<LPARAM>(&work));
    return true;
}

void CConverterDialog::ClearLog() {
    SetDlgItemTextW(Window(), QUORREL_IDC_LOG, L"");
    // Failures belong to the run shown in the log, so they go with it.
    failures_.clear();
}

void CConverterDialog::AppendLog(const std::wstring& text) {
    HWND log = GetDlgItem(Window(), QUORREL_IDC_LOG);
    const int end = GetWindowTextLengthW(log);
    // Putting the caret at the end makes the replacement an append: with 10 characters shown, the
    // selection is 10..10.
    SendMessageW(log, EM_SETSEL, end, end);
    SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

void CConverterDialog::AddFailure(std::string line) {
    failures_.push_back(std::move(line));
}

std::wstring CConverterDialog::FailuresText() const {
    std::wstring text;
    for (const std::string& line : failures_) {
        // Each line ends in a line feed; the clipboard's text ends its lines in CR LF.
        text += WideText::FromUtf8(std::string_view(line).substr(0, line.size() - 1));
        text += L"\r\n";
    }
    return text;
}

void CConverterDialog::CopyFailures() {
    const std::wstring text = FailuresText();
    // With no failures the clipboard is left untouched.
    if (text.empty() || !OpenClipboard(Window())) return;
    EmptyClipboard();
    // The size counts the terminating null: 3 characters take (3 + 1) * 2 = 8 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        // On success the clipboard owns the memory, so it is freed here only when SetClipboardData
        // fails.
        if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }
    CloseClipboard();
}

LRESULT CALLBACK CConverterDialog::LogProc(HWND log, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dialog = reinterpret_cast<CConverterDialog*>(GetWindowLongPtrW(log, GWLP_USERDATA));
    // Only the context menu is taken over; every other message goes to the edit control's own
    // procedure.
    if (message == WM_CONTEXTMENU) {
        dialog->ShowLogMenu(log, lParam);
        return 0;
    }
    return CallWindowProcW(dialog->logProc_, log, message, wParam, lParam);
}

void CConverterDialog::ShowLogMenu(HWND log, LPARAM at) {
    enum : UINT { kCopy = 1, kSelectAll = 2 };
    HMENU menu = CreatePopupMenu();
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(log, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Copy is greyed when the selection is empty, Select All when the log is empty, and Copy
    // Failures when no failure was recorded.
    AppendMenuW(menu, MF_STRING | (start == end ? MF_GRAYED : 0), kCopy, L"&Copy");
    AppendMenuW(menu, MF_STRING | (GetWindowTextLengthW(log) == 0 ? MF_GRAYED : 0), kSelectAll,
                L"Select &All");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (failures_.empty() ? MF_GRAYED : 0), kCopyFailures,
                L"Copy &Failures");
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    // A position of -1 means the menu was asked for from the keyboard, not at the mouse.
    if (at == -1) {
        // From the keyboard: at the control's top left corner.
        point = POINT{0, 0};
        ClientToScreen(log, &point);
    }
    // TPM_RETURNCMD makes the chosen ID the return value instead of a WM_COMMAND message;
    // dismissing the menu returns 0 and falls to the default case.
    const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0,
                                       Window(), nullptr);
    DestroyMenu(menu);
    switch (chosen) {
        case kCopy:
            SendMessageW(log, WM_COPY, 0, 0);
            break;
        case kSelectAll:
            SendMessageW(log, EM_SETSEL, 0, -1);
            break;
        case kCopyFailures:
            CopyFailures();
            break;
        default:
            break;
    }
}

}  // namespace quorrel
