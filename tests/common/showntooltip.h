// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>

// The text of the tool tip on the screen as a reader sees it: the tip's label read the way the
// label reads it (as markup when its format, or Qt::mightBeRichText for the automatic one, says
// so), with the markup gone. Empty when no tip is shown.
inline QString shownToolTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *label = qobject_cast<QLabel *>(widget);
        if (!label || label->objectName() != QLatin1String("qtooltip_label") || !label->isVisible())
            continue;
        const bool markup =
            label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        QTextDocument shown;
        if (markup)
            shown.setHtml(label->text());
        else
            shown.setPlainText(label->text());
        return shown.toPlainText();
    }
    return QString();
}

// Asks the view for the tip of the cell at `index`, as resting the mouse on it does, and gives
// what the tip then shows.
inline QString toolTipOfCell(QAbstractItemView *view, const QModelIndex &index)
{
    const QPoint at = view->visualRect(index).center();
    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    return shownToolTip();
}
