// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/shotcutsettings.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeySequenceEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <DLabel>
#include <DMainWindow>
#include <DTitlebar>

#include "core/settings/readerconfig.h"
#include "gui/window/windowcommands.h"

DWIDGET_USE_NAMESPACE

namespace
{
const QSize rowSize(100, 50);
constexpr int captionWidth = 100;
constexpr int headingPointSize = 12;

// The caption a tool-bar or status-bar button shows is its action's text; the button itself
// may show it spread over two lines.
QString caption(const QToolButton *button)
{
    QAction *action = button->defaultAction();
    return action ? action->text() : button->text();
}
} // namespace

ShotcutSettings::ShotcutSettings(QWidget *parent) : DDialog(parent)
{
    setTitle(tr("Shotcuts"));
    setFixedSize(370, 600);
    addButton(tr("OK"), false);
    addButton(tr("Cancel"), true);
    connect(this, SIGNAL(buttonClicked(int, const QString &)), this,
            SLOT(onButtonClicked(int, const QString &)));

    m_list = new QListWidget(this);
    addContent(m_list);
    // The rows take the dialog's height; the title keeps only what it needs.
    for (QBoxLayout *layout : findChildren<QBoxLayout *>()) {
        const int index = layout->indexOf(m_list);
        if (index >= 0) {
            layout->setStretchFactor(m_list, 1);
            layout->insertSpacing(index, 10);
        }
    }
    m_list->setSelectionMode(QAbstractItemView::NoSelection);

    auto *window = qobject_cast<DMainWindow *>(parent);
    if (!window)
        return;

    _addHeading(tr("Titlebar buttons"));
    for (QToolButton *button : window->titlebar()->findChildren<QToolButton *>())
        _addRow(button->objectName(), button->text(), button->shortcut());

    // Entries of the title bar's menu hold their keys on the window's own actions.
    bool menuHeading = false;
    for (const WindowCommand &command : windowCommands()) {
        if (command.bar != WindowCommand::TitleMenu)
            continue;
        auto *action = window->findChild<QAction *>(command.objectName());
        if (!action)
            continue;
        if (!menuHeading) {
            _addHeading(tr("Titlebar menu"));
            menuHeading = true;
        }
        _addRow(action->objectName(), action->text(), action->shortcut());
    }

    // The boss key is shown where it works: on the window's own action.
    auto *bossKey = window->findChild<QAction *>(QStringLiteral("bosskey_real"));
    _addHeading(tr("Toolbar buttons"));
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        for (QToolButton *button : bar->findChildren<QToolButton *>()) {
            QAction *action = button->defaultAction();
            if (!action || button->text().isEmpty())
                continue;
            const QString key = action->objectName();
            const bool isBossKey = key == QLatin1String("bosskey") && bossKey;
            _addRow(key, caption(button), isBossKey ? bossKey->shortcut() : action->shortcut());
        }
    }

    _addHeading(tr("Statusbar buttons"));
    for (QToolButton *button : window->statusBar()->findChildren<QToolButton *>()) {
        if (QAction *action = button->defaultAction())
            _addRow(action->objectName(), caption(button), action->shortcut());
    }
}

void ShotcutSettings::_addHeading(const QString &text)
{
    auto *item = new QListWidgetItem(text, m_list);
    QFont font = item->font();
    font.setPointSize(headingPointSize);
    item->setFont(font);
    item->setSizeHint(rowSize);
}

void ShotcutSettings::_addRow(const QString &key, const QString &caption,
                              const QKeySequence &sequence)
{
    auto *item = new QListWidgetItem(m_list);
    item->setSizeHint(rowSize);
    item->setData(Qt::UserRole, key);

    auto *row = new QWidget(m_list);
    m_list->setItemWidget(item, row);
    auto *layout = new QHBoxLayout(row);
    auto *label = new DLabel(caption, row);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(captionWidth);
    // A long caption ("Background Color") takes two lines rather than being cut off.
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(new QKeySequenceEdit(sequence, row));
}

void ShotcutSettings::onButtonClicked(int index, const QString &)
{
    if (index != 0) {
        reject();
        return;
    }
    _storeRows();
    accept();
}

void ShotcutSettings::_storeRows()
{
    ReaderConfig *config = ReaderConfig::Instance();
    // Every row in one write of the file, on disk when the batch ends.
    const ReaderConfig::Batch batch(config);
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        QWidget *row = m_list->itemWidget(item);
        if (!row)
            continue;
        const QString key = item->data(Qt::UserRole).toString();
        auto *edit = row->findChild<QKeySequenceEdit *>();
        if (key.isEmpty() || !edit)
            continue;
        config->setValue(ConfigKeys::ShotcutsGroup, key,
                         edit->keySequence().toString(QKeySequence::PortableText));
    }
}
