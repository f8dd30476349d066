#include "FiguresPanel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "FrequencyText.h"
#include "NameElider.h"
#include "VectorState.h"

namespace {

const QString kNone = QStringLiteral("\u2014");

QString Hz(double hz) {
    return FrequencyText::WithPrefix(hz, QStringLiteral("Hz"));
}

QLabel* Value(QWidget* parent) {
    auto* label = new QLabel(kNone, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);  // a narrow panel breaks a long figure rather than cutting it
    return label;
}

void MarkField(QLineEdit* field, bool bad) {
    field->setStyleSheet(bad ? QStringLiteral("QLineEdit { background: #ffd8d8; }") : QString());
}

}  // namespace

FiguresPanel::FiguresPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);

    auto* fields = new QGroupBox(QStringLiteral("Band and carrier"), this);
    auto* form = new QFormLayout(fields);
    // In a narrow panel a field goes below its label rather than out of sight.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    from_ = new QLineEdit(fields);
    to_ = new QLineEdit(fields);
    carrier_ = new QLineEdit(fields);
    from_->setObjectName(QStringLiteral("bandFrom"));
    to_->setObjectName(QStringLiteral("bandTo"));
    carrier_->setObjectName(QStringLiteral("carrier"));
    from_->setPlaceholderText(QStringLiteral("first offset"));
    to_->setPlaceholderText(QStringLiteral("last offset"));
    carrier_->setPlaceholderText(QStringLiteral("for the time jitter"));
    const QString hint = QStringLiteral(
        "Hz; a plain number or one with k, M or G, with or without the unit: 12k, 12 kHz, "
        "1.875M, 1e6");
    for (QLineEdit* field : {from_, to_, carrier_}) {
        field->setToolTip(hint);
        connect(field, &QLineEdit::textChanged, this, &FiguresPanel::FieldsChanged);
    }
    form->addRow(QStringLiteral("&From (Hz):"), from_);
    form->addRow(QStringLiteral("&To (Hz):"), to_);
    form->addRow(QStringLiteral("&Carrier (Hz):"), carrier_);
    fieldNote_ = new QLabel(fields);
    fieldNote_->setStyleSheet(QStringLiteral("color: #b00000;"));
    fieldNote_->setWordWrap(true);
    fieldNote_->hide();
    form->addRow(fieldNote_);
    layout->addWidget(fields);

    traces_ = new QVBoxLayout;
    layout->addLayout(traces_);
    layout->addStretch(1);
}

void FiguresPanel::AddTrace(const QString& path, const std::vector<TracePoint>& points,
                            const QColor& color) {
    Entry entry;
    entry.tracePoints = points;
    auto* box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    entry.box = box;
    auto* outer = new QVBoxLayout(box);

    auto* header = new QHBoxLayout;
    QPixmap swatch(14, 14);
    swatch.fill(color);
    entry.shown = new QCheckBox(box);
    entry.shown->setIcon(QIcon(swatch));
    entry.shown->setChecked(true);
    QFont bold = entry.shown->font();
    bold.setBold(true);
    entry.shown->setFont(bold);
    // Long names are shortened in the middle, where runs of one set-up seldom differ.
    NameElider::Show(entry.shown, QFileInfo(path).fileName());
    entry.remove = new QToolButton(box);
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
    entry.band = Value(box);
    entry.integrated = Value(box);
    entry.phase = Value(box);
    entry.jitter = Value(box);
    entry.fm = Value(box);
    outer->addLayout(entry.form);

    connect(entry.shown, &QCheckBox::toggled, this, [this, box](bool shown) {
        const int index = IndexOf(box);
        if (index >= 0) emit shownToggled(index, shown);
    });
    connect(entry.remove, &QToolButton::clicked, this, [this, box] {
        const int index = IndexOf(box);
        if (index >= 0) emit removeClicked(index);
    });

    // What does not depend on the fields: the trace's size and range, and where its spot noise
    // is given (each decade within the range). The figures come with the first Recompute.
    entry.points->setText(QString::number(points.size()));
    if (!points.empty()) {
        entry.range->setText(Hz(points.front().xHz) + QStringLiteral(" \u2013 ") +
                             Hz(points.back().xHz));
    }
    if (const std::optional<std::string> unusable = TraceFigures::Unusable(points)) {
        entry.error->setText(QStringLiteral("No figures: ") + QString::fromStdString(*unusable));
    } else {
        entry.error->hide();
        for (double offset : TraceFigures::Decades()) {
            if (offset < points.front().xHz || offset > points.back().xHz) continue;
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
    traces_->addWidget(box);
    entries_.push_back(std::move(entry));
    Recompute(entries_.back(), Request());
}

void FiguresPanel::RemoveTrace(int index) {
    if (index < 0 || index >= TraceCount()) return;
    delete entries_[static_cast<std::size_t>(index)].box;
    entries_.erase(entries_.begin() + index);
}

void FiguresPanel::SetTraceShown(int index, bool shown) {
    if (index < 0 || index >= TraceCount()) return;
    entries_[static_cast<std::size_t>(index)].shown->setChecked(shown);
}

void FiguresPanel::SetBandText(const QString& from, const QString& to) {
    from_->setText(from);
    to_->setText(to);
}

void FiguresPanel::SetCarrierText(const QString& carrier) {
    carrier_->setText(carrier);
}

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

std::optional<std::pair<double, double>> FiguresPanel::Band() const {
    const std::optional<FigureRequest> request = Request();
    if (!request || request->bands.empty()) return std::nullopt;
    return std::make_pair(request->bands[0].fromHz, request->bands[0].toHz);
}

void FiguresPanel::FieldsChanged() {
    bool any = false;
    for (QLineEdit* field : {from_, to_, carrier_}) {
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
        fieldError_ = QStringLiteral("From must lie below To.");
        MarkField(from_, true);
        MarkField(to_, true);
    }
    fieldNote_->setText(fieldError_);
    fieldNote_->setVisible(!fieldError_.isEmpty());
    for (Entry& entry : entries_) Recompute(entry, request);
    emit requestChanged();
}

void FiguresPanel::Recompute(Entry& entry, const std::optional<FigureRequest>& request) {
    for (QLabel* label : {entry.band, entry.integrated, entry.phase, entry.jitter, entry.fm}) {
        label->setText(kNone);
        label->setStyleSheet(QString());
    }
    if (!request) {
        entry.report.bands.clear();
        return;
    }
    // Spot noise at the default decades, as when the trace was added, and the band asked for.
    FigureRequest withSpots = *request;
    for (const auto& [offset, label] : entry.spot) withSpots.spotsHz.push_back(offset);
    VectorState::ClearUpper();
    entry.report = TraceFigures::Compute(entry.tracePoints, withSpots);
    for (std::size_t i = 0; i < entry.spot.size() && i < entry.report.spot.size(); ++i) {
        const std::optional<double>& dbc = entry.report.spot[i].dbcHz;
        entry.spot[i].second->setText(dbc ? FrequencyText::Significant(*dbc) + " dBc/Hz" : kNone);
    }
    if (entry.report.error || entry.report.bands.empty()) return;
    const BandFigures& band = entry.report.bands.front();
    if (!band.integratedDbc) {
        entry.band->setText(QString::fromStdString(band.error.value_or("")));
        entry.band->setStyleSheet(QStringLiteral("color: #b00000;"));
        return;
    }
    entry.band->setText(Hz(band.clipped.fromHz) + QStringLiteral(" \u2013 ") +
                        Hz(band.clipped.toHz));
    if (band.integratedDbc) {
        entry.integrated->setText(FrequencyText::Significant(*band.integratedDbc) + " dBc");
    }
    // A figure beyond a double's range shows the band's reason in its place.
    const auto beyond = [&band](QLabel* label) {
        label->setText(QString::fromStdString(band.error.value_or("")));
        label->setStyleSheet(QStringLiteral("color: #b00000;"));
    };
    if (band.phaseRad) {
        entry.phase->setText(
            FrequencyText::Figure(*band.phaseRad, QStringLiteral("rad")) + QStringLiteral(" (") +
            (band.phaseDeg ? FrequencyText::Significant(*band.phaseDeg) + QStringLiteral("\u00b0")
                           : QString::fromStdString(band.error.value_or(""))) +
            QStringLiteral(")"));
    } else {
        beyond(entry.phase);
    }
    if (band.jitterS) {
        entry.jitter->setText(FrequencyText::Figure(*band.jitterS, "s"));
    } else if (request->carrierHz) {
        beyond(entry.jitter);
    } else {
        entry.jitter->setText(QStringLiteral("\u2014 (give a carrier)"));
    }
    if (band.residualFmHz) {
        entry.fm->setText(FrequencyText::Figure(*band.residualFmHz, "Hz"));
    } else {
        beyond(entry.fm);
    }
}

const TraceReport& FiguresPanel::Report(int index) const {
    return entries_.at(static_cast<std::size_t>(index)).report;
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

int FiguresPanel::IndexOf(const QWidget* box) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].box == box) return static_cast<int>(i);
    }
    return -1;
}
