// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/menus/historymenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>

#include "core/settings/readerconfig.h"
#include "gui/dialogs/modalseam.h"
#include "gui/window/readinghistory.h"

HistoryMenu::HistoryMenu(QMenu *menu, QWidget *window, std::function<QString()> openBook,
                         std::function<void(const QString &)> selectBook)
    : QObject(menu), m_menu(menu), m_window(window), m_openBook(std::move(openBook)),
      m_selectBook(std::move(selectBook))
{
    connect(m_menu, &QMenu::aboutToShow, this, &HistoryMenu::fill);
}

void HistoryMenu::fill()
{
    constexpr int maxEntries = 10;
    m_menu->clear();
    ReaderConfig *config = ReaderConfig::Instance();
    // Keys are opening times, so the store lists them oldest first.
    const QStringList books = recentlyReadBooks(
        config->childKeys(ConfigKeys::HistoryGroup),
        [config](const QString &key) { return config->readingHistoryItem(key); }, m_openBook(),
        maxEntries);
    if (books.isEmpty())
        return;
    for (const QString &name : books) {
        // The caption shows the name as it is: a single '&' would mark a mnemonic instead.
        QString caption = name;
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *entry = m_menu->addAction(caption);
        entry->setData(name);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, &HistoryMenu::_entryTriggered);
    }
    m_menu->addSeparator();
    m_menu->addAction(QCoreApplication::translate("MainWindow", "Clear"), this,
                      &HistoryMenu::clearHistory);
}

void HistoryMenu::_entryTriggered()
{
    // Triggering the entry has checked it; it is the only one checked.
    for (QAction *entry : m_menu->actions()) {
        if (!entry->isChecked())
            continue;
        // Rows hold the book name itself, not the caption made from it.
        m_selectBook(entry->data().toString());
        entry->setChecked(false);
        break;
    }
}

void HistoryMenu::clearHistory()
{
    const QMessageBox::StandardButton answer = ModalSeam::question(
        m_window, QCoreApplication::translate("MainWindow", "Confirm"),
        QCoreApplication::translate("MainWindow",
                                    "You are going to clear the reading history, continue?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        ReaderConfig::Instance()->removeGroup(ConfigKeys::HistoryGroup);
}
