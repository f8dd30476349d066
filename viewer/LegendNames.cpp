/*
 * Shortens the chart legend's labels so that each visible series' name fits an equal share of the
 * chart's width, and shows the full names as a tooltip when the pointer rests on a label. Fit runs
 * again whenever the chart's geometry changes. An event filter on the view's viewport catches its
 * tooltip events. Markers of hidden series are left out of both the sharing and the tooltip.
 */
#include "viewer/LegendNames.h"

#include <QAbstractSeries>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHelpEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QStringList>
#include <QToolTip>

#include "viewer/NameElider.h"

namespace quorrel {

LegendNames::LegendNames(QChart* chart, QGraphicsView* view)
    : QObject(view), chart_(chart), view_(view), viewport_(view->viewport()) {
    // The width each entry gets depends on the chart's size, so every resize shortens the labels
    // anew.
    connect(chart_, &QChart::geometryChanged, this, &LegendNames::Fit);
    viewport_->installEventFilter(this);
}

void LegendNames::Fit() {
    QLegend* legend = chart_->legend();
    QList<QLegendMarker*> shown;
    for (QLegendMarker* marker : legend->markers()) {
        if (marker->series() != nullptr && marker->series()->isVisible()) shown.push_back(marker);
    }
    if (shown.isEmpty()) return;
    // Each entry takes a square marker as high as the text and some space around it.
    const QFontMetrics metrics(legend->font());
    const QMargins margins = chart_->margins();
    const double room = chart_->size().width() - margins.left() - margins.right() - 24;
    // Example: room 600 shared by 3 shown entries gives 200 each, less the marker square (one line
    // high) and six average characters of spacing.
    const int each =
        static_cast<int>(room / shown.size()) - metrics.height() - 6 * metrics.averageCharWidth();
    for (QLegendMarker* marker : shown) {
        const QString label = NameElider::Elided(marker->series()->name(), legend->font(), each);
        if (marker->label() != label) marker->setLabel(label);
    }
}

bool LegendNames::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || watched != viewport_) {
        return QObject::eventFilter(watched, event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    QLegend* legend = chart_->legend();
    // The entry under the pointer is known by its text; entries with the same shortened text
    // (names that differ only in the middle) list all of their names.
    for (QGraphicsItem* item : view_->items(help->pos())) {
        const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        // Only text inside the legend counts; other chart text under the pointer is passed over.
        if (text == nullptr || !legend->isAncestorOf(text)) continue;
        QStringList names;
        for (QLegendMarker* marker : legend->markers()) {
            if (marker->series() != nullptr && marker->series()->isVisible() &&
                marker->label() == text->toPlainText()) {
                names.push_back(marker->series()->name());
            }
        }
        // A legend text that matches no visible series falls through to the default handling.
        if (names.isEmpty()) break;
        QToolTip::showText(help->globalPos(), names.join(QLatin1Char('\n')), viewport_);
        // Returning true consumes the event, so no other tooltip replaces this one.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorrel
