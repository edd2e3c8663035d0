// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/bookmarks.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

#include "gui/dialogs/modalseam.h"
#include "gui/dialogs/plaintooltip.h"
#include "core/settings/readerconfig.h"

#include <algorithm>

namespace
{
// Lists the stored bookmarks in a table and lets the user open, remove or clear them. The
// constructor builds the widgets first and then fills the table from the settings; column 0 of a
// readable row keeps the raw settings key, which later actions read back instead of the displayed
// text. Removing needs that key to find the entry, and a double-click parses it again to get the
// book and page. With no bookmarks the table has no model, so code that touches rows has to cope
// with a null one.
constexpr int ColumnWidths[3] = {200, 315, 145};

QString recordTime(const QString &stamp)
{
    // Length is the one thing checked; a stamp of another length is shown as stored.
    // "12345678901234" becomes "1234-56-78 90:12:34".
    if (stamp.size() != 14)
        return stamp;
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(stamp.mid(0, 4), stamp.mid(4, 2), stamp.mid(6, 2), stamp.mid(8, 2), stamp.mid(10, 2),
             stamp.mid(12, 2));
}

bool isDecimalDigits(const QString &text)
{
    // all_of() holds for an empty range, hence the separate test. Comparing with '0' to '9' also
    // shuts out a sign and the non-Latin digits that QChar::isDigit() accepts.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

QStringList libraryNames()
{
    return ReaderConfig::Instance()->allKeys(ConfigKeys::LibraryGroup);
}
} // namespace

Bookmarks::Bookmarks(QWidget *parent) : DDialog(parent)
{
    _initUi();
    _loadData();
}

Bookmarks::Key Bookmarks::parseKey(const QString &key, const QStringList &libraryNames)
{
    Key result;
    const QStringList fields = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // Empty fields are skipped, so doubled underscores do not count. The library is not consulted
    // here and the page is not checked to be a number; table_doubleClicked() does both.
    if (fields.size() == 3) {
        result.readable = true;
        result.bookName = fields.at(0);
        result.pageTitle = fields.at(1);
        result.pageIndex = fields.at(2);
        return result;
    }

    // Downloaded novels are often named "title_author": such keys are read from both ends.
    const int last = key.lastIndexOf(QLatin1Char('_'));
    if (last < 0 || !isDecimalDigits(key.mid(last + 1)))
        return result;
    const QString *book = nullptr;
    for (const QString &name : libraryNames) {
        // The name, its '_', then a title (maybe empty) that ends at the last '_'.
        if (name.isEmpty() || name.size() >= last || key.at(name.size()) != QLatin1Char('_') ||
            !key.startsWith(name))
            continue;
        // With "title" and "title_author" both in the library, "title_author_Ch_1_7" goes to the
        // longer name: the last '_' is at 17 and the name takes 12, so the title is the 4
        // characters from 13, "Ch_1", and the page is "7".
        if (!book || name.size() > book->size())
            book = &name;
    }
    if (!book)
        return result;
    result.readable = true;
    result.bookName = *book;
    result.pageTitle = key.mid(book->size() + 1, last - book->size() - 1);
    result.pageIndex = key.mid(last + 1);
    return result;
}

void Bookmarks::_initUi()
{
    setObjectName(QStringLiteral("bookmarks"));
    setTitle(tr("Bookmark List"));
    setFixedSize(700, 450);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("bookmarktable"));
    addContent(m_table);
    // remove_triggered() asks for selectedRows(), which reports a row only when its every column
    // is selected.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The dialog's title shares the height with the table otherwise.
    QSizePolicy policy = m_table->sizePolicy();
    policy.setVerticalStretch(1);
    m_table->setSizePolicy(policy);
    connect(m_table, &QWidget::customContextMenuRequested, this,
            &Bookmarks::table_customContextMenuRequested);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &Bookmarks::table_doubleClicked);

    m_menu = new QMenu(m_table);
    m_menu->setObjectName(QStringLiteral("bookmarkmenu"));
    QAction *remove = m_menu->addAction(tr("Remove"), this, &Bookmarks::remove_triggered);
    remove->setObjectName(QStringLiteral("removebookmark"));
    QAction *clear = m_menu->addAction(tr("Clear"), this, &Bookmarks::clear_triggered);
    clear->setObjectName(QStringLiteral("clearbookmarks"));
}

void Bookmarks::_loadData()
{
    ReaderConfig *config = ReaderConfig::Instance();
    // All keys: a page title holding '/' is kept by the settings layer as a sub-key. Their
    // times come in the same read: thousands of bookmarks, one access.
    const QList<QPair<QString, QString>> marks = config->stringValues(ConfigKeys::BookmarkGroup);
    if (marks.isEmpty())
        return;

    auto *model = new QStandardItemModel(this);
    model->setColumnCount(3);
    model->setHorizontalHeaderLabels({tr("Book Name"), tr("Page Title"), tr("Record Time")});
    m_table->setModel(model);
    model->setRowCount(marks.size());

    const QStringList library = libraryNames();
    for (int row = 0; row < marks.size(); ++row) {
        const QString &key = marks.at(row).first;
        const Key parsed = parseKey(key, library);
        if (!parsed.readable)
            continue;
        const QString &stamp = marks.at(row).second;
        auto *book = new QStandardItem(parsed.bookName);
        book->setData(key, KeyRole);
        model->setItem(row, 0, book);
        auto *title = new QStandardItem(parsed.pageTitle);
        // A title padded with wide spaces can outgrow its column; the tip shows it whole.
        title->setToolTip(plainToolTip(parsed.pageTitle));
        model->setItem(row, 1, title);
        model->setItem(row, 2, new QStandardItem(recordTime(stamp)));
    }

    for (int column = 0; column < 3; ++column)
        m_table->setColumnWidth(column, ColumnWidths[column]);
}

QStandardItemModel *Bookmarks::_model() const
{
    return qobject_cast<QStandardItemModel *>(m_table->model());
}

// The whole key stored on a row, empty for a blank row.
QString Bookmarks::_storedKey(int row) const
{
    QStandardItemModel *model = _model();
    QStandardItem *item = model ? model->item(row, 0) : nullptr;
    return item ? item->data(KeyRole).toString() : QString();
}

void Bookmarks::remove_triggered()
{
    QStandardItemModel *model = _model();
    if (!model)
        return;
    // The table has a selection model only once a model is set, so the test above must come first.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    // The key is copied before the row goes, as it is stored on the row's item; a blank row has
    // none and stays.
    const QString key = _storedKey(row);
    if (key.isEmpty())
        return;
    ReaderConfig::Instance()->removeKey(ConfigKeys::BookmarkGroup, key);
    model->removeRow(row);
}

void Bookmarks::clear_triggered()
{
    // Takes the whole group, including keys that were shown as blank rows. The emptied model
    // stays, and its zero row count keeps the menu from opening again.
    ReaderConfig::Instance()->removeGroup(ConfigKeys::BookmarkGroup);
    if (QStandardItemModel *model = _model())
        model->removeRows(0, model->rowCount());
}

void Bookmarks::table_customContextMenuRequested(const QPoint &pos)
{
    QAbstractItemModel *model = m_table->model();
    if (!model || model->rowCount() == 0)
        return;
    // Below the last row there is nothing to remove, so the menu then offers Clear alone.
    // Visibility is set on each opening because the menu is built once and reused.
    const bool onRow = m_table->rowAt(pos.y()) != -1;
    const QString remove = tr("Remove");
    const QList<QAction *> actions = m_menu->actions();
    // Found by its translated text, so this must stay the same string as in _initUi().
    const auto found = std::find_if(actions.cbegin(), actions.cend(), [&remove](QAction *action) {
        return action->text() == remove;
    });
    if (found != actions.cend())
        (*found)->setVisible(onRow);
    ModalSeam::execMenu(m_menu, QCursor::pos());
}

void Bookmarks::table_doubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString key = _storedKey(index.row());
    if (key.isEmpty())
        return;
    const Key parsed = parseKey(key, libraryNames());
    if (!parsed.readable)
        return;
    bool ok = false;
    // A three-field key may carry non-digits here, and a long run of digits may not fit an int;
    // both clear `ok`.
    const int page = parsed.pageIndex.toInt(&ok, 10);
    // Pages count from 0: a negative number is no page.
    if (!ok || page < 0)
        return;
    // A book that has left the library cannot be opened: storing it as the current book would
    // leave the reader, now and at the next start, with nothing open.
    if (!libraryNames().contains(parsed.bookName)) {
        ModalSeam::information(
            this, tr("Book not in library"),
            tr("The book \"%1\" is no longer in the library. Import its file again to open "
               "this bookmark.")
                .arg(parsed.bookName));
        return;
    }
    ReaderConfig *config = ReaderConfig::Instance();
    config->setCurrentBook(parsed.bookName);
    // Not stored for a book whose name is also a reading setting.
    config->setBookPosition(parsed.bookName, page);
    accept();
}
