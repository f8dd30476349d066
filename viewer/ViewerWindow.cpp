#include "ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "CTraceData.h"
#include "FiguresPanel.h"
#include "FiguresWriter.h"
#include "FrequencyText.h"
#include "PathBytes.h"
#include "PlotExport.h"
#include "SaveFile.h"
#include "TraceChartView.h"
#include "TraceFigures.h"
#include "TraceName.h"
#include "VectorState.h"
#include "WarningHook.h"

const char* const ViewerWindow::kTitle = "Quorrel Viewer";

namespace {

const char kGeometryKey[] = "viewer/geometry";
const char kSplitterKey[] = "viewer/splitter";
const char kFolderKey[] = "viewer/lastFolder";

// Colours that stay apart on white and in print.
constexpr std::array<QRgb, 10> kPalette{0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd,
                                        0x8c564b, 0xe377c2, 0x17becf, 0x7f7f7f, 0xbcbd22};

// The viewer's own settings, under its own name whichever program shows it; the main dialog
// keeps none.
std::unique_ptr<QSettings> Settings() {
    return std::make_unique<QSettings>(QStringLiteral("Quorrel"), QStringLiteral("quorrel-view"));
}

bool IsTraceName(const QString& path) {
    return TraceName::Is(PathBytes::Bytes(path));
}

// Reads one trace; the reason it failed otherwise, worded for a user.
bool LoadTrace(const QString& path, std::vector<TracePoint>& points, QString& reason) {
    CTraceData trace;
    // The reader's own messages ("Please specify a filename") stand in for a reason it does not
    // give otherwise; the viewer shows them with the others rather than in a box of their own.
    std::string message;
    WarningHook::Handler previous =
        WarningHook::Install([&message](std::string_view text, std::string_view) {
            message.assign(text.substr(0, text.find_last_not_of('\n') + 1));
        });
    const std::string bytes = PathBytes::Bytes(path);
    std::vector<char> name(bytes.begin(), bytes.end());  // LoadTrace upper-cases it in place
    name.push_back('\0');
    const bool loaded = trace.LoadTrace(name.data());
    WarningHook::Install(std::move(previous));
    if (!loaded) {
        std::string why = trace.LastError();
        if (why.empty()) why = message;
        if (why.empty()) why = "the file cannot be read as a trace";
        reason = QString::fromStdString(why);
        return false;
    }
    points = std::move(trace.points);
    return true;
}

// Asks for the size of a PNG; none when cancelled.
std::optional<QSize> AskPngSize(QWidget* parent, QSize start) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("PNG Size"));
    auto* form = new QFormLayout(&dialog);
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height}) {
        box->setRange(16, 20000);
        box->setSuffix(QStringLiteral(" px"));
    }
    width->setValue(start.width());
    height->setValue(start.height());
    form->addRow(QStringLiteral("&Width:"), width);
    form->addRow(QStringLiteral("&Height:"), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return QSize(width->value(), height->value());
}

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ViewerWindow"));
    setAcceptDrops(true);

    chart_ = new TraceChartView(this);
    panel_ = new FiguresPanel(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(panel_);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(260);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->addWidget(chart_);
    splitter_->addWidget(scroll);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setSizes({760, 300});
    setCentralWidget(splitter_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open..."), this, &ViewerWindow::OpenDialog);
    open->setShortcut(QKeySequence::Open);
    open->setObjectName(QStringLiteral("Open"));
    file->addSeparator();
    QAction* plot =
        file->addAction(QStringLiteral("Export &Plot..."), this, &ViewerWindow::ExportPlotDialog);
    plot->setObjectName(QStringLiteral("Export Plot"));
    QAction* figures = file->addAction(QStringLiteral("Export &Figures..."), this,
                                       &ViewerWindow::ExportFiguresDialog);
    figures->setObjectName(QStringLiteral("Export Figures"));
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    close->setObjectName(QStringLiteral("Close"));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* reset =
        view->addAction(QStringLiteral("&Reset Zoom"), chart_, &TraceChartView::ResetZoom);
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    reset->setObjectName(QStringLiteral("Reset Zoom"));

    statusBar()->showMessage(
        QStringLiteral("Open traces with File > Open (Ctrl+O) or drop them here."));
    connect(chart_, &TraceChartView::readoutChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            statusBar()->clearMessage();
        } else {
            statusBar()->showMessage(text);
        }
    });
    connect(panel_, &FiguresPanel::shownToggled, this, &ViewerWindow::SetTraceVisible);
    connect(panel_, &FiguresPanel::removeClicked, this, &ViewerWindow::RemoveTrace);
    connect(panel_, &FiguresPanel::requestChanged, this, [this] {
        chart_->SetBand(panel_->Band());
        UpdateNote();
    });

    resize(1100, 680);
    const std::unique_ptr<QSettings> settings = Settings();
    restoreGeometry(settings->value(kGeometryKey).toByteArray());
    splitter_->restoreState(settings->value(kSplitterKey).toByteArray());
    UpdateTitle();
}

ViewerWindow::~ViewerWindow() = default;

bool ViewerWindow::OpenFiles(const QStringList& paths) {
    lastFailures_.clear();
    int opened = 0;
    for (const QString& path : paths) {
        std::vector<TracePoint> points;
        QString reason;
        if (!LoadTrace(path, points, reason)) {
            lastFailures_.push_back(PathBytes::Shown(QDir::toNativeSeparators(path)) +
                                    QStringLiteral(": ") + reason);
            continue;
        }
        Trace trace{path, std::move(points), NextColor()};
        const QString name = PathBytes::Shown(QFileInfo(path).fileName());
        chart_->AddTrace(name, trace.points, trace.color);
        panel_->AddTrace(PathBytes::Shown(QDir::toNativeSeparators(path)), trace.points,
                         trace.color);
        traces_.push_back(std::move(trace));
        ++opened;
    }
    if (opened > 0) chart_->ResetZoom();
    UpdateTitle();
    UpdateNote();
    if (!lastFailures_.isEmpty()) {
        const QString first = lastFailures_.size() == 1
                                  ? QStringLiteral("Could not open ") + lastFailures_.front()
                                  : QStringLiteral("Could not open %1 traces; the first: %2")
                                        .arg(lastFailures_.size())
                                        .arg(lastFailures_.front());
        statusBar()->showMessage(first);
        if (messagesShown_) {
            QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kTitle),
                            QStringLiteral("These traces could not be opened:"), QMessageBox::Ok,
                            this);
            box.setInformativeText(lastFailures_.join(QLatin1Char('\n')));
            box.exec();
        }
    } else if (opened > 0) {
        statusBar()->showMessage(QStringLiteral("Opened %1 trace(s).").arg(opened), 4000);
    }
    return lastFailures_.isEmpty();
}

QString ViewerWindow::TracePath(int index) const {
    return traces_.at(static_cast<std::size_t>(index)).path;
}

const std::vector<TracePoint>& ViewerWindow::TracePoints(int index) const {
    return traces_.at(static_cast<std::size_t>(index)).points;
}

void ViewerWindow::SetTraceVisible(int index, bool visible) {
    if (index < 0 || index >= TraceCount()) return;
    chart_->SetTraceVisible(index, visible);
    panel_->SetTraceShown(index, visible);
    UpdateNote();
}

void ViewerWindow::RemoveTrace(int index) {
    if (index < 0 || index >= TraceCount()) return;
    chart_->RemoveTrace(index);
    panel_->RemoveTrace(index);
    traces_.erase(traces_.begin() + index);
    UpdateTitle();
    UpdateNote();
}

QColor ViewerWindow::NextColor() const {
    for (QRgb rgb : kPalette) {
        const QColor color(rgb);
        bool used = false;
        for (const Trace& trace : traces_) used = used || trace.color == color;
        if (!used) return color;
    }
    return QColor(kPalette[traces_.size() % kPalette.size()]);
}

void ViewerWindow::UpdateTitle() {
    QStringList names;
    for (const Trace& trace : traces_) {
        names.push_back(PathBytes::Shown(QFileInfo(trace.path).fileName()));
    }
    QString title = QString::fromLatin1(kTitle);
    if (!names.isEmpty()) title += QStringLiteral(" - ") + names.join(QStringLiteral(", "));
    setWindowTitle(title);
}

void ViewerWindow::UpdateNote() {
    const QString from = panel_->FromField()->text().trimmed();
    const QString to = panel_->ToField()->text().trimmed();
    const QString carrier = panel_->CarrierField()->text().trimmed();
    if ((from.isEmpty() && to.isEmpty() && carrier.isEmpty()) || !panel_->Request()) {
        chart_->SetNote(QString());
        return;
    }
    const auto cell = [](const QString& text) {
        return QStringLiteral("<td style=\"padding: 0 6px\">") + text.toHtmlEscaped() +
               QStringLiteral("</td>");
    };
    QString html = QStringLiteral("<table cellspacing=\"0\"><tr><td colspan=\"6\"><b>");
    const auto hz = [](const QString& text, const char* none) {
        const std::optional<double> value = FrequencyText::Parse(text);
        return value ? FrequencyText::WithPrefix(*value, QStringLiteral("Hz"))
                     : QString::fromLatin1(none);
    };
    html += QStringLiteral("Band ") + hz(from, "first offset") + QStringLiteral(" \u2013 ") +
            hz(to, "last offset");
    if (!carrier.isEmpty()) html += QStringLiteral(", carrier ") + hz(carrier, "");
    html += QStringLiteral("</b></td></tr><tr><td></td>");
    for (const char* heading : {"Integrated", "\u03c6 RMS", "Jitter", "Residual FM"}) {
        html += cell(QString::fromUtf8(heading));
    }
    html += QStringLiteral("</tr>");
    int rows = 0;
    for (int i = 0; i < TraceCount(); ++i) {
        if (!chart_->TraceVisible(i)) continue;
        const Trace& trace = traces_[static_cast<std::size_t>(i)];
        html += QStringLiteral("<tr><td><span style=\"color:%1\">&#9632;</span> %2</td>")
                    .arg(trace.color.name(),
                         PathBytes::Shown(QFileInfo(trace.path).fileName()).toHtmlEscaped());
        for (const char* figure : {"integrated", "phase", "jitter", "fm"}) {
            QString text = panel_->FigureText(i, QString::fromLatin1(figure));
            if (text.startsWith(QStringLiteral("\u2014"))) text = QStringLiteral("\u2014");
            html += cell(text);
        }
        html += QStringLiteral("</tr>");
        ++rows;
    }
    html += QStringLiteral("</table>");
    chart_->SetNote(rows > 0 ? html : QString());
}

bool ViewerWindow::ExportPlot(const QString& path, QSize size, QString* error) {
    chart_->HideCrosshair();
    return PlotExport::Write(*chart_->chart(), path, size, error);
}

bool ViewerWindow::ExportFigures(const QString& path, QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    std::optional<FigureRequest> request = panel_->Request();
    if (!request) return fail(panel_->FieldError());
    // The columns of quorrel-figures --format csv: every decade, empty outside a trace.
    request->spotsHz = TraceFigures::Decades();
    VectorState::ClearUpper();
    std::FILE* text = std::tmpfile();
    if (text == nullptr) return fail(QStringLiteral("no temporary file for the figures"));
    bool written = false;
    {
        FiguresWriter writer(FiguresFormat::Csv, text, request->spotsHz);
        for (const Trace& trace : traces_) {
            writer.Add(PathBytes::Bytes(QDir::toNativeSeparators(trace.path)),
                       TraceFigures::Compute(trace.points, *request), true);
        }
        written = writer.Finish();
    }
    QByteArray bytes;
    if (written && std::fseek(text, 0, SEEK_END) == 0) {
        const long size = std::ftell(text);
        std::rewind(text);
        bytes.resize(size > 0 ? size : 0);
        written = size >= 0 && std::fread(bytes.data(), 1, static_cast<std::size_t>(bytes.size()),
                                          text) == static_cast<std::size_t>(bytes.size());
    }
    std::fclose(text);
    if (!written) return fail(QStringLiteral("the figures could not be put together"));

    std::string reason;
    if (!SaveFile::Replace(PathBytes::Bytes(path),
                           std::string_view(bytes.constData(), bytes.size()), reason)) {
        return fail(QString::fromStdString(reason));
    }
    return true;
}

QAction* ViewerWindow::Action(const QString& name) const {
    return findChild<QAction*>(name);
}

QString ViewerWindow::LastFolder() const {
    return Settings()->value(kFolderKey).toString();
}

void ViewerWindow::RememberFolder(const QString& path) {
    Settings()->setValue(kFolderKey, QFileInfo(path).absolutePath());
}

void ViewerWindow::OpenDialog() {
    // Qt's own dialog: its filter matches names whatever their case.
    QFileDialog dialog(this, QStringLiteral("Open Traces"), LastFolder(),
                       QStringLiteral("Binary Trace Files (*.lpt)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return;
    RememberFolder(files.front());
    OpenFiles(files);
}

void ViewerWindow::ExportPlotDialog() {
    QFileDialog dialog(this, QStringLiteral("Export Plot"), LastFolder(), PlotExport::Filters());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.section(QStringLiteral("*."), 1).section(')', 0, 0));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();
    RememberFolder(path);
    QSize size = chart_->size();
    if (QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0) {
        const std::optional<QSize> chosen = AskPngSize(this, size * 2);
        if (!chosen) return;
        size = *chosen;
    }
    QString error;
    if (ExportPlot(path, size, &error)) {
        statusBar()->showMessage(
            QStringLiteral("Wrote ") + PathBytes::Shown(QDir::toNativeSeparators(path)), 5000);
    } else {
        QMessageBox::warning(this, QString::fromLatin1(kTitle),
                             QStringLiteral("Could not write %1: %2")
                                 .arg(PathBytes::Shown(QDir::toNativeSeparators(path)), error));
    }
}

void ViewerWindow::ExportFiguresDialog() {
    QFileDialog dialog(this, QStringLiteral("Export Figures"), LastFolder(),
                       QStringLiteral("Comma Separated (*.csv)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();
    RememberFolder(path);
    QString error;
    if (ExportFigures(path, &error)) {
        statusBar()->showMessage(
            QStringLiteral("Wrote ") + PathBytes::Shown(QDir::toNativeSeparators(path)), 5000);
    } else {
        QMessageBox::warning(this, QString::fromLatin1(kTitle),
                             QStringLiteral("Could not write %1: %2")
                                 .arg(PathBytes::Shown(QDir::toNativeSeparators(path)), error));
    }
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    const std::unique_ptr<QSettings> settings = Settings();
    settings->setValue(kGeometryKey, saveGeometry());
    settings->setValue(kSplitterKey, splitter_->saveState());
    QMainWindow::closeEvent(event);
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasUrls()) return;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && IsTraceName(url.toLocalFile())) {
            event->acceptProposedAction();
            return;
        }
    }
}

void ViewerWindow::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasUrls()) return;
    QStringList traces;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || !IsTraceName(url.toLocalFile())) continue;
        // The path's own bytes, from its percent-encoded form: toLocalFile() would turn a byte
        // that is not UTF-8 into U+FFFD.
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        traces.push_back(PathBytes::FromBytes(std::string_view(bytes.constData(), bytes.size())));
    }
    if (traces.isEmpty()) return;
    event->acceptProposedAction();
    OpenFiles(traces);
}
