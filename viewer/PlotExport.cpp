#include "PlotExport.h"

#include <QBuffer>
#include <QChart>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PathBytes.h"
#include "SaveFile.h"

namespace PlotExport {

namespace {

const char kTitle[] = "Quorrel Viewer";

// Lays the chart out at `size`, lets `paint` draw it through a painter, and puts it back.
bool Render(QChart& chart, QSize size, const std::function<bool(QPainter&)>& begin) {
    const QSizeF shown = chart.size();
    chart.resize(QSizeF(size));
    if (chart.layout() != nullptr) chart.layout()->activate();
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
        chart.scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)),
                              chart.mapRectToScene(QRectF(QPointF(0, 0), QSizeF(size))));
        ok = painter.end();
    }
    for (const auto& [item, mode] : cached) item->setCacheMode(mode);
    chart.resize(shown);
    if (chart.layout() != nullptr) chart.layout()->activate();
    return ok;
}

}  // namespace

QString NameProblem(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("svg") ||
        suffix == QLatin1String("pdf")) {
        return QString();
    }
    return QStringLiteral("the name must end in .png, .svg or .pdf");
}

QString Filters() {
    return QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
}

bool Write(QChart& chart, const QString& path, QSize size, QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    if (chart.scene() == nullptr) return fail(QStringLiteral("the plot is not laid out"));
    if (size.width() < 16 || size.height() < 16 || size.width() > 20000 || size.height() > 20000) {
        return fail(QStringLiteral("the size must lie between 16 and 20000 pixels a side"));
    }
    if (const QString problem = NameProblem(path); !problem.isEmpty()) return fail(problem);
    const QString suffix = QFileInfo(path).suffix().toLower();

    // The drawing is made in memory and handed whole to SaveFile, as a trace's CSV is.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    bool drawn = false;
    if (suffix == QLatin1String("png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        drawn = Render(chart, size, [&](QPainter& painter) { return painter.begin(&image); }) &&
                image.save(&file, "PNG");
    } else if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setResolution(96);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QString::fromLatin1(kTitle));
        svg.setDescription(QStringLiteral("Phase noise, L(f) in dBc/Hz against offset frequency"));
        drawn = Render(chart, size, [&](QPainter& painter) { return painter.begin(&svg); });
    } else {
        QPdfWriter pdf(&file);
        pdf.setTitle(QString::fromLatin1(kTitle));
        pdf.setCreator(QString::fromLatin1(kTitle));
        pdf.setResolution(96);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / 96.0, QPageSize::Point, QString(),
                                  QPageSize::ExactMatch));
        drawn = Render(chart, size, [&](QPainter& painter) { return painter.begin(&pdf); });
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
