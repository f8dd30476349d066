#include "win32/RunDialogs.h"

#include <commdlg.h>

#include "win32/WideText.h"

namespace quorrel {

// A filter is pairs of a description and its pattern, each ended by a null character, and the
// list by a second one. A pattern takes no spaces around it: the dialog would then list no file.
const wchar_t RunDialogs::kOpenFilter[] = L"Binary Trace Files (*.LPT) \0*.LPT\0";
const wchar_t RunDialogs::kOpenNameField[] = L" *.LPT";
const wchar_t RunDialogs::kSaveFilter[] = L"Comma Seperated (*.CSV) \0*.CSV\0";
const wchar_t RunDialogs::kAbortText[] = L"Would you like to abort?";
const wchar_t RunDialogs::kAbortCaption[] = L"Abort";

namespace {

// Long enough for any path the system takes.
constexpr std::size_t kSaveNameCapacity = 32768;

}  // namespace

RunDialogs::RunDialogs() : saveName_(kSaveNameCapacity, L'\0') {}

std::optional<std::vector<std::string>> RunDialogs::AskOpenFiles(HWND owner) {
    std::vector<wchar_t> names(kOpenNameCapacity, L'\0');
    std::wstring_view(kOpenNameField).copy(names.data(), names.size() - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kOpenFilter;
    ofn.lpstrFile = names.data();
    ofn.nMaxFile = static_cast<DWORD>(names.size());
    // A name typed without an extension is looked for with .LPT.
    ofn.lpstrDefExt = L"LPT";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return SelectedPaths(names.data());
}

std::optional<std::string> RunDialogs::AskSaveFile(HWND owner, const std::string& title) {
    const std::wstring wideTitle = WideText::FromUtf8(title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kSaveFilter;
    ofn.lpstrFile = saveName_.data();
    ofn.nMaxFile = static_cast<DWORD>(saveName_.size());
    ofn.lpstrTitle = wideTitle.c_str();
    // A name typed without an extension is given .CSV.
    ofn.lpstrDefExt = L"CSV";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (!GetSaveFileNameW(&ofn)) return std::nullopt;
    return WideText::ToUtf8(saveName_.data());
}

bool RunDialogs::AskAbort(HWND owner) {
    return MessageBoxW(owner, kAbortText, kAbortCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void RunDialogs::ShowWarning(std::string_view text, std::string_view caption) {
    MessageBoxW(nullptr, WideText::FromUtf8(text).c_str(), WideText::FromUtf8(caption).c_str(),
                MB_OK | MB_ICONWARNING);
}

std::vector<std::string> RunDialogs::SelectedPaths(const wchar_t* buffer) {
    const std::wstring_view first(buffer);
    const wchar_t* next = buffer + first.size() + 1;
    if (*next == L'\0') return {WideText::ToUtf8(first)};
    std::wstring folder(first);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    std::vector<std::string> paths;
    while (*next != L'\0') {
        const std::wstring_view name(next);
        // A name typed as a whole path (C:\runs\a.lpt, \\server\share\b.lpt) stands for itself,
        // not for a file in the folder.
        const bool whole = (name.size() >= 2 && name[1] == L':') || name.starts_with(L"\\\\");
        paths.push_back(WideText::ToUtf8(whole ? std::wstring(name) : folder + std::wstring(name)));
        next += name.size() + 1;
    }
    return paths;
}

}  // namespace quorrel
