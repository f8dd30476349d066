#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "TraceFigures.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// Beside the chart: the band (From, To) and the carrier frequency shared by every trace, and for
// each trace its file, points, offset range, spot noise at each decade and its figures over the
// band, from TraceFigures. The figures follow the fields as they are typed.
class FiguresPanel : public QWidget {
    Q_OBJECT

public:
    explicit FiguresPanel(QWidget* parent = nullptr);

    void AddTrace(const QString& path, const std::vector<TracePoint>& points, const QColor& color);
    void RemoveTrace(int index);
    int TraceCount() const { return static_cast<int>(entries_.size()); }
    void SetTraceShown(int index, bool shown);

    // The fields, as text ("1k", "1.875M", "" for none).
    void SetBandText(const QString& from, const QString& to);
    void SetCarrierText(const QString& carrier);
    QLineEdit* FromField() const { return from_; }
    QLineEdit* ToField() const { return to_; }
    QLineEdit* CarrierField() const { return carrier_; }

    // What the fields ask of TraceFigures; none while a field holds no valid frequency. An empty
    // From or To stands for the trace's own edge.
    std::optional<FigureRequest> Request() const;
    // The band the fields give, Hz, for the plot's shading; none when both are empty or invalid.
    std::optional<std::pair<double, double>> Band() const;
    // Why the fields give no request, or empty.
    QString FieldError() const { return fieldError_; }

    // The figures shown for a trace, as TraceFigures computed them.
    const TraceReport& Report(int index) const;
    // The panel's text of one figure of a trace: "integrated", "phase", "jitter", "fm", "band",
    // "range", "points", "error", or "spot:<offset Hz>".
    QString FigureText(int index, const QString& figure) const;

signals:
    void shownToggled(int index, bool shown);
    void removeClicked(int index);
    // The fields changed; the figures have been recomputed.
    void requestChanged();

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
        std::vector<TracePoint> tracePoints;
        TraceReport report;
    };

    void FieldsChanged();
    // The entry's figures for `request`, none while the fields are not valid.
    void Recompute(Entry& entry, const std::optional<FigureRequest>& request);
    int IndexOf(const QWidget* box) const;

    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* carrier_;
    QLabel* fieldNote_;
    QVBoxLayout* traces_;
    std::vector<Entry> entries_;
    QString fieldError_;
};
