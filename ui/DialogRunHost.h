#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConvertHost.h"

class CConverterDialog;
class QDialog;
class QFileDialog;

// The window's host of a Convert run: the dialog's trace, flag and log, and Qt's own file
// dialogs and message boxes, owned by the dialog. One host serves one run; its file dialogs go
// with it. The host is made and destroyed on the user-interface thread; the run calls it from
// its own thread, and the questions go to the user-interface thread through the dialog's
// bridge. Once the window is going away, every question is answered as a cancel and the next
// file asks to abort, so the run ends after the step it is in.
class DialogRunHost : public ConvertHost {
public:
    static const char* const kOpenFilter;
    static const char* const kOpenNameField;
    static const char* const kSaveFilter;
    static const char* const kSaveSuffix;
    static const char* const kAbortText;
    static const char* const kAbortCaption;

    explicit DialogRunHost(CConverterDialog& dialog);
    ~DialogRunHost() override;
    DialogRunHost(const DialogRunHost&) = delete;
    DialogRunHost& operator=(const DialogRunHost&) = delete;

    // Makes the run take `paths` as its selection instead of showing the open dialog.
    void GiveSelection(std::vector<std::string> paths);

    CTraceData& Trace() override;
    bool NoPrompt() override;
    void ShowLog(const std::string& runLog) override;
    std::optional<std::vector<std::string>> AskOpenFiles() override;
    std::optional<std::string> AskSaveFile(const std::string& title) override;
    bool AskAbort() override;
    void ReportLoaded(const std::string& path) override;
    void ReportFailure(const std::string& path, const std::string& reason) override;

    // The run's save dialog, set up as the run shows it.
    QFileDialog& SaveDialog() { return *saveDialog_; }

    // Paths between the run's byte strings and Qt.
    static QString FromLocal(const std::string& text);
    static std::string ToLocal(const QString& text);

protected:
    // Shows one of the run's dialog boxes modally and returns its result; on the user-interface
    // thread.
    virtual int ExecModal(QDialog& box);

    CConverterDialog& dialog_;

private:
    std::unique_ptr<QFileDialog> openDialog_;
    std::unique_ptr<QFileDialog> saveDialog_;
    std::optional<std::vector<std::string>> givenSelection_;
};
