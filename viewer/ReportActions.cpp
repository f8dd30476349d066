/*
 * Adds the File and Edit commands beyond opening: a recent-files menu, saving and opening
 * workspaces, printing, and copying the plot and the figures. It works through the window, the
 * trace set, the chart view and the figures panel, plus two callbacks. openTraces_ opens a list of
 * traces, and its result is taken as the list of what failed. messagesShown_ decides whether
 * problems also get a message box. Copying and printing go through files in temporary folders: the
 * chart exports a PNG or SVG and the panel a CSV, which are read back. Opening a workspace clears
 * the set, opens its traces, then restores their state.
 */
#include "viewer/ReportActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/SaveFile.h"
#include "core/Utf8Path.h"
#include "viewer/FiguresPanel.h"
#include "viewer/FrequencyText.h"
#include "viewer/PathBytes.h"
#include "viewer/RecentFiles.h"
#include "viewer/TraceChartView.h"
#include "viewer/TraceSet.h"
#include "viewer/ViewerTitle.h"
#include "viewer/Workspace.h"

namespace quorrel {

namespace {

// Settings key for the folder a workspace was last saved in.
const char kWorkspaceFolderKey[] = "viewer/workspaceFolder";

// Native separators first, then PathBytes::Shown, so bytes that are not UTF-8 read as \xNN.
QString Shown(const QString& path) {
    return PathBytes::Shown(QDir::toNativeSeparators(path));
}

// The rows of CSV text, each a list of its fields, quotes undone.
QList<QStringList> CsvRows(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // Inside a quoted field, commas and line breaks belong to the field, and a doubled quote is
    // one literal quote.
    bool quoted = false;
    bool any = false;  // the row holds something
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // For example, "a""b" gives a"b.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A row holding only "" still counts as a row.
            quoted = any = true;
        } else if (c == QLatin1Char(',')) {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    // The last row may lack a newline; text ending in a newline adds no empty row, so "a,b\n"
    // gives the one row [a, b].
    if (any) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

// The whole of a small file by its bytes' path; false when it cannot be read or is larger than
// `limit`.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& text, QString& reason) {
    // The path's bytes are turned into a filesystem path by Utf8Path, so names that are not UTF-8
    // still open.
    std::ifstream in(Utf8Path::ToPath(path), std::ios::binary);
    if (!in) {
        std::error_code ignored;
        // The error_code overload keeps exists from throwing; it only picks which reason to give.
        reason = std::filesystem::exists(Utf8Path::ToPath(path), ignored)
                     ? QStringLiteral("cannot be read")
                     : QStringLiteral("no such file");
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        reason = QStringLiteral("cannot be read");
        return false;
    }
    // The limit is checked after the whole file has been read.
    if (text.size() > limit) {
        reason = QStringLiteral("too large for a workspace");
        return false;
    }
    return true;
}

}  // namespace

// The window is the Qt parent and deletes it.
ReportActions::ReportActions(QMainWindow* window, TraceSet* set, TraceChartView* chart,
                             FiguresPanel* panel, OpenTraces openTraces,
                             std::function<bool()> messagesShown)
    : QObject(window),
      window_(window),
      set_(set),
      chart_(chart),
      panel_(panel),
      openTraces_(std::move(openTraces)),
      messagesShown_(std::move(messagesShown)) {}

// Only the extension is looked at, in any case, so "A.JSON" counts and the contents do not.
bool ReportActions::IsWorkspaceName(const QString& path) {
    return path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
}

void ReportActions::AddActions(QMenu* file) {
    // File: Open Recent and Save Workspace after Open; Print after Export Figures.
    const QList<QAction*> actions = file->actions();
    // Gives the action following the one with that objectName, so that insertions land just after
    // it. It gives null when no action has the name or that action is last, and inserting before
    // null appends at the end.
    const auto after = [&](const char* name) -> QAction* {
        for (qsizetype i = 0; i + 1 < actions.size(); ++i) {
            if (actions[i]->objectName() == QLatin1String(name)) return actions[i + 1];
        }
        return nullptr;
    };
    QAction* afterOpen = after("Open");
    QAction* afterFigures = after("Export Figures");

    recent_ = new QMenu(QStringLiteral("Open &Recent"), file);
    recent_->setObjectName(QStringLiteral("Open Recent"));
    // The name is set on the menu and on its action, so either can be found.
    recent_->menuAction()->setObjectName(QStringLiteral("Open Recent"));
    file->insertMenu(afterOpen, recent_);
    // Rebuilt on each opening, since the settings change whenever anything is added; it is filled
    // now too, so its enabled state is right from the start.
    connect(recent_, &QMenu::aboutToShow, this, &ReportActions::FillRecentMenu);
    FillRecentMenu();
    auto* save = new QAction(QStringLiteral("Save &Workspace..."), file);
    save->setObjectName(QStringLiteral("Save Workspace"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &ReportActions::SaveWorkspaceDialog);
    file->insertAction(afterOpen, save);

    auto* print = new QAction(QStringLiteral("&Print..."), file);
    print->setObjectName(QStringLiteral("Print"));
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &ReportActions::PrintDialog);
    file->insertAction(afterFigures, print);

    // Edit: the plot and the figures to the clipboard.
    auto* edit = new QMenu(QStringLiteral("&Edit"), window_);
    QAction* copyPlot = edit->addAction(QStringLiteral("Copy &Plot"), this, [this] {
        QString error;
        if (CopyPlot(&error)) {
            Report(QStringLiteral("Copied the plot."), false);
        } else {
            Report(QStringLiteral("Could not copy the plot: ") + error, true);
        }
    });
    copyPlot->setObjectName(QStringLiteral("Copy Plot"));
    copyPlot->setShortcut(QKeySequence::Copy);
    QAction* copyFigures = edit->addAction(QStringLiteral("Copy &Figures"), this, [this] {
        QString error;
        if (CopyFigures(&error)) {
            Report(QStringLiteral("Copied the figures."), false);
        } else {
            Report(QStringLiteral("Could not copy the figures: ") + error, true);
        }
    });
    copyFigures->setObjectName(QStringLiteral("Copy Figures"));
    copyFigures->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    QMenuBar* bar = window_->menuBar();
    const QList<QAction*> menus = bar->actions();
    // Before the second menu, so Edit follows the first; with fewer menus it goes last.
    bar->insertMenu(menus.size() > 1 ? menus[1] : nullptr, edit);

    // What needs a trace is offered while one is open.
    const auto update = [this, save, print, copyPlot, copyFigures] {
        const bool any = set_->Count() > 0;
        for (QAction* action : {save, print, copyPlot, copyFigures}) action->setEnabled(any);
    };
    connect(file, &QMenu::aboutToShow, this, update);
    connect(edit, &QMenu::aboutToShow, this, update);
}

void ReportActions::Report(const QString& message, bool problem) {
    // Success messages leave after 5 seconds; problems stay (a timeout of 0) until another message
    // replaces them.
    window_->statusBar()->showMessage(message, problem ? 0 : 5000);
    if (!problem || !messagesShown_()) return;
    // Not waited for: the caller goes on (the command line names missing traces on standard
    // error) while the message is read.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kViewerTitle), message,
                                QMessageBox::Ok, window_);
    // The box is not modal: open() returns at once, and the box deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void ReportActions::TraceOpened(const QString& path) {
    // Traces opened from a workspace are not listed one by one; OpenWorkspace adds the workspace
    // itself.
    if (!openingWorkspace_) RecentFiles::Add(path);
}

void ReportActions::FillRecentMenu() {
    recent_->clear();
    const QStringList paths = RecentFiles::List();
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        QString text = Shown(path);
        // An & is doubled so it is not taken as a mnemonic, and the first nine entries get &1 to
        // &9. For example, the third path a&b.csv shows as "&3 a&&b.csv".
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (i < 9) text = QStringLiteral("&%1 ").arg(i + 1) + text;
        recent_->addAction(text, this, [this, path] { Open({path}); });
    }
    if (!paths.isEmpty()) recent_->addSeparator();
    QAction* clear =
        recent_->addAction(QStringLiteral("&Clear Menu"), this, [] { RecentFiles::Clear(); });
    clear->setEnabled(!paths.isEmpty());
    recent_->menuAction()->setEnabled(!paths.isEmpty());
}

void ReportActions::Open(const QStringList& paths) {
    QStringList traces;
    for (const QString& path : paths) {
        // Each workspace is opened as it comes and replaces what the window shows; every other
        // path is gathered and opened after all workspaces, in one call.
        if (!IsWorkspaceName(path)) {
            traces.push_back(path);
            continue;
        }
        QString error;
        OpenWorkspace(path, &error);  // says itself what failed
    }
    if (!traces.isEmpty()) openTraces_(traces, false);
    if (recent_ != nullptr) FillRecentMenu();
}

QImage ReportActions::PlotImage(QString* error) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error != nullptr) *error = QStringLiteral("no temporary folder for the plot");
        return QImage();
    }
    PlotExport::Options options;
    // Each side is raised to at least kMinSide, so a collapsed window still gives an allowed size.
    // The temporary folder and its PNG go when dir leaves scope, after the image has been read.
    options.size = chart_->size().expandedTo(QSize(PlotExport::kMinSide, PlotExport::kMinSide));
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    if (!chart_->Export(path, options, error)) return QImage();
    QImage image(path);
    // After a failed Export, error keeps what Export set; this covers only an image that will not
    // load.
    if (image.isNull() && error != nullptr) *error = QStringLiteral("the plot could not be drawn");
    return image;
}

QString ReportActions::FiguresText(QString* error) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error != nullptr) *error = QStringLiteral("no temporary folder for the figures");
        return QString();
    }
    const QString path = dir.filePath(QStringLiteral("figures.csv"));
    if (!panel_->ExportFigures(path, error)) return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr) *error = QStringLiteral("the figures could not be put together");
        return QString();
    }
    QString text;
    // The CSV becomes tab-separated text; for example, the row "a,b",1 becomes a,b, a tab, then 1.
    for (QStringList row : CsvRows(QString::fromUtf8(file.readAll()))) {
        // A tab or a line break inside a field would split it: it becomes a space.
        for (QString& field : row) {
            field.replace(QLatin1Char('\t'), QLatin1Char(' '));
            field.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

bool ReportActions::CopyPlot(QString* error) {
    const QImage image = PlotImage(error);
    if (image.isNull()) return false;
    QApplication::clipboard()->setImage(image);
    return true;
}

bool ReportActions::CopyFigures(QString* error) {
    const QString text = FiguresText(error);
    // FiguresText returns empty on each failure, so empty text is taken as one.
    if (text.isEmpty()) return false;
    QApplication::clipboard()->setText(text);
    return true;
}

void ReportActions::PaintPage(QPainter& painter, const QRectF& page, QString* error) {
    // The figures as the note on the plot has them, a row for each shown trace.
    const QStringList figures = {QStringLiteral("band"), QStringLiteral("integrated"),
                                 QStringLiteral("phase"), QStringLiteral("jitter"),
                                 QStringLiteral("fm")};
    // One row per visible trace: its file name, then the five figures in the order of the list
    // above, each escaped for HTML.
    QString html = QStringLiteral(
        "<table cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr><th "
        "align=\"left\">Trace</th><th align=\"left\">Band</th><th "
        "align=\"left\">Integrated</th><th align=\"left\">\u03c6 RMS</th><th "
        "align=\"left\">Jitter</th><th align=\"left\">Residual FM</th></tr>");
    int rows = 0;
    for (int i = 0; i < set_->Count(); ++i) {
        if (!chart_->TraceVisible(i)) continue;
        ++rows;
        html += QStringLiteral("<tr><td>%1</td>")
                    .arg(Shown(QFileInfo(set_->At(i).path).fileName()).toHtmlEscaped());
        for (const QString& figure : figures)
            html +=
                QStringLiteral("<td>%1</td>").arg(panel_->FigureText(i, figure).toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    if (const std::optional<double> hz = FrequencyText::Parse(panel_->CarrierField()->text())) {
        html += QStringLiteral("<p>Carrier: %1</p>")
                    .arg(FrequencyText::WithPrefix(*hz, QStringLiteral("Hz")).toHtmlEscaped());
    }
    QTextDocument table;
    QFont font = chart_->font();
    font.setPointSizeF(9);
    table.setDefaultFont(font);
    table.setHtml(html);
    // The document lays out in points; the painter's device may have many more dots to an inch.
    const double scale = painter.device()->logicalDpiX() / 72.0;
    table.setTextWidth(page.width() / scale);
    // With no visible traces the table takes no room, and neither does the gap.
    const double tableHeight = rows > 0 ? table.size().height() * scale : 0;

    // The plot above, at the page's width and the plot's proportions where the page has room.
    const double gap = rows > 0 ? 12 * scale : 0;
    // Height is the page's width times 0.625 (the 750/1200 shape of the base size), limited to
    // what the table and gap leave, but never below a quarter of the page. For example, a 9000 by
    // 12000 page with a 3000-high table and a 200 gap gives min(5625, 8800) = 5625, and max(3000,
    // 5625) = 5625.
    const double plotHeight = std::max(
        page.height() / 4, std::min(page.width() * 0.625, page.height() - tableHeight - gap));
    const QRectF plot(page.topLeft(), QSizeF(page.width(), plotHeight));
    QTemporaryDir dir;
    PlotExport::Options options;
    // Drawn at the width of a window on screen, so that its text reads on paper about as the
    // table's does.
    constexpr int kPlotWidth = 860;
    // For example, a 9000 by 5625 plot area gives 860 by 537, clamped to the allowed sides.
    options.size =
        QSize(kPlotWidth, std::clamp(static_cast<int>(kPlotWidth * plot.height() / plot.width()),
                                     PlotExport::kMinSide, PlotExport::kMaxSide));
    const QString path = dir.filePath(QStringLiteral("plot.svg"));
    // Exported as SVG and rendered into the plot's rectangle, so it is drawn as lines and text at
    // the printer's resolution.
    if (dir.isValid() && chart_->Export(path, options, error)) {
        QSvgRenderer svg(path);
        svg.render(&painter, plot);
    } else if (error != nullptr && error->isEmpty()) {
        *error = QStringLiteral("the plot could not be drawn");
    }
    if (rows > 0) {
        // save and restore undo the translation and scaling, so the painter is left as it was
        // given.
        painter.save();
        painter.translate(page.left(), plot.bottom() + gap);
        painter.scale(scale, scale);
        table.drawContents(&painter);
        painter.restore();
    }
}

bool ReportActions::Print(QPrinter& printer, QString* error) {
    if (set_->Count() == 0) {
        if (error != nullptr) *error = QStringLiteral("no trace is open");
        return false;
    }
    printer.setDocName(QString::fromLatin1(kViewerTitle));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error != nullptr) *error = QStringLiteral("the printer cannot be started");
        return false;
    }
    QString problem;
    // A painter on a QPrinter starts at the corner of the paintable area, so the paint rectangle
    // is moved to begin at 0,0.
    PaintPage(
        painter,
        printer.pageLayout()
            .paintRectPixels(printer.resolution())
            .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()),
        &problem);
    const bool ended = painter.end();
    // A problem while painting fails the print even when the painter ended well; its own text is
    // preferred over the generic one.
    if (!problem.isEmpty() || !ended) {
        if (error != nullptr)
            *error = problem.isEmpty() ? QStringLiteral("printing failed") : problem;
        return false;
    }
    return true;
}

void ReportActions::PrintDialog() {
    if (set_->Count() == 0) return;
    QPrinter printer(QPrinter::HighResolution);
    // Portrait is only the starting choice; the dialog may change it.
    printer.setPageOrientation(QPageLayout::Portrait);
    QPrintDialog dialog(&printer, window_);
    if (dialog.exec() != QDialog::Accepted) return;
    QString error;
    if (Print(printer, &error)) {
        Report(QStringLiteral("Printed the plot and its figures."), false);
    } else {
        Report(QStringLiteral("Could not print: ") + error, true);
    }
}

bool ReportActions::SaveWorkspace(const QString& path, QString* error) {
    const std::string cwd = Workspace::FolderOf("x");
    // The target and each trace are resolved against the same working folder before being stored.
    const std::string target = Workspace::Resolved(PathBytes::Bytes(path), cwd);
    Workspace workspace;
    for (int i = 0; i < set_->Count(); ++i) {
        workspace.traces.push_back({Workspace::Resolved(PathBytes::Bytes(set_->At(i).path), cwd),
                                    chart_->TraceVisible(i)});
    }
    // The panel's fields are stored as their trimmed text's bytes, not parsed, so they come back
    // exactly as typed.
    workspace.bandFrom = PathBytes::Bytes(panel_->FromField()->text().trimmed());
    workspace.bandTo = PathBytes::Bytes(panel_->ToField()->text().trimmed());
    workspace.carrier = PathBytes::Bytes(panel_->CarrierField()->text().trimmed());
    // The view is kept only when traces are open.
    if (set_->Count() > 0) {
        const auto [fromHz, toHz] = chart_->OffsetRange();
        const auto [fromDb, toDb] = chart_->LevelRange();
        workspace.view = Workspace::View{fromHz, toHz, fromDb, toDb};
    }
    workspace.normalizeTo = PathBytes::Bytes(panel_->NormaliseField()->text().trimmed());
    // The mask is stored only when one is loaded and has a path.
    if (set_->Mask() && !set_->MaskPath().isEmpty())
        workspace.mask = Workspace::Resolved(PathBytes::Bytes(set_->MaskPath()), cwd);
    for (const TraceSet::Marker& marker : set_->Markers())
        workspace.markers.push_back({marker.trace, marker.offsetHz});
    if (set_->Reference() >= 0) workspace.reference = set_->Reference();
    workspace.difference = set_->Difference();
    // Smoothing is stored as a percent and only when set: 0.25 is written as 25.
    if (set_->Smoothing() > 0) workspace.smoothingPercent = set_->Smoothing() * 100;
    std::string reason;
    if (!SaveFile::Replace(target, workspace.ToJson(target), reason)) {
        if (error != nullptr) *error = QString::fromStdString(reason);
        return false;
    }
    // The saved workspace joins the recent list as well.
    RecentFiles::Add(PathBytes::FromBytes(target));
    if (recent_ != nullptr) FillRecentMenu();
    return true;
}

bool ReportActions::OpenWorkspace(const QString& path, QString* error) {
    missing_.clear();
    const std::string bytes = Workspace::Resolved(PathBytes::Bytes(path), Workspace::FolderOf("x"));
    std::string text;
    QString reason;
    Workspace workspace;
    std::string why;
    // Any read or parse failure returns here, before anything in the window changes.
    if (!ReadSmallFile(bytes, Workspace::kMaxBytes, text, reason) ||
        !Workspace::FromJson(text, bytes, workspace, why)) {
        // An empty reason means the file was read but FromJson failed, so its own reason is given.
        if (reason.isEmpty()) reason = QString::fromStdString(why);
        if (error != nullptr) *error = reason;
        Report(QStringLiteral("Could not open the workspace %1: %2").arg(Shown(path), reason),
               true);
        return false;
    }
    // What the window showed goes; the workspace's traces come in its place.
    while (set_->Count() > 0) set_->Remove(set_->Count() - 1);
    panel_->SetBandText(PathBytes::FromBytes(workspace.bandFrom),
                        PathBytes::FromBytes(workspace.bandTo));
    panel_->SetCarrierText(PathBytes::FromBytes(workspace.carrier));
    panel_->SetNormaliseText(PathBytes::FromBytes(workspace.normalizeTo));
    // Mask and smoothing are cleared, so none from before outlives the switch; the workspace sets
    // its own below.
    set_->SetMask(std::nullopt);
    set_->SetSmoothing(0);
    QStringList traces;
    for (const Workspace::Trace& trace : workspace.traces)
        traces.push_back(PathBytes::FromBytes(trace.path));
    // The flag is up only during this call, so TraceOpened skips each trace; the workspace itself
    // is added below.
    openingWorkspace_ = true;
    missing_ = openTraces_(traces, true);
    openingWorkspace_ = false;
    // Where each of the workspace's traces opened; -1 for one that did not.
    std::vector<int> opened(workspace.traces.size(), -1);
    // Traces are matched by path because some may not open and the set's indices then shift. For
    // example, with [a, b, c] where b is missing, opened becomes [0, -1, 1]. A path listed twice
    // maps to its first opening.
    for (int i = 0; i < set_->Count(); ++i) {
        for (std::size_t t = 0; t < workspace.traces.size(); ++t) {
            const Workspace::Trace& trace = workspace.traces[t];
            if (PathBytes::FromBytes(trace.path) != set_->At(i).path) continue;
            if (opened[t] < 0) opened[t] = i;
            if (!trace.shown) set_->SetVisible(i, false);
        }
    }
    // Turns a workspace index into a set index, or -1 when it is out of range or did not open;
    // markers and a reference on such traces are dropped.
    const auto openedAs = [&opened](int index) {
        return index >= 0 && index < static_cast<int>(opened.size())
                   ? opened[static_cast<std::size_t>(index)]
                   : -1;
    };
    if (!workspace.mask.empty()) {
        const QString mask = PathBytes::FromBytes(workspace.mask);
        QString why;
        // A mask that will not load is counted among the missing files.
        if (!set_->LoadMask(mask, &why)) missing_.push_back(mask + QStringLiteral(": ") + why);
    }
    if (workspace.reference && openedAs(*workspace.reference) >= 0) {
        set_->SetReference(openedAs(*workspace.reference));
        // Difference is restored only with its reference.
        set_->SetDifference(workspace.difference);
    }
    // The percent goes back to a fraction: 25 becomes 0.25.
    if (workspace.smoothingPercent) set_->SetSmoothing(*workspace.smoothingPercent / 100);
    for (const Workspace::Marker& marker : workspace.markers) {
        if (openedAs(marker.trace) >= 0) set_->AddMarker(openedAs(marker.trace), marker.offsetHz);
    }
    // The view last: what came before may have moved it.
    if (workspace.view && set_->Count() > 0) {
        const Workspace::View& view = *workspace.view;
        chart_->SetRanges(view.fromHz, view.toHz, view.fromDb, view.toDb);
    }
    RecentFiles::Add(PathBytes::FromBytes(bytes));
    if (recent_ != nullptr) FillRecentMenu();
    const QString name = Shown(QFileInfo(path).fileName());
    if (missing_.isEmpty()) {
        Report(QStringLiteral("Opened the workspace ") + name, false);
    } else {
        // For example, "The workspace w.json opened without 2 of its files:", then each one on a
        // line.
        Report(QStringLiteral("The workspace %1 opened without %2 of its files:\n%3")
                   .arg(name)
                   .arg(missing_.size())
                   .arg(missing_.join(QLatin1Char('\n'))),
               true);
    }
    // True even with missing files: the workspace opened, and the missing files were reported
    // above.
    return true;
}

void ReportActions::SaveWorkspaceDialog() {
    if (set_->Count() == 0) return;
    QSettings settings(QStringLiteral("Quorrel"), QStringLiteral("quorrel-view"));
    QString folder = settings.value(kWorkspaceFolderKey).toString();
    // The folder last saved in, or else the first trace's folder.
    if (folder.isEmpty()) folder = QFileInfo(set_->At(0).path).absolutePath();
    QFileDialog dialog(window_, QStringLiteral("Save Workspace"), folder,
                       QStringLiteral("Workspaces (*.json)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(set_->SuggestedName(QStringLiteral("-workspace.json")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString path = dialog.selectedFiles().front();
    // The viewer knows a workspace by its extension.
    if (!IsWorkspaceName(path)) path += QStringLiteral(".json");
    settings.setValue(kWorkspaceFolderKey, QFileInfo(path).absolutePath());
    QString error;
    if (SaveWorkspace(path, &error)) {
        Report(QStringLiteral("Wrote ") + Shown(path), false);
    } else {
        Report(QStringLiteral("Could not write %1: %2").arg(Shown(path), error), true);
    }
}

}  // namespace quorrel
