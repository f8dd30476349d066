#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// The dialog boxes of one Convert run, shown on the window's thread: the open dialog (several
// trace files), the save prompt, the abort question and the reader's messages. One object serves
// one run; its save prompt keeps the name it was given from one prompt to the next.
class RunDialogs {
public:
    // The file-name buffer's capacity, in characters; a longer selection counts as cancelled.
    static constexpr std::size_t kOpenNameCapacity = 16384;
    static const wchar_t kOpenFilter[];
    static const wchar_t kOpenNameField[];
    static const wchar_t kSaveFilter[];
    static const wchar_t kAbortText[];
    static const wchar_t kAbortCaption[];

    RunDialogs();
    virtual ~RunDialogs() = default;
    RunDialogs(const RunDialogs&) = delete;
    RunDialogs& operator=(const RunDialogs&) = delete;

    // The selected files' full paths in the order the dialog lists them; nullopt when cancelled.
    virtual std::optional<std::vector<std::string>> AskOpenFiles(HWND owner);
    // The chosen output's full path; nullopt when cancelled.
    virtual std::optional<std::string> AskSaveFile(HWND owner, const std::string& title);
    // "Would you like to abort?": true for Yes.
    virtual bool AskAbort(HWND owner);
    // One of the reader's messages: warning icon, OK, no owner; returns when it is closed.
    virtual void ShowWarning(std::string_view text, std::string_view caption);

    // The paths of an open dialog's multiple selection: a folder and the names in it, each ended
    // by a null character and the whole by a second one, or a single full path. A name typed as
    // a whole path is taken as it is.
    static std::vector<std::string> SelectedPaths(const wchar_t* buffer);

private:
    std::vector<wchar_t> saveName_;
};

}  // namespace quorrel
