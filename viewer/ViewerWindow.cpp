/*
 * The trace viewer's main window: a chart and a scrollable figures panel sit side by side in a
 * splitter, and both read one shared trace set. Menus cover opening, exporting, masks, peak
 * markers, the difference view and smoothing. Signals from the set keep the window title, the
 * shaded bands and the HTML note drawn on the plot up to date. Traces reach OpenFiles in several
 * ways: a drop, ShowViewer, or the callback the report actions use for recent files and
 * workspaces. OpenFiles skips any file that is already open, judging by its resolved identity, and
 * collects failures. The viewer's own QSettings store the window geometry, the splitter state, the
 * band and carrier fields and the last folders. The constructor restores them and closeEvent
 * writes them back.
 */
#include "viewer/ViewerWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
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
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <memory>
#include <string>
#include <string_view>

#include "core/FolderListings.h"
#include "core/QuietLoad.h"
#include "core/TraceName.h"
#include "icons/QuorrelIcon.h"
#include "viewer/FiguresPanel.h"
#include "viewer/FrequencyText.h"
#include "viewer/LegendNames.h"
#include "viewer/NameElider.h"
#include "viewer/PathBytes.h"
#include "viewer/PlotExport.h"
#include "viewer/ReportActions.h"
#include "viewer/TraceChartView.h"
#include "viewer/TraceSet.h"
#include "viewer/ViewerTitle.h"

namespace quorrel {

namespace {

// Keys in the viewer's own settings. Each kind of file dialog remembers its folder under its own
// key, and Folder reads them.
const char kGeometryKey[] = "viewer/geometry";
const char kSplitterKey[] = "viewer/splitter";
const char kOpenFolderKey[] = "viewer/openFolder";
const char kExportFolderKey[] = "viewer/exportFolder";
// Folder falls back to this key when a kind's own key holds nothing yet.
const char kOldFolderKey[] = "viewer/lastFolder";  // the one folder of earlier versions
const char kBandFromKey[] = "viewer/bandFrom";
const char kBandToKey[] = "viewer/bandTo";
const char kCarrierKey[] = "viewer/carrier";
const char kMaskFolderKey[] = "viewer/maskFolder";

// Room for a trace's name in the note on the plot, pixels.
constexpr int kNoteNameWidth = 160;

// The viewer's own settings, under its own name whichever program shows it; the main dialog
// keeps none.
std::unique_ptr<QSettings> Settings() {
    // Each call makes a fresh QSettings, released when the returned pointer goes out of scope. The
    // organisation and application names are fixed, so the same keys are read however the viewer
    // was started.
    return std::make_unique<QSettings>(QStringLiteral("Quorrel"), QStringLiteral("quorrel-view"));
}

// One name for a file however it was reached: through links, "..", or a relative path.
QString Identity(const QString& path) {
    // canonicalFilePath resolves links and ".." but is empty for a file that does not exist. In
    // that case the absolute path, cleaned, is used instead, so "x/../b.lpt" from /data still
    // yields "/data/b.lpt".
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The name is tested in the byte form PathBytes gives, which is the form TraceName::Is takes.
bool IsTraceName(const QString& path) {
    return TraceName::Is(PathBytes::Bytes(path));
}

// Reads one trace; the reason it failed otherwise, worded for a user. The reader's own messages
// ("Please specify a filename") stand in for a reason it does not give otherwise; the viewer shows
// them with the others rather than in a box of their own.
bool LoadTrace(const QString& path, std::vector<TracePoint>& points, QString& reason) {
    // `reason` is written only on failure. After a success it keeps whatever it held before.
    std::string why;
    if (QuietLoad::Load(PathBytes::Bytes(path), points, why)) return true;
    reason = QString::fromStdString(why);
    return false;
}

// Asks for what an export of `path` takes: a title, and a PNG's size or a PDF's page; none when
// cancelled.
std::optional<PlotExport::Options> AskExportOptions(QWidget* parent, const QString& path,
                                                    PlotExport::Options options) {
    // The dialog lives on the stack. Every field is parented to it, so all of them go when the
    // function returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Export Plot"));
    auto* form = new QFormLayout(&dialog);
    auto* title = new QLineEdit(options.title, &dialog);
    title->setObjectName(QStringLiteral("title"));
    title->setPlaceholderText(QStringLiteral("none"));
    form->addRow(QStringLiteral("&Title:"), title);
    // These stay null for fields the format does not show. Only fields that were made are read
    // back after exec.
    QSpinBox* width = nullptr;
    QSpinBox* height = nullptr;
    QComboBox* page = nullptr;
    // The suffix is compared case-insensitively, so "plot.PNG" gets the size fields. A PDF gets
    // the page choice, and any other format gets the title field only.
    if (QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0) {
        width = new QSpinBox(&dialog);
        height = new QSpinBox(&dialog);
        for (QSpinBox* box : {width, height}) {
            // The spin boxes clamp any incoming size to PlotExport's bounds before it is shown.
            box->setRange(PlotExport::kMinSide, PlotExport::kMaxSide);
            box->setSuffix(QStringLiteral(" px"));
        }
        width->setValue(options.size.width());
        height->setValue(options.size.height());
        form->addRow(QStringLiteral("&Width:"), width);
        form->addRow(QStringLiteral("&Height:"), height);
    } else if (PlotExport::IsPdf(path)) {
        page = new QComboBox(&dialog);
        // Each entry carries its page id as int data. The options' current page is preselected by
        // looking up that data.
        page->addItem(QStringLiteral("A4, landscape"), static_cast<int>(QPageSize::A4));
        page->addItem(QStringLiteral("Letter, landscape"), static_cast<int>(QPageSize::Letter));
        page->setCurrentIndex(page->findData(static_cast<int>(options.page)));
        form->addRow(QStringLiteral("&Page:"), page);
    }
    // addRow reparents the button box to the dialog.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel or closing the dialog returns nullopt, and the caller's options go unused.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The title is trimmed, so a title of only spaces becomes empty, which the placeholder shows
    // as none.
    options.title = title->text().trimmed();
    if (width != nullptr) options.size = QSize(width->value(), height->value());
    if (page != nullptr)
        options.page = static_cast<QPageSize::PageSizeId>(page->currentData().toInt());
    return options;
}

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ViewerWindow"));
    setWindowIcon(QuorrelIcon());
    setAcceptDrops(true);

    // The set is made first because the chart and the panel both take it. Every part is parented
    // to the window, so all of them go with it.
    set_ = new TraceSet(this);
    chart_ = new TraceChartView(this, set_);
    panel_ = new FiguresPanel(set_, this);
    // The panel is made as wide as the scroll area, with no horizontal bar. Only a panel taller
    // than the window scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(panel_);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(210);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->addWidget(chart_);
    splitter_->addWidget(scroll);
    // When the window is resized, only the chart grows or shrinks. The panel keeps its width.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // These starting sizes hold only until restoreState below finds a saved state.
    splitter_->setSizes({760, 300});
    splitter_->setCollapsible(0, false);
    splitter_->setCollapsible(1, true);  // dragged to the edge, the panel hides
    setCentralWidget(splitter_);
    // The legend names need the chart to exist already, so this comes after the chart is created.
    legendNames_ = new LegendNames(chart_->chart(), chart_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open..."), this, &ViewerWindow::OpenDialog);
    open->setShortcut(QKeySequence::Open);
    // Object names are how Action() finds menu items later. UpdateTitle and AddAnalysisMenus look
    // up "Export Plot" and "Export Figures" by these exact names.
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

    // Report-ready: Open Recent, Save Workspace, Print, and the Edit menu's copies.
    report_ = new ReportActions(
        this, set_, chart_, panel_,
        [this](const QStringList& paths, bool quiet) {
            // The report actions open files through this callback. With `quiet` set, the warning
            // box is suppressed for this one call and the previous setting is restored. The
            // failures of this call are returned so the report actions can deal with them.
            const bool shown = messagesShown_;
            if (quiet) messagesShown_ = false;
            OpenFiles(paths);
            messagesShown_ = shown;
            return lastFailures_;
        },
        [this] { return messagesShown_; });
    // The report actions add their own items to the File menu.
    report_->AddActions(file);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* reset =
        view->addAction(QStringLiteral("&Reset Zoom"), chart_, &TraceChartView::ResetZoom);
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    reset->setObjectName(QStringLiteral("Reset Zoom"));
    QAction* showPanel = view->addAction(QStringLiteral("Figures &Panel"));
    showPanel->setCheckable(true);
    showPanel->setChecked(true);
    showPanel->setShortcut(QKeySequence(Qt::Key_F9));
    showPanel->setObjectName(QStringLiteral("Figures Panel"));
    // The menu item hides and shows the whole scroll area, so the splitter gives its room to the
    // chart.
    connect(showPanel, &QAction::toggled, scroll, &QWidget::setVisible);
    // This must come after the File menu holds "Export Plot", because the mask items are placed
    // relative to it.
    AddAnalysisMenus(file, view);

    statusBar()->showMessage(
        QStringLiteral("Open traces with File > Open (Ctrl+O) or drop them here."));
    // The chart's readout replaces the status text. An empty readout clears the status bar.
    connect(chart_, &TraceChartView::readoutChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            statusBar()->clearMessage();
        } else {
            statusBar()->showMessage(text);
        }
    });
    // Showing or hiding a trace changes the legend and which rows appear in the note.
    connect(set_, &TraceSet::visibilityChanged, this, [this] {
        legendNames_->Fit();
        UpdateNote();
    });
    // A removed trace drops out of the title and the note, and the export items are disabled again
    // once the set is empty.
    connect(set_, &TraceSet::traceRemoved, this, [this] {
        UpdateTitle();
        UpdateNote();
    });
    connect(set_, &TraceSet::figuresChanged, this, &ViewerWindow::UpdateNote);
    connect(set_, &TraceSet::maskChanged, this, &ViewerWindow::UpdateNote);
    connect(set_, &TraceSet::markersChanged, this, &ViewerWindow::UpdateNote);
    connect(panel_, &FiguresPanel::peakSearchClicked, this, &ViewerWindow::PeakSearch);
    connect(panel_, &FiguresPanel::nextPeakClicked, this, &ViewerWindow::NextPeak);

    // This default stands when restoreGeometry has nothing saved, as on the first run.
    resize(1100, 680);
    const std::unique_ptr<QSettings> settings = Settings();
    restoreGeometry(settings->value(kGeometryKey).toByteArray());
    splitter_->restoreState(settings->value(kSplitterKey).toByteArray());
    // The band and carrier typed in the last session are refilled before any trace is open.
    panel_->SetBandText(settings->value(kBandFromKey).toString(),
                        settings->value(kBandToKey).toString());
    panel_->SetCarrierText(settings->value(kCarrierKey).toString());
    // Never larger than the room the screen leaves (a large scale factor, a smaller screen than
    // last time), with some left for the window's frame.
    if (const QScreen* screen = this->screen()) {
        // The room is the screen's available area less 16 px across and 48 px down. Example: an
        // available area of 1366x728 gives a room of 1350x680. A saved size of 1600x900 then
        // shrinks to 1350x680, unless the minimum size hint is larger. A window not wholly inside
        // the room moves to its top-left corner.
        const QRect room = screen->availableGeometry().adjusted(0, 0, -16, -48);
        resize(size().boundedTo(room.size()).expandedTo(minimumSizeHint()));
        if (!room.contains(QRect(pos(), size()))) move(room.topLeft());
    }
    // Called with no traces yet, this also disables both export items.
    UpdateTitle();
}

ViewerWindow::~ViewerWindow() = default;

bool ViewerWindow::OpenFiles(const QStringList& paths) {
    // The scope lives for the whole call, so names in one folder share one listing of that folder.
    const FolderListings::Scope listings;  // each folder read once however many names it holds
    // This is cleared first, so lastFailures_ holds only this call's failures. The report actions'
    // callback returns it.
    lastFailures_.clear();
    int opened = 0;
    QStringList already;
    QStringList open;
    // Identities of the traces already open. Each newly added trace is appended too, so a path
    // given twice in `paths` opens only once.
    for (const TraceSet::Trace& trace : set_->Traces()) open.push_back(Identity(trace.path));
    for (const QString& path : paths) {
        const QString identity = Identity(path);
        if (open.contains(identity)) {
            // Skipped files are reported by file name, each name once, even when it came from
            // different folders.
            const QString name = QFileInfo(path).fileName();
            if (!already.contains(name)) already.push_back(name);
            continue;
        }
        std::vector<TracePoint> points;
        QString reason;
        if (!LoadTrace(path, points, reason)) {
            // Each failure becomes a line "path: reason" with native separators. It is used both
            // in the status bar and in the box.
            lastFailures_.push_back(PathBytes::Shown(QDir::toNativeSeparators(path)) +
                                    QStringLiteral(": ") + reason);
            continue;
        }
        // The trace is listed under its file name and gets the set's next colour.
        set_->Add(path, PathBytes::Shown(QFileInfo(path).fileName()), std::move(points),
                  set_->NextColor());
        report_->TraceOpened(path);
        open.push_back(identity);
        ++opened;
    }
    // Zoom is reset only when something was added. A call made up only of duplicates or failures
    // keeps the current view.
    if (opened > 0) chart_->ResetZoom();
    UpdateTitle();
    UpdateNote();
    // Failures win over success in the status bar, and success wins over "Open already". Example:
    // three failures show "Could not open 3 traces; the first: …". The box with every line appears
    // only while messagesShown_ is set.
    if (!lastFailures_.isEmpty()) {
        const QString first = lastFailures_.size() == 1
                                  ? QStringLiteral("Could not open ") + lastFailures_.front()
                                  : QStringLiteral("Could not open %1 traces; the first: %2")
                                        .arg(lastFailures_.size())
                                        .arg(lastFailures_.front());
        statusBar()->showMessage(first);
        if (messagesShown_) {
            QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kViewerTitle),
                            QStringLiteral("These traces could not be opened:"), QMessageBox::Ok,
                            this);
            box.setInformativeText(lastFailures_.join(QLatin1Char('\n')));
            box.exec();
        }
    } else if (opened > 0) {
        statusBar()->showMessage(QStringLiteral("Opened %1 trace(s).").arg(opened), 4000);
    } else if (!already.isEmpty()) {
        statusBar()->showMessage(
            QStringLiteral("Open already: ") + already.join(QStringLiteral(", ")), 4000);
    }
    // Returns true when nothing failed, including when `paths` is empty or every file was already
    // open.
    return lastFailures_.isEmpty();
}

// The index accessors forward to the set and use the set's order. TraceNamed searches in that same
// order.
int ViewerWindow::TraceCount() const {
    return set_->Count();
}

QString ViewerWindow::TracePath(int index) const {
    return set_->At(index).path;
}

const std::vector<TracePoint>& ViewerWindow::TracePoints(int index) const {
    return set_->At(index).points;
}

void ViewerWindow::SetTraceVisible(int index, bool visible) {
    set_->SetVisible(index, visible);
}

void ViewerWindow::RemoveTrace(int index) {
    set_->Remove(index);
}

// Example: traces "a.lpt" and "b.lpt" give the title "Quorrel Viewer - a.lpt, b.lpt". With nothing
// open, the title is just the viewer's name.
void ViewerWindow::UpdateTitle() {
    QStringList names;
    for (const TraceSet::Trace& trace : set_->Traces()) names.push_back(trace.name);
    QString title = QString::fromLatin1(kViewerTitle);
    if (!names.isEmpty()) title += QStringLiteral(" - ") + names.join(QStringLiteral(", "));
    setWindowTitle(title);
    // The names shown may have changed, so the legend is fitted again.
    legendNames_->Fit();
    // Nothing to export while nothing is open.
    for (const char* name : {"Export Plot", "Export Figures"}) {
        // The actions are looked up by their object names, which the constructor set before its
        // first call here.
        Action(QString::fromLatin1(name))->setEnabled(!set_->Empty());
    }
}

void ViewerWindow::UpdateNote() {
    // The shaded bands are rebuilt on every note update, so they follow the same fields and
    // traces.
    UpdateBands();
    const QString from = panel_->FromField()->text().trimmed();
    const QString to = panel_->ToField()->text().trimmed();
    const QString carrier = panel_->CarrierField()->text().trimmed();
    // The figures once a band or a carrier is given, the verdicts once a mask is, and the
    // markers' readings.
    const bool figuresAsked =
        !(from.isEmpty() && to.isEmpty() && carrier.isEmpty()) && panel_->Request();
    const bool judged = set_->Mask().has_value();
    const QStringList markers = panel_->MarkerLines();
    // With no figures, no mask and no markers, the note is removed from the chart.
    if (!figuresAsked && !judged && markers.isEmpty()) {
        chart_->SetNote(QString());
        return;
    }
    // Every cell's text is HTML-escaped.
    const auto cell = [](const QString& text) {
        return QStringLiteral("<td style=\"padding: 0 6px\">") + text.toHtmlEscaped() +
               QStringLiteral("</td>");
    };
    // Each trace's figures with the band they were taken over, the band typed clipped to the
    // trace: in the heading when the shown traces share it, else in a column of its own.
    std::vector<int> shown;
    QStringList bands;
    // Becomes false when any shown trace has a report error, has no bands, or has an error on its
    // first band.
    bool usable = true;  // every shown trace has figures over its band
    for (int i = 0; i < TraceCount(); ++i) {
        if (!set_->At(i).visible) continue;
        shown.push_back(i);
        const TraceReport& report = set_->At(i).report;
        usable = usable && !report.error && !report.bands.empty() && !report.bands.front().error;
        // Each distinct band text among the shown traces is kept once.
        const QString band =
            FiguresPanel::FigureCell(report, set_->Request(), FiguresPanel::Figure::Band).text;
        if (!bands.contains(band)) bands.push_back(band);
    }
    // Example: two shown traces whose band text reads the same, with no errors, share their band.
    // The Band column is then dropped and the band moves into the heading. If one of them has an
    // error, the column stays even when the texts match.
    const bool shared = usable && bands.size() == 1;
    using Figure = FiguresPanel::Figure;
    std::vector<Figure> figures;
    QStringList headings;
    if (figuresAsked) {
        // Headings run in step with `figures`. Removing the first entry of both keeps them
        // aligned. The Mask heading comes last, matching the verdict cell added after the figures
        // in each row.
        figures = {Figure::Band, Figure::Integrated, Figure::Phase, Figure::Jitter, Figure::Fm};
        headings = {"Band", "Integrated", "\u03c6 RMS", "Jitter", "Residual FM"};
        if (shared) {
            figures.erase(figures.begin());
            headings.removeFirst();
        }
    }
    if (judged) headings.push_back(QStringLiteral("Mask"));
    QString html = QStringLiteral("<table cellspacing=\"0\">");
    if (figuresAsked) {
        // Seven columns is enough for the name, up to five figures and the mask.
        html += QStringLiteral("<tr><td colspan=\"7\"><b>Figures");
        if (shared) html += QStringLiteral(" over ") + bands.front().toHtmlEscaped();
        // The carrier is named only when its text parses as a frequency. Text that does not parse
        // is left out of the heading.
        if (const std::optional<double> hz = FrequencyText::Parse(carrier)) {
            html +=
                QStringLiteral(", carrier ") + FrequencyText::WithPrefix(*hz, QStringLiteral("Hz"));
        }
        // This clause appears only while the set applies a level shift. The frequency is read from
        // the set's NormaliseTo.
        if (set_->ShiftDb()) {
            html += QStringLiteral(", normalised to ") +
                    FrequencyText::WithPrefix(*set_->NormaliseTo(), QStringLiteral("Hz"));
        }
        html += QStringLiteral("</b></td></tr>");
    } else if (judged) {
        // With a mask but no figures, the heading names the mask's file instead.
        html += QStringLiteral("<tr><td colspan=\"2\"><b>Mask ") +
                PathBytes::Shown(QFileInfo(set_->MaskPath()).fileName()).toHtmlEscaped() +
                QStringLiteral("</b></td></tr>");
    }
    if (figuresAsked || judged) {
        // The heading row starts with an empty cell over the column of trace names.
        html += QStringLiteral("<tr><td></td>");
        for (const QString& heading : headings) html += cell(heading);
        html += QStringLiteral("</tr>");
        const QFont font = chart_->font();
        for (int i : shown) {
            const TraceSet::Trace& trace = set_->At(i);
            // Names are elided to kNoteNameWidth pixels in the chart's font, so a long name cannot
            // widen the note.
            const QString name = NameElider::Elided(trace.name, font, kNoteNameWidth);
            html += QStringLiteral("<tr><td><span style=\"color:%1\">&#9632;</span> %2</td>")
                        .arg(trace.color.name(), name.toHtmlEscaped());
            for (Figure figure : figures) {
                const FiguresPanel::Cell shownCell =
                    FiguresPanel::FigureCell(trace.report, set_->Request(), figure);
                html +=
                    cell(shownCell.kind == FiguresPanel::Cell::Kind::None ? QStringLiteral("\u2014")
                                                                          : shownCell.text);
            }
            if (judged) {
                // The verdict without its "mask: ", its reasons on lines of their own so the
                // note stays narrow.
                QString verdict = QStringLiteral("\u2014");
                if (trace.verdict) {
                    // toHtmlEscaped leaves " (" and ", " as they are, so the replacements below
                    // still match. Example: "X (a, b)" becomes "X<br>(a,<br>b)".
                    verdict = TraceSet::VerdictText(*trace.verdict).mid(6).toHtmlEscaped();
                    verdict.replace(QStringLiteral(" ("), QStringLiteral("<br>("));
                    verdict.replace(QStringLiteral(", "), QStringLiteral(",<br>"));
                }
                html += QStringLiteral("<td style=\"padding: 0 6px\">") + verdict +
                        QStringLiteral("</td>");
            }
            html += QStringLiteral("</tr>");
        }
    }
    html += QStringLiteral("</table>");
    if (!markers.isEmpty()) {
        html += QStringLiteral("<b>Markers</b>");
        for (const QString& line : markers) html += QStringLiteral("<br>") + line.toHtmlEscaped();
    }
    // With no trace shown and no markers, the note is cleared even when figures were asked for.
    chart_->SetNote(shown.empty() && markers.isEmpty() ? QString() : html);
}

void ViewerWindow::UpdateBands() {
    // Shaded once a band is typed: the band each shown trace took its figures over. Traces that
    // took the same band share one shading; where they differ, each band is drawn in the colour
    // of its trace (or neutral when traces of several colours share it).
    std::vector<TraceChartView::ShadedBand> bands;
    // Bands are shaded only while the panel reports a band. Without one, the chart gets an empty
    // list.
    if (panel_->Band()) {
        for (int i = 0; i < TraceCount(); ++i) {
            if (!set_->At(i).visible) continue;
            const TraceReport& report = set_->At(i).report;
            // Traces skipped here are the same ones that make `usable` false in UpdateNote.
            if (report.error || report.bands.empty() || report.bands.front().error) continue;
            const FrequencyBand& clipped = report.bands.front().clipped;
            const TraceChartView::ShadedBand band{clipped.fromHz, clipped.toHz, set_->At(i).color};
            bool shared = false;
            // Band ends are compared exactly. A match with a different colour turns that band
            // neutral with an invalid QColor. Example: red and blue traces both over 10 Hz–1 MHz
            // share one neutral band. Red over 10 Hz–1 MHz and blue over 100 Hz–1 MHz give two
            // bands, one red and one blue.
            for (std::size_t b = 0; b < bands.size(); ++b) {
                if (bands[b].fromHz == band.fromHz && bands[b].toHz == band.toHz) {
                    if (bands[b].color != band.color) bands[b].color = QColor();
                    shared = true;
                }
            }
            if (!shared) bands.push_back(band);
        }
    }
    // A lone band is always neutral, whether one trace or several gave it.
    if (bands.size() == 1) bands.front().color = QColor();
    chart_->SetBands(bands);
}

bool ViewerWindow::ExportPlot(const QString& path, const PlotExport::Options& options,
                              QString* error) {
    // The chart does the drawing. `error` is filled when writing fails.
    return chart_->Export(path, options, error);
}

bool ViewerWindow::ExportFigures(const QString& path, QString* error) {
    // The figures panel writes the CSV.
    return panel_->ExportFigures(path, error);
}

void ViewerWindow::AddAnalysisMenus(QMenu* file, QMenu* view) {
    // The mask actions are parented to the window, so Action() can find them by name like the
    // menu's own items.
    QAction* mask = new QAction(QStringLiteral("Load &Mask..."), this);
    mask->setObjectName(QStringLiteral("Load Mask"));
    connect(mask, &QAction::triggered, this, &ViewerWindow::LoadMaskDialog);
    QAction* clearMask = new QAction(QStringLiteral("Clear Mas&k"), this);
    clearMask->setObjectName(QStringLiteral("Clear Mask"));
    connect(clearMask, &QAction::triggered, this, [this] { set_->SetMask(std::nullopt); });
    // The item just before "Export Plot" is the separator added after Open. Inserting before it
    // puts both mask items directly below Open. If "Export Plot" were absent, value() would return
    // null and insertActions would append them at the end.
    QAction* before = file->actions().value(file->actions().indexOf(Action("Export Plot")) - 1);
    file->insertActions(before, {mask, clearMask});

    view->addSeparator();
    QAction* peak =
        view->addAction(QStringLiteral("Pea&k Search"), this, &ViewerWindow::PeakSearch);
    peak->setShortcut(QKeySequence(Qt::Key_F6));
    peak->setObjectName(QStringLiteral("Peak Search"));
    QAction* next = view->addAction(QStringLiteral("&Next Peak"), this, &ViewerWindow::NextPeak);
    next->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    next->setObjectName(QStringLiteral("Next Peak"));
    QAction* clear =
        view->addAction(QStringLiteral("C&lear Markers"), set_, &TraceSet::ClearMarkers);
    clear->setObjectName(QStringLiteral("Clear Markers"));

    QAction* difference = view->addAction(QStringLiteral("Show &Difference"));
    difference->setObjectName(QStringLiteral("Show Difference"));
    difference->setCheckable(true);
    difference->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    difference->setToolTip(QStringLiteral("Every other trace less the reference trace"));
    // A difference moves every level, so the zoom is reset to fit the new curves.
    connect(difference, &QAction::toggled, this, [this](bool on) {
        set_->SetDifference(on);
        chart_->ResetZoom();
    });
    // The item is enabled only while the set has a reference trace. Signals are blocked so that
    // syncing the check mark does not fire toggled and call SetDifference again.
    const auto enableDifference = [this, difference] {
        difference->setEnabled(set_->Reference() >= 0);
        const QSignalBlocker block(difference);
        difference->setChecked(set_->Difference());
    };
    // A new normalisation moves every level: the view follows them.
    auto shift = std::make_shared<std::optional<double>>();
    connect(set_, &TraceSet::shownChanged, this, [this, enableDifference, shift] {
        enableDifference();
        if (set_->ShiftDb() != *shift) {
            *shift = set_->ShiftDb();
            chart_->ResetZoom();
        }
    });
    // Sets the item's state once for the set as it is now.
    enableDifference();

    QMenu* smoothing = view->addMenu(QStringLiteral("&Smoothing"));
    auto* apertures = new QActionGroup(smoothing);
    for (double aperture : TraceSet::kApertures) {
        // Example: an aperture of 0.02 reads "2% of a decade" and is named "Smoothing 2%".
        const QString text = aperture == 0 ? QStringLiteral("&Off")
                                           : QStringLiteral("%1% of a decade").arg(aperture * 100);
        QAction* action = smoothing->addAction(text);
        action->setObjectName(aperture == 0 ? QStringLiteral("Smoothing Off")
                                            : QStringLiteral("Smoothing %1%").arg(aperture * 100));
        action->setCheckable(true);
        action->setChecked(aperture == 0);
        // The group makes the choices exclusive, so only one smoothing is checked at a time.
        apertures->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, aperture] { set_->SetSmoothing(aperture); });
    }
    // Smoothing set from elsewhere (a workspace, the command line) shows as checked.
    connect(set_, &TraceSet::shownChanged, smoothing, [this, apertures] {
        // Actions were added in kApertures' order, so index i pairs each action with its aperture.
        // Signals are blocked while the check marks are synced.
        const QList<QAction*> actions = apertures->actions();
        for (int i = 0; i < actions.size(); ++i) {
            const QSignalBlocker block(actions[i]);
            actions[i]->setChecked(TraceSet::kApertures[i] == set_->Smoothing());
        }
    });
}

bool ViewerWindow::LoadMask(const QString& path, QString* error) {
    return set_->LoadMask(path, error);
}

void ViewerWindow::LoadMaskDialog() {
    // The folder is the one remembered for masks, with the same fallbacks as the other dialogs.
    QFileDialog dialog(this, QStringLiteral("Load Mask"), Folder(kMaskFolderKey),
                       QStringLiteral("Limit Masks (*.csv *.txt *.mask);;All Files (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();
    // The folder is remembered even when the mask then fails to load.
    RememberFolder(kMaskFolderKey, path);
    QString error;
    if (!LoadMask(path, &error)) {
        QMessageBox::warning(this, QString::fromLatin1(kViewerTitle),
                             QStringLiteral("Could not load the mask %1: %2")
                                 .arg(PathBytes::Shown(QDir::toNativeSeparators(path)), error));
    }
}

void ViewerWindow::PeakSearch() {
    // The search covers only the offsets the chart currently shows.
    const auto [fromHz, toHz] = chart_->OffsetRange();
    const std::optional<TraceSet::Marker> peak = set_->Peak(fromHz, toHz);
    if (!peak) return;
    // The first search adds marker 0. Later searches move it instead of adding more markers.
    if (set_->Markers().empty()) {
        set_->AddMarker(peak->trace, peak->offsetHz);
    } else {
        set_->MoveMarker(0, peak->trace, peak->offsetHz);
    }
}

void ViewerWindow::NextPeak() {
    // Without marker 0 there is no level to search below, so this falls back to a plain peak
    // search.
    const std::optional<double> level = set_->MarkerLevel(0);
    if (!level) {
        PeakSearch();
        return;
    }
    const auto [fromHz, toHz] = chart_->OffsetRange();
    // Marker 0's level is passed to the search. When it finds nothing, the marker stays where it
    // is and the status bar says so.
    if (const std::optional<TraceSet::Marker> peak = set_->Peak(fromHz, toHz, *level)) {
        set_->MoveMarker(0, peak->trace, peak->offsetHz);
    } else {
        statusBar()->showMessage(QStringLiteral("No lower peak in view."), 4000);
    }
}

// A full path match wins. Otherwise the first trace whose file name matches is taken, and -1 means
// no match. This lets a reference be given either way.
int ViewerWindow::TraceNamed(const QString& name) const {
    for (int i = 0; i < TraceCount(); ++i) {
        if (set_->At(i).path == name) return i;
    }
    for (int i = 0; i < TraceCount(); ++i) {
        if (QFileInfo(set_->At(i).path).fileName() == name) return i;
    }
    return -1;
}

QAction* ViewerWindow::Action(const QString& name) const {
    // Returns null when no child carries that object name.
    return findChild<QAction*>(name);
}

QString ViewerWindow::SuggestedName(const QString& suffix) const {
    return set_->SuggestedName(suffix);
}

// Fallback order: the kind's own key, then the old shared key, then, for exports only, the first
// trace's folder. An empty result is possible.
QString ViewerWindow::Folder(const char* key) const {
    const std::unique_ptr<QSettings> settings = Settings();
    QString folder = settings->value(key).toString();
    if (folder.isEmpty()) folder = settings->value(kOldFolderKey).toString();
    // The key is compared by address, so this matches only when the caller passes the
    // kExportFolderKey array itself, as both export dialogs do.
    if (folder.isEmpty() && key == kExportFolderKey && !set_->Empty()) {
        folder = QFileInfo(set_->At(0).path).absolutePath();
    }
    return folder;
}

void ViewerWindow::RememberFolder(const char* key, const QString& path) {
    // The folder of the chosen file is stored, not the file itself.
    Settings()->setValue(key, QFileInfo(path).absolutePath());
}

void ViewerWindow::OpenDialog() {
    // Qt's own dialog: its filter matches names whatever their case.
    QFileDialog dialog(this, QStringLiteral("Open Traces"), Folder(kOpenFolderKey),
                       QStringLiteral("Traces and Workspaces (*.lpt *.json);;Binary Trace Files "
                                      "(*.lpt);;Workspaces (*.json)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Clearing CaseSensitive lets "*.lpt" also match "A.LPT".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return;
    // Only the first file's folder is remembered. The files then go to the report actions rather
    // than straight to OpenFiles.
    RememberFolder(kOpenFolderKey, files.front());
    report_->Open(files);
}

void ViewerWindow::ExportPlotDialog() {
    // The menu item is disabled with no traces. This guard covers any other caller.
    if (set_->Empty()) return;
    QFileDialog dialog(this, QStringLiteral("Export Plot"), Folder(kExportFolderKey),
                       PlotExport::Filters());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(SuggestedName(QStringLiteral(".png")));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        // The suffix is taken from the chosen filter's text. Example: "PNG Image (*.png)" gives
        // "png".
        const QString suffix = filter.section(QStringLiteral("*."), 1).section(')', 0, 0);
        dialog.setDefaultSuffix(suffix);
        // The name typed so far takes the format's extension.
        QFileInfo typed(dialog.selectedFiles().value(0));
        // A typed "plot.png" becomes "plot.pdf" when PDF is chosen. With no base name typed,
        // nothing is renamed.
        if (!typed.completeBaseName().isEmpty()) {
            dialog.selectFile(typed.completeBaseName() + QLatin1Char('.') + suffix);
        }
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();
    RememberFolder(kExportFolderKey, path);
    // A PNG is offered at twice the command line's default size, so its text and lines are
    // drawn twice as large.
    PlotExport::Options options;
    // Non-PNG formats start at the chart's current on-screen size.
    options.size = QSize(chart_->size());
    if (QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0) {
        options.size = PlotExport::kBaseSize * 2;
    }
    // Cancelling the options dialog abandons the export, but the folder has already been
    // remembered.
    const std::optional<PlotExport::Options> chosen = AskExportOptions(this, path, options);
    if (!chosen) return;
    QString error;
    if (ExportPlot(path, *chosen, &error)) {
        statusBar()->showMessage(
            QStringLiteral("Wrote ") + PathBytes::Shown(QDir::toNativeSeparators(path)), 5000);
    } else {
        QMessageBox::warning(this, QString::fromLatin1(kViewerTitle),
                             QStringLiteral("Could not write %1: %2")
                                 .arg(PathBytes::Shown(QDir::toNativeSeparators(path)), error));
    }
}

void ViewerWindow::ExportFiguresDialog() {
    if (set_->Empty()) return;
    // Exports share one remembered folder, so the figures dialog opens where the last plot was
    // written.
    QFileDialog dialog(this, QStringLiteral("Export Figures"), Folder(kExportFolderKey),
                       QStringLiteral("Comma Separated (*.csv)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // Not the trace's own name with .csv: that is the name its conversion takes.
    dialog.selectFile(SuggestedName(QStringLiteral("-figures.csv")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();
    RememberFolder(kExportFolderKey, path);
    QString error;
    if (ExportFigures(path, &error)) {
        statusBar()->showMessage(
            QStringLiteral("Wrote ") + PathBytes::Shown(QDir::toNativeSeparators(path)), 5000);
    } else {
        QMessageBox::warning(this, QString::fromLatin1(kViewerTitle),
                             QStringLiteral("Could not write %1: %2")
                                 .arg(PathBytes::Shown(QDir::toNativeSeparators(path)), error));
    }
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    // The band and carrier fields are saved trimmed. The constructor puts them back on the next
    // start.
    const std::unique_ptr<QSettings> settings = Settings();
    settings->setValue(kGeometryKey, saveGeometry());
    settings->setValue(kSplitterKey, splitter_->saveState());
    settings->setValue(kBandFromKey, panel_->FromField()->text().trimmed());
    settings->setValue(kBandToKey, panel_->ToField()->text().trimmed());
    settings->setValue(kCarrierKey, panel_->CarrierField()->text().trimmed());
    // The base closeEvent leaves the event accepted, so the window closes.
    QMainWindow::closeEvent(event);
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // If no URL is accepted here, the drag is refused and no drop arrives.
    if (data == nullptr || !data->hasUrls()) return;
    for (const QUrl& url : data->urls()) {
        // One trace among the dropped files is enough to accept. dropEvent filters the files
        // again.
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
        // Non-trace files in a mixed drop are passed over without a message.
        if (!url.isLocalFile() || !IsTraceName(url.toLocalFile())) continue;
        // The path's own bytes, from its percent-encoded form: toLocalFile() would turn a byte
        // that is not UTF-8 into U+FFFD.
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        traces.push_back(PathBytes::FromBytes(std::string_view(bytes.constData(), bytes.size())));
    }
    // A drop with no trace is left unaccepted.
    if (traces.isEmpty()) return;
    event->acceptProposedAction();
    // Failures are reported as for any other open, with the box shown only while messagesShown_ is
    // set.
    OpenFiles(traces);
}

}  // namespace quorrel
