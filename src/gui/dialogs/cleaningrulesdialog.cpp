// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/cleaningrulesdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/cleaning/cleaningrulesjson.h"
#include "core/cleaning/textcleaner.h"
#include "core/settings/cleaningrulestore.h"
#include "gui/dialogs/modalseam.h"

namespace
{

// How many changes the trial lists, and how much of a line around each.
constexpr int ListedChanges = 200;
// Counted in UTF-16 units on each side of a change, so a one-character edit in the middle of a
// line shows up to 25 of them.
constexpr int Context = 12;

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter in one of the
    // line edits could then press Add or Remove.
    b->setAutoDefault(false);
    return b;
}

// Splits the Books field at semicolons, trims each part, and drops empty parts and repeats while
// keeping the order of first appearance: "A; B;;A" gives A, B. An empty field gives an empty list,
// which the dialog presents as all books.
QStringList bookList(const QString &text)
{
    QStringList books;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !books.contains(name))
            books << name;
    }
    return books;
}

// Shows line ends and the like as visible marks in a one-line summary.
QString visible(QString text)
{
    // Each character is replaced on its own, so a CR LF pair shows as two marks.
    text.replace(QLatin1Char('\r'), QStringLiteral("␍"));
    text.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    return text;
}

} // namespace

// Loads the stored rules into m_rules, the working copy that every slot edits, then builds the
// widgets, connects them and shows the first rule. The store is written only by save_clicked, so
// Cancel simply drops the copy.
CleaningRulesDialog::CleaningRulesDialog(const QString &book, const QString &pageText,
                                         QWidget *parent)
    : QDialog(parent), m_book(book), m_pageText(pageText)
{
    setObjectName(QStringLiteral("cleaningrules"));
    setWindowTitle(tr("Text Cleaning"));
    QString error;
    // The error is held back until the end of the constructor, because filling the list rewrites
    // the problem label.
    m_rules = CleaningRuleStore().rules(&error);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("rules"));
    m_list->setMinimumWidth(220);
    auto *add = button(tr("Add"), "add", this);
    m_remove = button(tr("Remove"), "remove", this);
    m_up = button(tr("Move Up"), "moveup", this);
    m_down = button(tr("Move Down"), "movedown", this);
    auto *importButton = button(tr("Import…"), "import", this);
    auto *exportButton = button(tr("Export…"), "export", this);
    auto *listButtons = new QHBoxLayout;
    for (QPushButton *b : {add, m_remove, m_up, m_down})
        listButtons->addWidget(b);
    auto *fileButtons = new QHBoxLayout;
    fileButtons->addWidget(importButton);
    fileButtons->addWidget(exportButton);
    fileButtons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addLayout(listButtons);
    left->addLayout(fileButtons);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("pattern"));
    m_replacement = new QLineEdit(this);
    m_replacement->setObjectName(QStringLiteral("replacement"));
    m_replacement->setPlaceholderText(tr("Empty: the text found is removed"));
    m_isRegex = new QCheckBox(tr("Regular expression"), this);
    m_isRegex->setObjectName(QStringLiteral("isregex"));
    m_scope = new QComboBox(this);
    m_scope->setObjectName(QStringLiteral("scope"));
    // The enum value travels as item data. _showRule finds the entry by it and editor_changed
    // reads it back, so entries can be reordered without changing what a rule means.
    m_scope->addItem(tr("Page text"), int(CleaningRule::Scope::PageText));
    m_scope->addItem(tr("Chapter titles"), int(CleaningRule::Scope::Titles));
    m_scope->addItem(tr("Page text and chapter titles"), int(CleaningRule::Scope::Both));
    m_books = new QLineEdit(this);
    m_books->setObjectName(QStringLiteral("books"));
    m_books->setPlaceholderText(tr("All books"));
    m_books->setToolTip(tr("The books the rule is for, separated by semicolons; empty for all"));
    m_thisBook = button(tr("This Book Only"), "thisbook", this);
    m_thisBook->setEnabled(!m_book.isEmpty());
    auto *booksRow = new QHBoxLayout;
    booksRow->addWidget(m_books, 1);
    booksRow->addWidget(m_thisBook);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    // Messages here take in file paths and error texts, which must not be read as markup.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setStyleSheet(QStringLiteral("color: #c0392b;"));
    m_testSummary = new QLabel(this);
    m_testSummary->setObjectName(QStringLiteral("testsummary"));
    m_testSummary->setTextFormat(Qt::PlainText);
    m_testSummary->setWordWrap(true);
    m_changes = new QListWidget(this);
    m_changes->setObjectName(QStringLiteral("changes"));

    auto *form = new QFormLayout;
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Find:"), m_pattern);
    form->addRow(QString(), m_isRegex);
    form->addRow(tr("Replace with:"), m_replacement);
    form->addRow(tr("Applies to:"), m_scope);
    form->addRow(tr("Books:"), booksRow);
    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(m_problem);
    right->addWidget(m_testSummary);
    right->addWidget(m_changes, 1);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("save"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);
    resize(820, 520);

    connect(m_list, &QListWidget::currentRowChanged, this,
            &CleaningRulesDialog::list_currentRowChanged);
    connect(m_list, &QListWidget::itemChanged, this, &CleaningRulesDialog::list_itemChanged);
    // textEdited comes only from the user's typing, not from setText. The check box and the combo
    // box below also signal changes made by code, which is why editor_changed has to test
    // m_showing.
    for (QLineEdit *edit : {m_name, m_pattern, m_replacement, m_books})
        connect(edit, &QLineEdit::textEdited, this, &CleaningRulesDialog::editor_changed);
    connect(m_isRegex, &QCheckBox::toggled, this, &CleaningRulesDialog::editor_changed);
    connect(m_scope, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CleaningRulesDialog::editor_changed);
    connect(m_thisBook, &QPushButton::clicked, this, &CleaningRulesDialog::thisBook_clicked);
    connect(add, &QPushButton::clicked, this, &CleaningRulesDialog::add_clicked);
    connect(m_remove, &QPushButton::clicked, this, &CleaningRulesDialog::remove_clicked);
    connect(m_up, &QPushButton::clicked, this, &CleaningRulesDialog::moveUp_clicked);
    connect(m_down, &QPushButton::clicked, this, &CleaningRulesDialog::moveDown_clicked);
    connect(importButton, &QPushButton::clicked, this, &CleaningRulesDialog::import_clicked);
    connect(exportButton, &QPushButton::clicked, this, &CleaningRulesDialog::export_clicked);
    // Save goes to save_clicked and not straight to accept, so a rule with a problem or a failed
    // write can keep the dialog open.
    connect(buttons->button(QDialogButtonBox::Save), &QPushButton::clicked, this,
            &CleaningRulesDialog::save_clicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    _fillList(m_rules.isEmpty() ? -1 : 0);
    if (!error.isEmpty())
        m_problem->setText(
            tr("The stored rules cannot be read (%1). Saving replaces them.").arg(error));
}

// Rebuilds the whole list from m_rules, so that a row number is also the index of its rule; the
// slots rely on that. Call it after any change to the number or order of the rules. A current of
// -1 selects nothing.
void CleaningRulesDialog::_fillList(int current)
{
    // Clearing and filling emit currentRowChanged and itemChanged. The flag keeps their slots from
    // acting while the list and m_rules do not match.
    m_showing = true;
    m_list->clear();
    for (const CleaningRule &rule : qAsConst(m_rules)) {
        auto *item = new QListWidgetItem(rule.displayName(), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(rule.isEnabled ? Qt::Checked : Qt::Unchecked);
    }
    m_showing = false;
    m_list->setCurrentRow(current);
    // With -1 the row does not change and no signal comes, so the editor is brought up to date by
    // this direct call.
    _showRule(m_list->currentRow());
}

// Puts one rule into the editor fields and sets which buttons can be used. A row outside the list
// shows a default rule with the fields disabled. It ends in a trial, which rewrites the problem
// label, so a caller with a message of its own must set it afterwards.
void CleaningRulesDialog::_showRule(int row)
{
    const bool valid = row >= 0 && row < m_rules.size();
    // Without the flag, setChecked would call editor_changed halfway through and write the
    // previous rule's scope and books into this one.
    m_showing = true;
    const CleaningRule rule = valid ? m_rules.at(row) : CleaningRule();
    m_name->setText(rule.name);
    m_pattern->setText(rule.pattern);
    m_replacement->setText(rule.replacement);
    m_isRegex->setChecked(rule.isRegex);
    m_scope->setCurrentIndex(m_scope->findData(int(rule.scope)));
    m_books->setText(rule.books.join(QStringLiteral("; ")));
    m_showing = false;
    for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_pattern, m_replacement, m_isRegex,
                                                       m_scope, m_books, m_remove})
        w->setEnabled(valid);
    m_thisBook->setEnabled(valid && !m_book.isEmpty());
    m_up->setEnabled(valid && row > 0);
    // With three rules, row 2 cannot go down, as 2 + 1 is not below 3; row 0 cannot go up.
    m_down->setEnabled(valid && row + 1 < m_rules.size());
    _tryCurrent();
}

// Tries the current rule on the open page and fills the problem label, the summary and the list of
// changes. Each check that fails leaves its own message and returns, so the trial runs only for a
// rule without a problem that applies to page text, and only with a page to try it on.
void CleaningRulesDialog::_tryCurrent()
{
    // Cleared before any check, so an early return leaves no changes of an earlier trial on show.
    m_changes->clear();
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_rules.size()) {
        m_problem->clear();
        m_testSummary->clear();
        return;
    }
    const CleaningRule &rule = m_rules.at(row);
    m_problem->setText(rule.problem());
    if (!m_problem->text().isEmpty()) {
        m_testSummary->clear();
        return;
    }
    if (!rule.appliesToText()) {
        m_testSummary->setText(tr("This rule applies to chapter titles only."));
        return;
    }
    if (m_pageText.isEmpty()) {
        m_testSummary->setText(tr("No page is open to try the rule on."));
        return;
    }
    const CleanedText tried = TextCleaner::tryRule(rule, m_pageText);
    // A stopped rule shows its message in place of a count and a list.
    if (!tried.stoppedRules().isEmpty()) {
        m_testSummary->setText(tried.stoppedRules().first().message());
        return;
    }
    const QVector<CleanedText::Edit> edits = tried.edits();
    // The count covers every edit, even when there are more than the list below shows.
    m_testSummary->setText(edits.isEmpty()
                               ? tr("No change on the open page.")
                               : tr("%n change(s) on the open page:", nullptr, edits.size()));
    // Each edit has two positions: source counts in m_pageText, cleaned counts in this text. They
    // drift apart as replacements change the length.
    const QString after = tried.text();
    for (int i = 0; i < edits.size() && i < ListedChanges; ++i) {
        const CleanedText::Edit &e = edits.at(i);
        const int line = m_pageText.leftRef(e.source).count(QLatin1Char('\n')) + 1;
        // The part before the change is cut to what exists, or the window would reach too far to
        // the right. With source 5 and length 3 it starts at 0 and takes 5 + 3 + 12 = 20; with
        // source 40 it starts at 28 and takes 27. mid() stops at the end of the text by itself.
        const QString before = m_pageText.mid(qMax(0, e.source - Context),
                                              qMin(e.source, Context) + e.sourceLength + Context);
        const QString shown = after.mid(qMax(0, e.cleaned - Context),
                                        qMin(e.cleaned, Context) + e.cleanedLength + Context);
        // Both excerpts go into a single arg() call, so a "%2" or "%3" in the page's own text is
        // not taken for a place marker.
        m_changes->addItem(tr("Line %1: %2 → %3").arg(line).arg(visible(before), visible(shown)));
    }
}

void CleaningRulesDialog::list_currentRowChanged(int row)
{
    if (!m_showing)
        _showRule(row);
}

// The check box is the one part of a rule edited in the list itself. The signal also comes when an
// item's text is set, hence the test of m_showing.
void CleaningRulesDialog::list_itemChanged(QListWidgetItem *item)
{
    if (m_showing)
        return;
    const int row = m_list->row(item);
    if (row >= 0 && row < m_rules.size())
        m_rules[row].isEnabled = item->checkState() == Qt::Checked;
}

// Copies all the fields into the current rule, whichever of them changed, then tries it again.
// isEnabled is left alone, since it belongs to the list's check box.
void CleaningRulesDialog::editor_changed()
{
    const int row = m_list->currentRow();
    if (m_showing || row < 0 || row >= m_rules.size())
        return;
    CleaningRule &rule = m_rules[row];
    rule.name = m_name->text();
    rule.pattern = m_pattern->text();
    rule.replacement = m_replacement->text();
    rule.isRegex = m_isRegex->isChecked();
    rule.scope = CleaningRule::Scope(m_scope->currentData().toInt());
    // The parsed list is not written back to the field, so a separator just typed stays there
    // while the next name is entered.
    rule.books = bookList(m_books->text());
    // setText on the item emits itemChanged, which is not a click on the check box.
    m_showing = true;
    m_list->item(row)->setText(rule.displayName());
    m_showing = false;
    _tryCurrent();
}

void CleaningRulesDialog::thisBook_clicked()
{
    // Replaces whatever books were entered. setText does not emit textEdited, so the rule is
    // updated by the call below.
    m_books->setText(m_book);
    editor_changed();
}

void CleaningRulesDialog::add_clicked()
{
    CleaningRule rule;
    rule.name = tr("New rule");
    m_rules.append(rule);
    // The new rule is last in the list and becomes current, ready for its pattern.
    _fillList(m_rules.size() - 1);
    m_pattern->setFocus();
}

void CleaningRulesDialog::remove_clicked()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_rules.size())
        return;
    m_rules.removeAt(row);
    // The rule that moves up into the gap becomes current. Removing row 2 of three selects row 1,
    // and removing the only rule gives -1, no selection.
    _fillList(qMin(row, m_rules.size() - 1));
}

// Shifts the current rule by the given number of rows; with no current row, or a target outside
// the list, nothing happens.
void CleaningRulesDialog::_move(int by)
{
    const int row = m_list->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= m_rules.size())
        return;
    m_rules.move(row, to);
    // The moved rule stays current, so repeated clicks carry the same rule further.
    _fillList(to);
}

void CleaningRulesDialog::moveUp_clicked()
{
    _move(-1);
}

void CleaningRulesDialog::moveDown_clicked()
{
    _move(1);
}

// Reads rules from a JSON file and appends the new ones to the working copy. They are collected in
// a separate vector first, so an error leaves m_rules as it was.
void CleaningRulesDialog::import_clicked()
{
    const QStringList files = ModalSeam::openFileNames(this, tr("Import Cleaning Rules"),
                                                       QDir::homePath(), tr("JSON files (*.json)"));
    if (files.isEmpty())
        return;
    QFile file(files.first());
    QVector<CleaningRule> imported;
    QString error;
    if (!file.open(QIODevice::ReadOnly))
        error = tr("The file cannot be read.");
    else
        CleaningRulesJson::read(file.readAll(), &imported, &error);
    if (!error.isEmpty()) {
        m_problem->setText(tr("Nothing was imported: %1").arg(error));
        return;
    }
    // A rule the list already has is not added twice.
    int added = 0;
    // The comparison also sees rules appended earlier in this loop, so one that occurs twice in
    // the file is added once. A different name alone does not make a rule new.
    for (CleaningRule rule : qAsConst(imported)) {
        const bool there =
            std::any_of(m_rules.cbegin(), m_rules.cend(), [&](const CleaningRule &r) {
                return r.pattern == rule.pattern && r.replacement == rule.replacement &&
                       r.isRegex == rule.isRegex && r.scope == rule.scope;
            });
        if (!there) {
            m_rules.append(rule);
            ++added;
        }
    }
    // Selects the first rule added: with five rules and two new ones, 7 - 2 = 5 is its row. If
    // none was added the current row is kept.
    _fillList(added > 0 ? m_rules.size() - added : m_list->currentRow());
    // Set after _fillList, whose trial would overwrite it.
    m_problem->setText(tr("%n rule(s) imported; they are kept once you save.", nullptr, added));
}

// Writes the rules as they stand in the dialog, unsaved edits included.
void CleaningRulesDialog::export_clicked()
{
    // A file dialog of its own, run through the seam like every dialog.
    QFileDialog chooser(this, tr("Export Cleaning Rules"),
                        QDir::homePath() + QStringLiteral("/rules.json"),
                        tr("JSON files (*.json)"));
    chooser.setObjectName(QStringLiteral("exportfile"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setDefaultSuffix(QStringLiteral("json"));
    if (ModalSeam::execDialog(&chooser) != QDialog::Accepted)
        return;
    const QString path = chooser.selectedFiles().value(0);
    if (path.isEmpty())
        return;
    // The numbering is done on a copy, so the file records the list's order while the rules being
    // edited keep their own values.
    QVector<CleaningRule> numbered = m_rules;
    for (int i = 0; i < numbered.size(); ++i)
        numbered[i].order = i;
    QFile file(path);
    const QByteArray json = CleaningRulesJson::write(numbered);
    // The steps run in this order and stop at the first failure. flush() hands over what QFile
    // still buffers, so a failure at that point is reported too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size() ||
        !file.flush())
        m_problem->setText(tr("The rules could not be written to %1.").arg(path));
}

// Asks every rule, switched on or off, and stops at the first that has a problem.
QString CleaningRulesDialog::_firstProblem()
{
    for (int i = 0; i < m_rules.size(); ++i) {
        const QString problem = m_rules.at(i).problem();
        if (!problem.isEmpty()) {
            // Selecting the row shows the rule in the editor, so the user lands on the one to
            // correct.
            m_list->setCurrentRow(i);
            m_problem->setText(problem);
            return problem;
        }
    }
    return QString();
}

// Checks, stores, announces and closes, in that order. If a check or the store fails, the dialog
// stays open with all edits intact.
void CleaningRulesDialog::save_clicked()
{
    if (!_firstProblem().isEmpty())
        return;
    QString error;
    if (!CleaningRuleStore().setRules(m_rules, &error)) {
        m_problem->setText(error);
        return;
    }
    // Sent only once the store has succeeded, so a receiver that reads the rules again gets the
    // new ones.
    emit rulesSaved();
    accept();
}
