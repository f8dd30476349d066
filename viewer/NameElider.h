#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace quorrel {

// Shows a name in a label or a button in the room the layout gives it: elided in the middle when
// it does not fit (the end, where the names of runs differ, stays), whole in its tooltip. The
// widget no longer asks for the width of the whole name, so a long one cannot widen its panel.
class NameElider : public QObject {
    Q_OBJECT

public:
    // `widget` is a QLabel or a QAbstractButton; the elider lives as long as it does.
    static void Show(QWidget* widget, const QString& name);

    // `name` elided in the middle to `width` pixels of `font`.
    static QString Elided(const QString& name, const QFont& font, int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NameElider(QWidget* widget, const QString& name);
    void Fit();

    QWidget* widget_;
    QString name_;
};

}  // namespace quorrel
