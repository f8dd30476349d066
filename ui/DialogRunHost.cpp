#include "DialogRunHost.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "CConverterDialog.h"
#include "ShownText.h"

const char* const DialogRunHost::kOpenFilter = "Binary Trace Files (*.LPT)";
const char* const DialogRunHost::kOpenNameField = " *.LPT";
const char* const DialogRunHost::kSaveFilter = "Comma Seperated (*.CSV)";
const char* const DialogRunHost::kSaveSuffix = "csv";
const char* const DialogRunHost::kAbortText = "Would you like to abort?";
const char* const DialogRunHost::kAbortCaption = "Abort";

namespace {

// Qt's own dialogs everywhere: the desktops' native ones tell the case of names apart in their
// filters, and a trace may be called RUN1.LPT or run1.lpt.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget& owner, QFileDialog::AcceptMode acceptMode,
                                            QFileDialog::FileMode fileMode, const char* filter) {
    auto dialog = std::make_unique<QFileDialog>(&owner);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(acceptMode);
    dialog->setFileMode(fileMode);
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setNameFilter(QString::fromLatin1(filter));
    return dialog;
}

}  // namespace

DialogRunHost::DialogRunHost(CConverterDialog& dialog)
    : dialog_(dialog),
      openDialog_(
          MakeFileDialog(dialog, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, kOpenFilter)),
      saveDialog_(
          MakeFileDialog(dialog, QFileDialog::AcceptSave, QFileDialog::AnyFile, kSaveFilter)) {
    openDialog_->selectFile(QString::fromLatin1(kOpenNameField));
    saveDialog_->setDefaultSuffix(QString::fromLatin1(kSaveSuffix));
}

DialogRunHost::~DialogRunHost() = default;

void DialogRunHost::GiveSelection(std::vector<std::string> paths) {
    givenSelection_ = std::move(paths);
}

CTraceData& DialogRunHost::Trace() {
    return dialog_.Trace();
}

bool DialogRunHost::NoPrompt() {
    // A window going away asks for the next name, which is cancelled, and then to abort.
    if (dialog_.Bridge().Abandoned()) return false;
    return dialog_.NoPrompt();
}

void DialogRunHost::ShowLog(const std::string& runLog) {
    dialog_.ShowLog(runLog);
}

std::optional<std::vector<std::string>> DialogRunHost::AskOpenFiles() {
    if (givenSelection_) return std::move(*givenSelection_);
    using Selection = std::optional<std::vector<std::string>>;
    return dialog_.Bridge()
        .Call<Selection>([this]() -> Selection {
            dialog_.FlushLog();
            if (!openDialog_) return std::nullopt;
            if (ExecModal(*openDialog_) != QDialog::Accepted) return std::nullopt;
            std::vector<std::string> paths;
            for (const QString& file : openDialog_->selectedFiles()) {
                paths.push_back(ToLocal(QDir::toNativeSeparators(file)));
            }
            // The run has no more use for it, and its file list would follow the folder as the
            // run fills it with CSV files, reading the folder anew on this thread each time.
            openDialog_.reset();
            return paths;
        })
        .value_or(std::nullopt);
}

std::optional<std::string> DialogRunHost::AskSaveFile(const std::string& title) {
    using Choice = std::optional<std::string>;
    return dialog_.Bridge()
        .Call<Choice>([this, title]() -> Choice {
            dialog_.FlushLog();
            // The title names the trace as the log does: no control character or byte that is
            // not UTF-8 reaches the window manager.
            saveDialog_->setWindowTitle(FromLocal(ShownText::Of(title)));
            if (ExecModal(*saveDialog_) != QDialog::Accepted) return std::nullopt;
            const QStringList files = saveDialog_->selectedFiles();
            if (files.isEmpty()) return std::nullopt;
            return ToLocal(QDir::toNativeSeparators(files.first()));
        })
        .value_or(std::nullopt);
}

bool DialogRunHost::AskAbort() {
    return dialog_.Bridge()
        .Call<bool>([this] {
            dialog_.FlushLog();
            QMessageBox box(QMessageBox::Question, QString::fromLatin1(kAbortCaption),
                            QString::fromLatin1(kAbortText), QMessageBox::Yes | QMessageBox::No,
                            &dialog_);
            box.setDefaultButton(QMessageBox::Yes);
            return ExecModal(box) == QMessageBox::Yes;
        })
        .value_or(true);
}

void DialogRunHost::ReportLoaded(const std::string& path) {
    dialog_.ReportLoaded(path);
}

void DialogRunHost::ReportFailure(const std::string& path, const std::string& reason) {
    dialog_.ReportFailure(path, reason);
}

QString DialogRunHost::FromLocal(const std::string& text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

std::string DialogRunHost::ToLocal(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

int DialogRunHost::ExecModal(QDialog& box) {
    return box.exec();
}
