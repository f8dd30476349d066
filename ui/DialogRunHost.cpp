#include "DialogRunHost.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "CConverterDialog.h"

const char* const DialogRunHost::kOpenFilter = "Binary Trace Files (*.LPT)";
const char* const DialogRunHost::kOpenNameField = " *.LPT";
const char* const DialogRunHost::kSaveFilter = "Comma Seperated (*.CSV)";
const char* const DialogRunHost::kSaveSuffix = "csv";
const char* const DialogRunHost::kAbortText = "Would you like to abort?";
const char* const DialogRunHost::kAbortCaption = "Abort";

DialogRunHost::DialogRunHost(CConverterDialog& dialog)
    : dialog_(dialog),
      openDialog_(std::make_unique<QFileDialog>(&dialog)),
      saveDialog_(std::make_unique<QFileDialog>(&dialog)) {
    // Qt's own dialogs everywhere: the desktops' native ones tell the case of names apart in
    // their filters, and a trace may be called RUN1.LPT or run1.lpt.
    QFileDialog& open = *openDialog_;
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    open.setFileMode(QFileDialog::ExistingFiles);
    open.setFilter(open.filter() & ~QDir::CaseSensitive);
    open.setNameFilter(QString::fromLatin1(kOpenFilter));
    open.selectFile(QString::fromLatin1(kOpenNameField));

    QFileDialog& save = *saveDialog_;
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setFileMode(QFileDialog::AnyFile);
    save.setFilter(save.filter() & ~QDir::CaseSensitive);
    save.setNameFilter(QString::fromLatin1(kSaveFilter));
    save.setDefaultSuffix(QString::fromLatin1(kSaveSuffix));
}

DialogRunHost::~DialogRunHost() = default;

void DialogRunHost::GiveSelection(std::vector<std::string> paths) {
    givenSelection_ = std::move(paths);
}

CTraceData& DialogRunHost::Trace() {
    return dialog_.Trace();
}

bool DialogRunHost::NoPrompt() {
    return dialog_.NoPrompt();
}

void DialogRunHost::ShowLog(const std::string& runLog) {
    dialog_.ShowLog(runLog);
}

std::optional<std::vector<std::string>> DialogRunHost::AskOpenFiles() {
    if (givenSelection_) return std::move(*givenSelection_);
    if (ExecModal(*openDialog_) != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& file : openDialog_->selectedFiles()) {
        paths.push_back(ToLocal(QDir::toNativeSeparators(file)));
    }
    return paths;
}

std::optional<std::string> DialogRunHost::AskSaveFile(const std::string& title) {
    saveDialog_->setWindowTitle(FromLocal(title));
    if (ExecModal(*saveDialog_) != QDialog::Accepted) return std::nullopt;
    const QStringList files = saveDialog_->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return ToLocal(QDir::toNativeSeparators(files.first()));
}

bool DialogRunHost::AskAbort() {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kAbortCaption),
                    QString::fromLatin1(kAbortText), QMessageBox::Yes | QMessageBox::No, &dialog_);
    box.setDefaultButton(QMessageBox::Yes);
    return ExecModal(box) == QMessageBox::Yes;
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
