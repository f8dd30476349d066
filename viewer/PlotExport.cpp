#include "viewer/PlotExport.h"

#include <QAbstractAxis>
#include <QBuffer>
#include <QChart>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/SaveFile.h"
#include "viewer/PathBytes.h"
#include "viewer/ViewerTitle.h"

namespace quorrel {

namespace PlotExport {

namespace {

// A PDF's page keeps this margin, millimetres, all round.
constexpr double kPageMarginMm = 10;

// Lays the chart out again, its legend too, once its size or texts changed.
void Settle(QChart& chart) {
    for (int pass = 0; pass < 2; ++pass) {
        if (chart.layout() != nullptr) chart.layout()->activate();
        if (chart.legend()->layout() != nullptr) chart.legend()->layout()->activate();
    }
}

// A pen drawn in the plot's units, so that it grows with the rest of the drawing.
QPen Enlarging(QPen pen) {
    if (pen.isCosmetic()) {
        pen.setCosmetic(false);
        pen.setWidthF(std::max(1.0, pen.widthF()));
    }
    return pen;
}

// Lays the chart out at `layout` (its own units), has the painter that `begin` starts draw it
// onto `target`, enlarged to fill it, with `title` over it, and puts the chart back as it was.
bool Render(QChart& chart, QSizeF layout, QRectF target, const QString& title,
            const std::function<bool(QPainter&)>& begin) {
    const QSizeF shown = chart.size();
    const QString shownTitle = chart.title();
    const QFont shownTitleFont = chart.titleFont();
    if (!title.isEmpty()) {
        QFont font = shownTitleFont;
        font.setBold(true);
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() * 1.3);
        } else {
            font.setPixelSize(static_cast<int>(font.pixelSize() * 1.3));
        }
        chart.setTitleFont(font);
        chart.setTitle(title);
    }
    // The grid and the axes are drawn one device pixel wide on screen; here they grow too.
    struct AxisPens {
        QAbstractAxis* axis;
        QPen line, grid, minorGrid;
    };
    std::vector<AxisPens> pens;
    for (QAbstractAxis* axis : chart.axes()) {
        pens.push_back({axis, axis->linePen(), axis->gridLinePen(), axis->minorGridLinePen()});
        axis->setLinePen(Enlarging(axis->linePen()));
        axis->setGridLinePen(Enlarging(axis->gridLinePen()));
        axis->setMinorGridLinePen(Enlarging(axis->minorGridLinePen()));
    }
    chart.resize(layout);
    Settle(chart);
    // Items that the view keeps as pixmaps are drawn afresh, so that SVG and PDF get lines and
    // text rather than pictures of them.
    std::vector<std::pair<QGraphicsItem*, QGraphicsItem::CacheMode>> cached;
    for (QGraphicsItem* item : chart.scene()->items()) {
        if (item->cacheMode() == QGraphicsItem::NoCache) continue;
        cached.emplace_back(item, item->cacheMode());
        item->setCacheMode(QGraphicsItem::NoCache);
    }
    QPainter painter;
    bool ok = begin(painter);
    if (ok) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        chart.scene()->render(&painter, target, chart.mapRectToScene(QRectF(QPointF(0, 0), layout)),
                              Qt::IgnoreAspectRatio);
        ok = painter.end();
    }
    for (const auto& [item, mode] : cached) item->setCacheMode(mode);
    for (const AxisPens& axis : pens) {
        axis.axis->setLinePen(axis.line);
        axis.axis->setGridLinePen(axis.grid);
        axis.axis->setMinorGridLinePen(axis.minorGrid);
    }
    chart.setTitle(shownTitle);
    chart.setTitleFont(shownTitleFont);
    chart.resize(shown);
    Settle(chart);
    return ok;
}

}  // namespace

bool SizeAllowed(QSize size) {
    return size.width() >= kMinSide && size.height() >= kMinSide && size.width() <= kMaxSide &&
           size.height() <= kMaxSide;
}

double ScaleFor(QSize size) {
    return std::max(1.0, std::min(static_cast<double>(size.width()) / kBaseSize.width(),
                                  static_cast<double>(size.height()) / kBaseSize.height()));
}

QString NameProblem(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("svg") ||
        suffix == QLatin1String("pdf")) {
        return QString();
    }
    return QStringLiteral("the name must end in .png, .svg or .pdf");
}

bool IsPdf(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

std::optional<QPageSize::PageSizeId> PageNamed(const QString& name) {
    if (name.compare(QStringLiteral("A4"), Qt::CaseInsensitive) == 0) return QPageSize::A4;
    if (name.compare(QStringLiteral("Letter"), Qt::CaseInsensitive) == 0) return QPageSize::Letter;
    return std::nullopt;
}

QString Filters() {
    return QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
}

bool Write(QChart& chart, const QString& path, const Options& options, QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    const QSize size = options.size;
    if (chart.scene() == nullptr) return fail(QStringLiteral("the plot is not laid out"));
    if (!SizeAllowed(size)) {
        return fail(QStringLiteral("the size must lie between %1 and %2 pixels a side")
                        .arg(kMinSide)
                        .arg(kMaxSide));
    }
    if (const QString problem = NameProblem(path); !problem.isEmpty()) return fail(problem);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString title =
        options.title.isEmpty() ? QString::fromLatin1(kViewerTitle) : options.title;
    const QSizeF layout = QSizeF(size) / ScaleFor(size);
    const QRectF target(QPointF(0, 0), QSizeF(size));

    // The drawing is made in memory and handed whole to SaveFile, as a trace's CSV is.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    bool drawn = false;
    if (suffix == QLatin1String("png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        drawn = Render(chart, layout, target, options.title,
                       [&](QPainter& painter) { return painter.begin(&image); }) &&
                image.save(&file, "PNG");
    } else if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setResolution(96);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        svg.setDescription(QStringLiteral("Phase noise, L(f) in dBc/Hz against offset frequency"));
        drawn = Render(chart, layout, target, options.title,
                       [&](QPainter& painter) { return painter.begin(&svg); });
    } else {
        // A page of paper, landscape, laid out at 96 points to the inch as the screen is, so
        // that the text has the size it has on screen.
        QPdfWriter pdf(&file);
        pdf.setTitle(title);
        pdf.setCreator(QString::fromLatin1(kViewerTitle));
        pdf.setResolution(96);
        pdf.setPageLayout(
            QPageLayout(QPageSize(options.page), QPageLayout::Landscape,
                        QMarginsF(kPageMarginMm, kPageMarginMm, kPageMarginMm, kPageMarginMm),
                        QPageLayout::Millimeter));
        const QSizeF page(pdf.width(), pdf.height());
        drawn = Render(chart, page, QRectF(QPointF(0, 0), page), options.title,
                       [&](QPainter& painter) { return painter.begin(&pdf); });
    }
    file.close();
    if (!drawn) return fail(QStringLiteral("the plot could not be drawn"));
    std::string reason;
    if (!SaveFile::Replace(PathBytes::Bytes(path),
                           std::string_view(bytes.constData(), bytes.size()), reason)) {
        return fail(QString::fromStdString(reason));
    }
    return true;
}

}  // namespace PlotExport

}  // namespace quorrel
