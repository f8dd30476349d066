/*
 * Shows a name in a QLabel or QAbstractButton, elided in the middle to the width the widget
 * actually has, with the whole name in its tooltip. Show either updates the elider already
 * attached to the widget or creates one that the widget owns. The constructor stops the layout
 * from sizing the widget to the whole name and installs an event filter, so that resize, font and
 * style changes run Fit again. Fit works out the text's room by the kind of widget and sets the
 * text only when it changed.
 */
#include "viewer/NameElider.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace quorrel {

void NameElider::Show(QWidget* widget, const QString& name) {
    // Only a direct child counts, so a widget has at most one elider; a second Show changes the
    // name instead of stacking another filter.
    if (auto* elider = widget->findChild<NameElider*>(QString(), Qt::FindDirectChildrenOnly)) {
        elider->name_ = name;
        elider->Fit();
        return;
    }
    // Parented to the widget, so it is deleted with it.
    new NameElider(widget, name);
}

QString NameElider::Elided(const QString& name, const QFont& font, int width) {
    // Negative room is clamped to 0, as when a label is narrower than its margins.
    return QFontMetrics(font).elidedText(name, Qt::ElideMiddle, std::max(0, width));
}

NameElider::NameElider(QWidget* widget, const QString& name)
    : QObject(widget), widget_(widget), name_(name) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    widget->setSizePolicy(policy);
    // The minimum is the whole name's width, capped at 80 pixels: a 50-pixel name keeps 50 and is
    // never elided, while a 300-pixel name may shrink to 80.
    widget->setMinimumWidth(std::min(80, QFontMetrics(widget->font()).horizontalAdvance(name)));
    widget->installEventFilter(this);
    Fit();
}

bool NameElider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
         event->type() == QEvent::StyleChange)) {
        Fit();
    }
    // The event still goes on to the widget; the filter only watches.
    return QObject::eventFilter(watched, event);
}

void NameElider::Fit() {
    int room = widget_->contentsRect().width();
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
        // The text's own room: what is left beside the check mark and the icon.
        QStyleOptionButton option;
        option.initFrom(button);
        option.iconSize = button->iconSize();
        option.icon = button->icon();
        const QStyle::SubElement contents = qobject_cast<QWidget*>(button)->inherits("QCheckBox")
                                                ? QStyle::SE_CheckBoxContents
                                                : QStyle::SE_PushButtonContents;
        room = button->style()->subElementRect(contents, &option, button).width();
        // 4 pixels of spacing between the icon and the text, beside the icon's width.
        if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
        const QString shown = Elided(name_, button->font(), room - 2);
        if (button->text() != shown) button->setText(shown);
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
        // The margin counts on both sides and the indent once; a negative indent counts as none.
        room -= 2 * label->margin() + std::max(0, label->indent());
        const QString shown = Elided(name_, label->font(), room);
        if (label->text() != shown) label->setText(shown);
    }
    widget_->setToolTip(name_);
}

}  // namespace quorrel
