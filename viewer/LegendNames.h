#pragma once

#include <QObject>

class QChart;
class QGraphicsView;
class QWidget;

namespace quorrel {

// The names in a chart's legend, each elided in the middle to its share of the legend's width
// (the end, where the names of runs differ, stays), and whole in a tooltip over the entry. Each
// series keeps its whole name; only the legend's labels are shortened. They are fitted again
// whenever the chart changes size, an export's size included.
class LegendNames : public QObject {
    Q_OBJECT

public:
    LegendNames(QChart* chart, QGraphicsView* view);

    // Fits the labels after series were added, removed, shown or hidden.
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QChart* chart_;
    QGraphicsView* view_;
    QWidget* viewport_;  // the view's, where the pointer asks for tooltips
};

}  // namespace quorrel
