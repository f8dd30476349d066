#include "ui/RunDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "core/ShownText.h"
#include "ui/LocalText.h"

namespace quorrel {

namespace {

const char kOpenFilter[] = "Binary Trace Files (*.LPT)";
const char kOpenNameField[] = " *.LPT";
const char kSaveFilter[] = "Comma Seperated (*.CSV)";
const char kSaveSuffix[] = "csv";
const char kAbortText[] = "Would you like to abort?";
const char kAbortCaption[] = "Abort";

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

RunDialogs::RunDialogs(QWidget& owner)
    : owner_(owner),
      openDialog_(
          MakeFileDialog(owner, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, kOpenFilter)),
      saveDialog_(
          MakeFileDialog(owner, QFileDialog::AcceptSave, QFileDialog::AnyFile, kSaveFilter)) {
    openDialog_->selectFile(QString::fromLatin1(kOpenNameField));
    saveDialog_->setDefaultSuffix(QString::fromLatin1(kSaveSuffix));
}

RunDialogs::~RunDialogs() = default;

std::optional<std::vector<std::string>> RunDialogs::AskOpenFiles() {
    if (!openDialog_) return std::nullopt;
    if (ExecModal(*openDialog_) != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& file : openDialog_->selectedFiles()) {
        paths.push_back(LocalText::ToBytes(QDir::toNativeSeparators(file)));
    }
    // The run has no more use for it, and its file list would follow the folder as the run
    // fills it with CSV files, reading the folder anew on this thread each time.
    openDialog_.reset();
    return paths;
}

std::optional<std::string> RunDialogs::AskSaveFile(const std::string& title) {
    // The title names the trace as the log does: no control character or byte that is not UTF-8
    // reaches the window manager.
    saveDialog_->setWindowTitle(LocalText::ToQt(ShownText::Of(title)));
    if (ExecModal(*saveDialog_) != QDialog::Accepted) return std::nullopt;
    const QStringList files = saveDialog_->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return LocalText::ToBytes(QDir::toNativeSeparators(files.first()));
}

bool RunDialogs::AskAbort() {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kAbortCaption),
                    QString::fromLatin1(kAbortText), QMessageBox::Yes | QMessageBox::No, &owner_);
    box.setDefaultButton(QMessageBox::Yes);
    return ExecModal(box) == QMessageBox::Yes;
}

void RunDialogs::ShowWarning(std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::Warning, LocalText::ToQt(std::string(caption)),
                    LocalText::ToQt(std::string(text)), QMessageBox::Ok);
    box.exec();
}

int RunDialogs::ExecModal(QDialog& box) {
    return box.exec();
}

}  // namespace quorrel
