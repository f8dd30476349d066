#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/TraceFigures.h"
#include "viewer/TraceSet.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace quorrel {

// Beside the chart: the band (From, To) and the carrier frequency shared by every trace, and for
// each trace of the set its file, points, offset range, spot noise at each decade and its
// figures over the band. The fields set the set's request as they are typed; the figures shown
// are the set's. A trace's box shows or hides it and removes it from the set.
class FiguresPanel : public QWidget {
    Q_OBJECT

public:
    explicit FiguresPanel(TraceSet* traces, QWidget* parent = nullptr);

    int TraceCount() const { return static_cast<int>(entries_.size()); }

    // One figure of a trace's band, as shown: its text, and whether it is a value, stands for
    // none ("—", "— (give a carrier)") or gives the reason there is none.
    enum class Figure { Band, Integrated, Phase, Jitter, Fm };
    struct Cell {
        enum class Kind { Value, None, Reason };
        QString text;
        Kind kind = Kind::None;
    };
    static Cell FigureCell(const TraceReport& report, const std::optional<FigureRequest>& request,
                           Figure figure);

    // The fields, as text ("1k", "1.875M", "" for none).
    void SetBandText(const QString& from, const QString& to);
    void SetCarrierText(const QString& carrier);
    QLineEdit* FromField() const { return from_; }
    QLineEdit* ToField() const { return to_; }
    QLineEdit* CarrierField() const { return carrier_; }
    QLineEdit* NormaliseField() const { return normalise_; }
    void SetNormaliseText(const QString& toHz);
    // The marker typed as an offset; Add puts it on the first trace shown.
    QLineEdit* MarkerField() const { return markerAt_; }
    // The markers' lines as listed, one per marker.
    QStringList MarkerLines() const;
    // A trace's verdict against the mask as shown; empty without a mask.
    QString VerdictText(int index) const;

    // What the fields ask of TraceFigures; none while a field holds no valid frequency. An empty
    // From or To stands for the trace's own edge.
    std::optional<FigureRequest> Request() const;
    // The band the fields give, Hz, for the plot's shading; none when both are empty or invalid.
    std::optional<std::pair<double, double>> Band() const;
    // Why the fields give no request, or empty.
    QString FieldError() const { return fieldError_; }
    // Writes the figures of every trace to `path` as quorrel-figures --format csv does, with the
    // columns of every decade and, with a mask, each trace's verdict; false with the reason.
    bool ExportFigures(const QString& path, QString* error);

    // The figures shown for a trace, as TraceFigures computed them.
    const TraceReport& Report(int index) const;
    // The panel's text of one figure of a trace: "integrated", "phase", "jitter", "fm", "band",
    // "range", "points", "error", or "spot:<offset Hz>".
    QString FigureText(int index, const QString& figure) const;

signals:
    void peakSearchClicked();
    void nextPeakClicked();

private:
    struct Entry {
        QWidget* box = nullptr;
        QCheckBox* shown = nullptr;
        QToolButton* remove = nullptr;
        QFormLayout* form = nullptr;
        std::vector<std::pair<double, QLabel*>> spot;
        QLabel* points = nullptr;
        QLabel* range = nullptr;
        QLabel* band = nullptr;
        QLabel* integrated = nullptr;
        QLabel* phase = nullptr;
        QLabel* jitter = nullptr;
        QLabel* fm = nullptr;
        QLabel* error = nullptr;
        QLabel* verdict = nullptr;
        QRadioButton* reference = nullptr;
    };

    void TraceAdded(int index);
    void TraceRemoved(int index);
    void FieldsChanged();
    void ShowVerdicts();
    void ShowMarkers();
    void AddTypedMarker();
    // The entry's labels for the set's figures of its trace.
    void Show(Entry& entry, const TraceSet::Trace& trace);
    int IndexOf(const QWidget* box) const;

    TraceSet* set_;
    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* carrier_;
    QLineEdit* normalise_;
    QLineEdit* markerAt_;
    QLabel* markerList_;
    QLabel* maskName_;
    QLabel* fieldNote_;
    QVBoxLayout* traces_;
    std::vector<Entry> entries_;
    QString fieldError_;
};

}  // namespace quorrel
