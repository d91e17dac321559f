#pragma once
// The check behind every screenshot: texts that do not fit the widget showing them. A label,
// button, check box, group title or page tab narrower than its text, and a window narrower than
// its title bar needs for its caption, are listed as "name: text (needs N, has M)".

#include "ui/FormScaling.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

inline QStringList ClippedTexts(const QWidget* root)
{
    QStringList clipped;
    auto report = [&](const QWidget* w, const QString& text, int needs, int has) {
        if (needs <= has) return;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        clipped << QStringLiteral("%1: \"%2\" (needs %3, has %4)").arg(name, text).arg(needs).arg(has);
    };
    auto shown = [&](const QWidget* w) { return w->isVisibleTo(root) && w->width() > 0; };

    if (root->isWindow() && !root->windowTitle().isEmpty()) report(root, root->windowTitle(), CaptionWidth(root), root->width());
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!shown(label) || label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text())) continue;
        QString text = label->text();
        if (label->buddy()) text.remove(u'&');
        const int margin = 2 * (label->margin() + std::max(label->indent(), 0));
        int widest = 0;
        for (const QString& line : text.split(u'\n')) widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        report(label, text, widest + margin, label->contentsRect().width());
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const auto* tool = qobject_cast<const QToolButton*>(button);
        if (!shown(button) || button->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
            continue;
        report(button, button->text(), button->minimumSizeHint().width(), button->width());
    }
    for (const QGroupBox* group : root->findChildren<QGroupBox*>()) {
        if (!shown(group) || group->title().isEmpty()) continue;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        report(group, group->title(), label.left() + group->fontMetrics().horizontalAdvance(group->title()), group->width());
    }
    for (const QTabBar* bar : root->findChildren<QTabBar*>()) {
        if (!shown(bar)) continue;
        for (int tab = 0; tab < bar->count(); ++tab)
            if (bar->isTabVisible(tab))  // tabs scrolled out of view are reached by the bar's arrows
                report(bar, bar->tabText(tab), bar->fontMetrics().horizontalAdvance(bar->tabText(tab)), bar->tabRect(tab).width());
    }
    return clipped;
}
