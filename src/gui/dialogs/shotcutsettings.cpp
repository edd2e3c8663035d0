// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/shotcutsettings.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeySequenceEdit>
#include <QListWidget>

#include <DLabel>

#include "core/settings/readerconfig.h"
#include "gui/menus/commandregistry.h"

// Builds a fixed-size dialog with a key sequence editor for each captioned command, grouped under
// headings by where the command is placed. Edits stay in the editor widgets until the first button
// is pressed; then the rows are walked and their sequences written to ReaderConfig. The action's
// object name ties the two halves together: it is kept in the list item's Qt::UserRole data and
// becomes the settings key.
DWIDGET_USE_NAMESPACE

namespace
{
const QSize rowSize(100, 50);
constexpr int captionWidth = 100;
constexpr int headingPointSize = 12;
} // namespace

ShotcutSettings::ShotcutSettings(const CommandRegistry *commands, QWidget *parent) : DDialog(parent)
{
    setTitle(tr("Shotcuts"));
    setFixedSize(370, 600);
    // The order of the two calls gives the indexes that onButtonClicked tests: OK is 0, Cancel is
    // 1.
    addButton(tr("OK"), false);
    addButton(tr("Cancel"), true);
    connect(this, &DDialog::buttonClicked, this, &ShotcutSettings::onButtonClicked);

    m_list = new QListWidget(this);
    addContent(m_list);
    // The rows take the dialog's height; the title keeps only what it needs.
    for (QBoxLayout *layout : findChildren<QBoxLayout *>()) {
        // The layout that received the list is found by search; indexOf gives -1 for those that do
        // not hold it.
        const int index = layout->indexOf(m_list);
        if (index >= 0) {
            layout->setStretchFactor(m_list, 1);
            layout->insertSpacing(index, 10);
        }
    }
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Without a registry the dialog still opens, with an empty list.
    if (!commands)
        return;

    // A section's heading shows only above rows; a command without a caption has no row.
    const std::pair<WindowCommand::Placement, const char *> sections[] = {
        {WindowCommand::TitleBar, QT_TR_NOOP("Titlebar buttons")},
        {WindowCommand::TitleMenu, QT_TR_NOOP("Titlebar menu")},
        {WindowCommand::ToolBar, QT_TR_NOOP("Toolbar buttons")},
        {WindowCommand::StatusBar, QT_TR_NOOP("Statusbar buttons")},
    };
    for (const auto &section : sections) {
        // Starts again for each section, so the heading is added by the first captioned command
        // and a section without any leaves no trace.
        bool heading = false;
        for (const WindowCommand *command : commands->placed(section.first)) {
            const QAction *action = commands->action(command->objectName());
            if (action->text().isEmpty())
                continue;
            if (!heading) {
                _addHeading(tr(section.second));
                heading = true;
            }
            // The boss key is shown where it works: on the window's own action.
            _addRow(action->objectName(), action->text(),
                    commands->keyHolder(action->objectName())->shortcut());
        }
    }
}

// A heading is a bare item with neither a key nor a row widget, and _storeRows passes over it for
// that reason.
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
    // _storeRows reads this back as the name to store the sequence under.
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
    // _storeRows finds the editor by its type, so a row must hold just one.
    layout->addWidget(new QKeySequenceEdit(sequence, row));
}

void ShotcutSettings::onButtonClicked(int index, const QString &)
{
    if (index != 0) {
        reject();
        return;
    }
    // The editors are read while the rows still exist, before the dialog closes.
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
        // Headings have no widget.
        if (!row)
            continue;
        const QString key = item->data(Qt::UserRole).toString();
        auto *edit = row->findChild<QKeySequenceEdit *>();
        if (key.isEmpty() || !edit)
            continue;
        // Portable text does not depend on the user's language or platform, for example "Ctrl+O".
        // An emptied editor stores an empty string.
        config->setValue(ConfigKeys::ShotcutsGroup, key,
                         edit->keySequence().toString(QKeySequence::PortableText));
    }
}
