/*
 * Builds the viewer's side panel: band, carrier and normalise fields parsed into the TraceSet's
 * figure request, a marker list with typed, peak and clear controls, and one framed entry per
 * trace with its size, range, spot noise, band figures and mask verdict. The panel keeps no
 * figures of its own. It pushes field edits into the set and redraws entries from the set on its
 * signals. Entries stay in the set's order, so a set index is an entry index. Each entry's
 * callbacks look up their index by frame when they fire, because removals shift the entries after
 * them.
 */
#include "viewer/FiguresPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "analysis/FiguresWriter.h"
#include "analysis/TraceAnalysis.h"
#include "core/SaveFile.h"
#include "viewer/FrequencyText.h"
#include "viewer/NameElider.h"
#include "viewer/PathBytes.h"
#include "viewer/VectorState.h"

namespace quorrel {

namespace {

const QString kNone = QStringLiteral("\u2014");

QString Hz(double hz) {
    return FrequencyText::WithPrefix(hz, QStringLiteral("Hz"));
}

// Every value label starts at kNone until Show fills it, and is selectable so a figure can be
// copied.
QLabel* Value(QWidget* parent) {
    auto* label = new QLabel(kNone, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);  // a narrow panel breaks a long figure rather than cutting it
    return label;
}

// An empty style sheet returns the field to the style's own look; only a bad field is tinted.
void MarkField(QLineEdit* field, bool bad) {
    field->setStyleSheet(bad ? QStringLiteral("QLineEdit { background: #ffd8d8; }") : QString());
}

}  // namespace

FiguresPanel::FiguresPanel(TraceSet* traces, QWidget* parent) : QWidget(parent), set_(traces) {
    auto* layout = new QVBoxLayout(this);

    auto* fields = new QGroupBox(QStringLiteral("Band and carrier"), this);
    auto* form = new QFormLayout(fields);
    // In a narrow panel a field goes below its label rather than out of sight.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    from_ = new QLineEdit(fields);
    to_ = new QLineEdit(fields);
    carrier_ = new QLineEdit(fields);
    normalise_ = new QLineEdit(fields);
    normalise_->setObjectName(QStringLiteral("normaliseTo"));
    normalise_->setPlaceholderText(QStringLiteral("as measured"));
    from_->setObjectName(QStringLiteral("bandFrom"));
    to_->setObjectName(QStringLiteral("bandTo"));
    carrier_->setObjectName(QStringLiteral("carrier"));
    from_->setPlaceholderText(QStringLiteral("first offset"));
    to_->setPlaceholderText(QStringLiteral("last offset"));
    carrier_->setPlaceholderText(QStringLiteral("for the time jitter"));
    const QString hint = QStringLiteral(
        "Hz; a plain number or one with k, M or G, with or without the unit: 12k, 12 kHz, "
        "1.875M, 1e6");
    // Any edit in one of the four fields re-parses all of them in FieldsChanged and hands the set
    // a new request.
    for (QLineEdit* field : {from_, to_, carrier_, normalise_}) {
        field->setToolTip(hint);
        connect(field, &QLineEdit::textChanged, this, &FiguresPanel::FieldsChanged);
    }
    form->addRow(QStringLiteral("&From (Hz):"), from_);
    form->addRow(QStringLiteral("&To (Hz):"), to_);
    form->addRow(QStringLiteral("&Carrier (Hz):"), carrier_);
    form->addRow(QStringLiteral("&Normalize to (Hz):"), normalise_);
    // Hidden until ShowVerdicts finds that the set has a mask.
    maskName_ = new QLabel(fields);
    maskName_->setWordWrap(true);
    maskName_->hide();
    form->addRow(maskName_);
    // One note for all fields, in red: a parse error, the From/To order, or a missing carrier;
    // hidden when empty.
    fieldNote_ = new QLabel(fields);
    fieldNote_->setStyleSheet(QStringLiteral("color: #b00000;"));
    fieldNote_->setWordWrap(true);
    fieldNote_->hide();
    form->addRow(fieldNote_);
    layout->addWidget(fields);

    // Markers: listed, typed as an offset, or put on the peaks in view.
    auto* markers = new QGroupBox(QStringLiteral("Markers"), this);
    auto* markerLayout = new QVBoxLayout(markers);
    markerList_ = new QLabel(QStringLiteral("none; click a trace to place one"), markers);
    markerList_->setObjectName(QStringLiteral("markerList"));
    markerList_->setWordWrap(true);
    markerList_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    markerLayout->addWidget(markerList_);
    auto* typed = new QHBoxLayout;
    markerAt_ = new QLineEdit(markers);
    markerAt_->setObjectName(QStringLiteral("markerAt"));
    markerAt_->setPlaceholderText(QStringLiteral("offset, Hz"));
    markerAt_->setToolTip(hint);
    auto* add = new QPushButton(markers);
    add->setText(QStringLiteral("Add"));
    add->setObjectName(QStringLiteral("addMarker"));
    typed->addWidget(markerAt_, 1);
    markerLayout->addLayout(typed);
    auto* buttons = new QHBoxLayout;
    auto* more = new QHBoxLayout;
    auto* peak = new QPushButton(markers);
    peak->setText(QStringLiteral("Peak"));
    peak->setToolTip(QStringLiteral("Peak Search: marker 1 to the highest point in view (F6)"));
    auto* next = new QPushButton(markers);
    next->setText(QStringLiteral("Next"));
    next->setToolTip(QStringLiteral("Next Peak: marker 1 to the next lower peak (Shift+F6)"));
    auto* clear = new QPushButton(markers);
    clear->setText(QStringLiteral("Clear"));
    buttons->addWidget(add);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    more->addWidget(peak);
    more->addWidget(next);
    more->addStretch(1);
    markerLayout->addLayout(buttons);
    markerLayout->addLayout(more);
    layout->addWidget(markers);
    // A narrow panel narrows the buttons, which need less than a style's usual width.
    for (QPushButton* button : {add, clear, peak, next}) button->setMinimumWidth(44);
    connect(add, &QPushButton::clicked, this, &FiguresPanel::AddTypedMarker);
    connect(markerAt_, &QLineEdit::returnPressed, this, &FiguresPanel::AddTypedMarker);
    connect(peak, &QPushButton::clicked, this, &FiguresPanel::peakSearchClicked);
    connect(next, &QPushButton::clicked, this, &FiguresPanel::nextPeakClicked);
    // Clear goes straight to the set; the list updates through markersChanged like any other
    // marker change.
    connect(clear, &QPushButton::clicked, set_, &TraceSet::ClearMarkers);

    traces_ = new QVBoxLayout;
    layout->addLayout(traces_);
    layout->addStretch(1);

    connect(set_, &TraceSet::traceAdded, this, &FiguresPanel::TraceAdded);
    connect(set_, &TraceSet::traceRemoved, this, &FiguresPanel::TraceRemoved);
    // The bounds check ignores an index that has no entry. A box whose state changes emits
    // toggled, which calls SetVisible back with the value just shown.
    connect(set_, &TraceSet::visibilityChanged, this, [this](int index, bool shown) {
        if (index >= 0 && index < TraceCount())
            entries_[static_cast<std::size_t>(index)].shown->setChecked(shown);
    });
    connect(set_, &TraceSet::figuresChanged, this, [this] {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            Show(entries_[i], set_->At(static_cast<int>(i)));
    });
    connect(set_, &TraceSet::maskChanged, this, &FiguresPanel::ShowVerdicts);
    connect(set_, &TraceSet::markersChanged, this, &FiguresPanel::ShowMarkers);
    connect(set_, &TraceSet::shownChanged, this, [this] {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            // Blocked so that unchecking the former reference does not emit toggled(false), which
            // would call SetReference(-1) and undo the new reference.
            const QSignalBlocker block(entries_[i].reference);
            entries_[i].reference->setChecked(set_->Reference() == static_cast<int>(i));
        }
        ShowMarkers();
    });
    // Entries for the traces the set already holds, then a first request from the fields. With all
    // fields empty, that is a request with no band and no carrier.
    for (int i = 0; i < set_->Count(); ++i) TraceAdded(i);
    set_->SetRequest(Request());
}

void FiguresPanel::SetNormaliseText(const QString& toHz) {
    normalise_->setText(toHz);
}

QStringList FiguresPanel::MarkerLines() const {
    QStringList lines;
    for (int m = 0; m < static_cast<int>(set_->Markers().size()); ++m) {
        lines.push_back(set_->MarkerText(m));
    }
    return lines;
}

QString FiguresPanel::VerdictText(int index) const {
    if (index < 0 || index >= TraceCount()) return QString();
    const QLabel* label = entries_[static_cast<std::size_t>(index)].verdict;
    // A hidden verdict label means the trace has no verdict; its leftover text is not returned.
    return label->isHidden() ? QString() : label->text();
}

void FiguresPanel::ShowVerdicts() {
    const QString file = QFileInfo(set_->MaskPath()).fileName();
    maskName_->setText(QStringLiteral("Mask: ") + PathBytes::Shown(file));
    // The mask's file name is set even without a mask, but the label only shows while the set has
    // one.
    maskName_->setVisible(set_->Mask().has_value());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::optional<MaskVerdict>& verdict = set_->At(static_cast<int>(i)).verdict;
        QLabel* label = entries_[i].verdict;
        label->setVisible(verdict.has_value());
        if (!verdict) continue;
        label->setText(TraceSet::VerdictText(*verdict));
        // A pass is drawn green, a failure bold red.
        label->setStyleSheet(verdict->pass ? QStringLiteral("color: #006000;")
                                           : QStringLiteral("color: #b00000; font-weight: bold;"));
    }
}

void FiguresPanel::ShowMarkers() {
    const QStringList lines = MarkerLines();
    // The placeholder comes back once the last marker is gone.
    markerList_->setText(lines.isEmpty() ? QStringLiteral("none; click a trace to place one")
                                         : lines.join(QLatin1Char('\n')));
}

void FiguresPanel::AddTypedMarker() {
    const std::optional<double> hz = FrequencyText::Parse(markerAt_->text());
    // The field is tinted whenever its text is not a positive frequency, an empty field included.
    MarkField(markerAt_, !(hz && *hz > 0));
    if (!(hz && *hz > 0)) return;
    // The marker goes on the first visible trace, skipping the reference while the set shows
    // differences. The loop stops after that trace whether or not AddMarker took the marker, and
    // the typed text is kept when it did not.
    for (int i = 0; i < set_->Count(); ++i) {
        if (!set_->At(i).visible || (set_->Difference() && i == set_->Reference())) continue;
        if (set_->AddMarker(i, *hz)) markerAt_->clear();
        return;
    }
}

// Builds the entry at `index` in the set's order, so it must run once per added trace, in the
// order the set announces them.
void FiguresPanel::TraceAdded(int index) {
    const TraceSet::Trace& trace = set_->At(index);
    const std::vector<TracePoint>& points = trace.points;
    const QColor& color = trace.color;
    const QString path = PathBytes::Shown(QDir::toNativeSeparators(trace.path));
    Entry entry;
    auto* box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    entry.box = box;
    auto* outer = new QVBoxLayout(box);

    auto* header = new QHBoxLayout;
    QPixmap swatch(14, 14);
    swatch.fill(color);
    entry.shown = new QCheckBox(box);
    // The swatch in the trace's colour ties the entry to its curve.
    entry.shown->setIcon(QIcon(swatch));
    entry.shown->setChecked(trace.visible);
    QFont bold = entry.shown->font();
    bold.setBold(true);
    entry.shown->setFont(bold);
    // Long names are shortened in the middle, where runs of one set-up seldom differ.
    NameElider::Show(entry.shown, QFileInfo(path).fileName());
    entry.remove = new QToolButton(box);
    entry.reference = new QRadioButton(QStringLiteral("Reference"), box);
    entry.reference->setObjectName(QStringLiteral("reference"));
    entry.reference->setAutoExclusive(false);  // the set keeps one reference at most
    entry.reference->setChecked(set_->Reference() == index);
    entry.reference->setToolTip(
        QStringLiteral("The reference: View > Show Difference shows the other traces less it"));
    entry.remove->setText(QStringLiteral("Remove"));
    entry.remove->setToolTip(QStringLiteral("Remove this trace from the viewer"));
    header->addWidget(entry.shown, 1);
    header->addWidget(entry.remove);
    outer->addLayout(header);

    entry.form = new QFormLayout;
    entry.form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    entry.form->setLabelAlignment(Qt::AlignLeft);
    auto* file = new QLabel(box);
    NameElider::Show(file, path);
    entry.form->addRow(QStringLiteral("File:"), file);
    entry.points = Value(box);
    entry.range = Value(box);
    entry.form->addRow(QStringLiteral("Points:"), entry.points);
    entry.form->addRow(QStringLiteral("Range:"), entry.range);
    entry.error = Value(box);
    entry.error->setStyleSheet(QStringLiteral("color: #b00000;"));
    entry.error->setWordWrap(true);
    entry.form->addRow(entry.error);
    entry.verdict = Value(box);
    entry.verdict->setObjectName(QStringLiteral("verdict"));
    entry.form->addRow(entry.verdict);
    entry.verdict->hide();
    entry.form->addRow(entry.reference);
    entry.band = Value(box);
    entry.integrated = Value(box);
    entry.phase = Value(box);
    entry.jitter = Value(box);
    entry.fm = Value(box);
    outer->addLayout(entry.form);

    // The index is looked up on each toggle, not captured, because removing an earlier trace
    // shifts this one's.
    connect(entry.shown, &QCheckBox::toggled, this, [this, box](bool shown) {
        const int index = IndexOf(box);
        if (index >= 0) set_->SetVisible(index, shown);
    });
    // With auto-exclusion off, unchecking the reference itself gives SetReference(-1), leaving the
    // set with no reference.
    connect(entry.reference, &QRadioButton::toggled, this, [this, box](bool on) {
        const int index = IndexOf(box);
        if (index >= 0) set_->SetReference(on ? index : -1);
    });
    connect(entry.remove, &QToolButton::clicked, this, [this, box] {
        const int index = IndexOf(box);
        if (index >= 0) set_->Remove(index);
    });

    // What does not depend on the fields: the trace's size and range, and where its spot noise
    // is given (each decade within the range). The figures come with the first Recompute.
    entry.points->setText(QString::number(points.size()));
    // An empty trace leaves Range at kNone.
    if (!points.empty()) {
        entry.range->setText(Hz(points.front().xHz) + QStringLiteral(" \u2013 ") +
                             Hz(points.back().xHz));
    }
    // An unusable trace shows the reason in place of the spot and band rows.
    if (trace.unusable) {
        entry.error->setText(QStringLiteral("No figures: ") +
                             QString::fromStdString(*trace.unusable));
    } else {
        entry.error->hide();
        // One row per spot offset in the report, in the report's order; Show later pairs rows and
        // report entries by position.
        for (const SpotNoise& spot : trace.report.spot) {
            const double offset = spot.offsetHz;
            QLabel* value = Value(box);
            entry.form->addRow(QStringLiteral("L(%1):").arg(Hz(offset)), value);
            entry.spot.emplace_back(offset, value);
        }
        entry.form->addRow(QStringLiteral("Band:"), entry.band);
        entry.form->addRow(QStringLiteral("Integrated:"), entry.integrated);
        entry.form->addRow(QStringLiteral("\u03c6 RMS:"), entry.phase);
        entry.form->addRow(QStringLiteral("Jitter:"), entry.jitter);
        entry.form->addRow(QStringLiteral("Residual FM:"), entry.fm);
    }
    // The frame and the entry go in at the same index, which keeps layout, entries_ and the set in
    // one order.
    traces_->insertWidget(index, box);
    entries_.insert(entries_.begin() + index, std::move(entry));
    Show(entries_[static_cast<std::size_t>(index)], trace);
    // Runs ShowVerdicts as well, so a mask that is already loaded gives the new trace its verdict.
    ShowVerdicts();
}

void FiguresPanel::TraceRemoved(int index) {
    if (index < 0 || index >= TraceCount()) return;
    // Deleting the frame takes its labels and buttons with it, so the entry's pointers must not be
    // used afterwards.
    delete entries_[static_cast<std::size_t>(index)].box;
    entries_.erase(entries_.begin() + index);
}

void FiguresPanel::SetBandText(const QString& from, const QString& to) {
    from_->setText(from);
    to_->setText(to);
}

void FiguresPanel::SetCarrierText(const QString& carrier) {
    carrier_->setText(carrier);
}

// An empty field is absent, not an error. The result is nullopt when a field does not parse to a
// positive frequency, or when From is not below To. Only From gives the band from it to infinity,
// and only To gives 0 to it: To = 12k gives 0 to 12000 Hz. A request never has more than one band.
std::optional<FigureRequest> FiguresPanel::Request() const {
    const auto field = [](const QLineEdit* edit, bool& bad) -> std::optional<double> {
        if (edit->text().trimmed().isEmpty()) return std::nullopt;
        std::optional<double> hz = FrequencyText::Parse(edit->text());
        if (!hz || !(*hz > 0)) {
            bad = true;
            return std::nullopt;
        }
        return hz;
    };
    bool bad = false;
    const std::optional<double> from = field(from_, bad);
    const std::optional<double> to = field(to_, bad);
    const std::optional<double> carrier = field(carrier_, bad);
    if (bad || (from && to && !(*from < *to))) return std::nullopt;
    FigureRequest request;
    if (from || to) {
        request.bands.push_back(
            {from.value_or(0.0), to.value_or(std::numeric_limits<double>::infinity())});
    }
    request.carrierHz = carrier;
    return request;
}

// The single band the fields give, or nullopt when they give none or are invalid.
std::optional<std::pair<double, double>> FiguresPanel::Band() const {
    const std::optional<FigureRequest> request = Request();
    if (!request || request->bands.empty()) return std::nullopt;
    return std::make_pair(request->bands[0].fromHz, request->bands[0].toHz);
}

// Tints each field on its own, then picks one note: a parse error first, else the From/To order,
// else a missing carrier for normalising. The normalise value does not enter the request; it goes
// to the set separately and is cleared unless it is positive.
void FiguresPanel::FieldsChanged() {
    bool any = false;
    for (QLineEdit* field : {from_, to_, carrier_, normalise_}) {
        const QString text = field->text().trimmed();
        const std::optional<double> hz = FrequencyText::Parse(text);
        const bool bad = !text.isEmpty() && !(hz && *hz > 0);
        MarkField(field, bad);
        any = any || bad;
    }
    const std::optional<FigureRequest> request = Request();
    fieldError_.clear();
    if (any) {
        fieldError_ = QStringLiteral(
            "Give frequencies above 0 Hz as plain numbers or with k, M or G (12k, 12 kHz, "
            "1.875M, 1e6).");
    } else if (!request) {
        // Every field parsed here, so the request could only fail on the order, and both band
        // fields are marked.
        fieldError_ = QStringLiteral("From must lie below To.");
        MarkField(from_, true);
        MarkField(to_, true);
    }
    const QString normalise = normalise_->text().trimmed();
    const std::optional<double> toHz = FrequencyText::Parse(normalise);
    QString note = fieldError_;
    // The carrier note is only a note: fieldError_ stays empty and the request still goes to the
    // set.
    if (fieldError_.isEmpty() && !normalise.isEmpty() && toHz && *toHz > 0 &&
        carrier_->text().trimmed().isEmpty()) {
        note = QStringLiteral("Normalising needs the carrier the traces were measured at.");
        MarkField(carrier_, true);
    }
    fieldNote_->setText(note);
    fieldNote_->setVisible(!note.isEmpty());
    set_->SetNormaliseTo(toHz && *toHz > 0 ? toHz : std::nullopt);
    set_->SetRequest(request);
}

// Reads only the first band, since Request makes at most one. Reason cells are drawn red by Show,
// while None and Value cells keep the normal colour.
FiguresPanel::Cell FiguresPanel::FigureCell(const TraceReport& report,
                                            const std::optional<FigureRequest>& request,
                                            Figure figure) {
    using Kind = Cell::Kind;
    // No request, a report error or no band leaves every cell at kNone.
    if (!request || report.error || report.bands.empty()) return {kNone, Kind::None};
    const BandFigures& band = report.bands.front();
    const QString reason = QString::fromStdString(band.error.value_or(""));
    // Without an integrated figure the band gave nothing. The Band row shows the band's reason and
    // the rest stay empty.
    if (!band.integratedDbc) {
        if (figure == Figure::Band) return {reason, Kind::Reason};
        return {kNone, Kind::None};
    }
    // A figure beyond a double's range shows the band's reason in its place.
    switch (figure) {
        case Figure::Band:
            return {Hz(band.clipped.fromHz) + QStringLiteral(" \u2013 ") + Hz(band.clipped.toHz),
                    Kind::Value};
        case Figure::Integrated:
            return {FrequencyText::Significant(*band.integratedDbc) + " dBc", Kind::Value};
        case Figure::Phase:
            if (!band.phaseRad) return {reason, Kind::Reason};
            // The radian figure, with the degrees in brackets, or the band's reason in their place
            // when there are none.
            return {FrequencyText::Figure(*band.phaseRad, QStringLiteral("rad")) +
                        QStringLiteral(" (") +
                        (band.phaseDeg
                             ? FrequencyText::Significant(*band.phaseDeg) + QStringLiteral("\u00b0")
                             : reason) +
                        QStringLiteral(")"),
                    Kind::Value};
        case Figure::Jitter:
            if (band.jitterS) return {FrequencyText::Figure(*band.jitterS, "s"), Kind::Value};
            // Without a jitter figure, the reason shows only when a carrier was given; otherwise
            // the cell asks for one.
            if (request->carrierHz) return {reason, Kind::Reason};
            return {QStringLiteral("\u2014 (give a carrier)"), Kind::None};
        case Figure::Fm:
            if (!band.residualFmHz) return {reason, Kind::Reason};
            return {FrequencyText::Figure(*band.residualFmHz, "Hz"), Kind::Value};
    }
    return {kNone, Kind::None};
}

void FiguresPanel::Show(Entry& entry, const TraceSet::Trace& trace) {
    const TraceReport& report = trace.report;
    // Spot labels and the report's spots are paired by position; the shorter list bounds the loop.
    for (std::size_t i = 0; i < entry.spot.size() && i < report.spot.size(); ++i) {
        const std::optional<double>& dbc = report.spot[i].dbcHz;
        entry.spot[i].second->setText(dbc ? FrequencyText::Significant(*dbc) + " dBc/Hz" : kNone);
    }
    const std::pair<Figure, QLabel*> labels[] = {{Figure::Band, entry.band},
                                                 {Figure::Integrated, entry.integrated},
                                                 {Figure::Phase, entry.phase},
                                                 {Figure::Jitter, entry.jitter},
                                                 {Figure::Fm, entry.fm}};
    for (const auto& [figure, label] : labels) {
        // Uses the set's request, not one parsed from the fields now, so an invalid edit does not
        // change the shown cells.
        const Cell cell = FigureCell(report, set_->Request(), figure);
        label->setText(cell.text);
        label->setStyleSheet(cell.kind == Cell::Kind::Reason ? QStringLiteral("color: #b00000;")
                                                             : QString());
    }
}

const TraceReport& FiguresPanel::Report(int index) const {
    return set_->At(index).report;
}

QString FiguresPanel::FigureText(int index, const QString& figure) const {
    const Entry& entry = entries_.at(static_cast<std::size_t>(index));
    if (figure.startsWith(QStringLiteral("spot:"))) {
        const double offset = figure.mid(5).toDouble();
        for (const auto& [at, label] : entry.spot) {
            if (at == offset) return label->text();
        }
        return QString();
    }
    const std::pair<const char*, QLabel*> labels[] = {{"integrated", entry.integrated},
                                                      {"phase", entry.phase},
                                                      {"jitter", entry.jitter},
                                                      {"fm", entry.fm},
                                                      {"band", entry.band},
                                                      {"range", entry.range},
                                                      {"points", entry.points},
                                                      {"error", entry.error}};
    for (const auto& [name, label] : labels) {
        if (figure == QLatin1String(name)) return label->text();
    }
    return QString();
}

// Linear search by frame; -1 when the entry was removed before its callback ran.
int FiguresPanel::IndexOf(const QWidget* box) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].box == box) return static_cast<int>(i);
    }
    return -1;
}

// Recomputes every trace from its points under the panel's current request instead of reusing the
// shown reports. Every decade is a spot offset, and the mask and the normalising are added when
// the set has them. The CSV is written in one piece through SaveFile::Replace. On failure,
// `error`, when given, holds why.
bool FiguresPanel::ExportFigures(const QString& path, QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    if (set_->Empty()) return fail(QStringLiteral("no trace is open"));
    std::optional<FigureRequest> request = Request();
    if (!request) return fail(FieldError());
    // The columns of quorrel-figures --format csv: every decade, empty outside a trace; with a
    // mask, each trace's verdict, as --mask gives it.
    request->spotsHz = TraceFigures::Decades();
    AnalysisRequest asked;
    asked.figures = *request;
    FiguresExtras extras;
    if (set_->Mask()) {
        asked.mask = &*set_->Mask();
        extras.maskFile = PathBytes::Bytes(QDir::toNativeSeparators(set_->MaskPath()));
    }
    // Normalising is asked for only when the set's ShiftDb has a value; the same target goes into
    // the file's extras.
    if (set_->ShiftDb()) {
        asked.normalizeToHz = set_->NormaliseTo();
        extras.normalizedToHz = set_->NormaliseTo();
    }
    VectorState::ClearUpper();
    std::ostringstream text;
    FiguresWriter writer(FiguresFormat::Csv, text, request->spotsHz, extras);
    // Traces go in the set's order, each under its native path as bytes.
    for (const TraceSet::Trace& trace : set_->Traces()) {
        writer.Add(PathBytes::Bytes(QDir::toNativeSeparators(trace.path)),
                   TraceAnalysis::Of(trace.points, asked), true);
    }
    if (!writer.Finish()) return fail(QStringLiteral("the figures could not be put together"));

    std::string reason;
    // The file is replaced only after the whole text is built, so an analysis that failed returns
    // before any earlier file is touched.
    if (!SaveFile::Replace(PathBytes::Bytes(path), text.view(), reason)) {
        return fail(QString::fromStdString(reason));
    }
    return true;
}

}  // namespace quorrel
