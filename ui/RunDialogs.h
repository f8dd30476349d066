#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QFileDialog;
class QWidget;

namespace quorrel {

// The dialog boxes of one Convert run in the window: Qt's own file dialogs, owned by the window
// and kept for the whole run, the abort question and the reader's messages. Made, used and
// destroyed on the user-interface thread; ConvertRunner brings the run's questions here.
class RunDialogs {
public:
    explicit RunDialogs(QWidget& owner);
    virtual ~RunDialogs();
    RunDialogs(const RunDialogs&) = delete;
    RunDialogs& operator=(const RunDialogs&) = delete;

    // The open dialog: the chosen files' full paths in the order listed, or nullopt when
    // cancelled.
    virtual std::optional<std::vector<std::string>> AskOpenFiles();
    // The save dialog under `title`: the chosen path, or nullopt when cancelled.
    virtual std::optional<std::string> AskSaveFile(const std::string& title);
    // "Would you like to abort?", modal to the window: true for Yes.
    virtual bool AskAbort();
    // One of the reader's messages: a warning box without an owner, OK only.
    void ShowWarning(std::string_view text, std::string_view caption);

protected:
    // Shows one of the run's dialog boxes modally and returns its result.
    virtual int ExecModal(QDialog& box);

private:
    QWidget& owner_;
    std::unique_ptr<QFileDialog> openDialog_;
    std::unique_ptr<QFileDialog> saveDialog_;
};

}  // namespace quorrel
