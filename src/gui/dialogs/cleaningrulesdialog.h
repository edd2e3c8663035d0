// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

#include "core/cleaning/cleaningrule.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

// "Text Cleaning…": the user's replacement rules, listed in the order they apply, each switched
// on or off by its check box, edited beside the list and tried at once on the page that is open
// (every change it makes there is listed). Nothing is stored until "Save"; a rule whose pattern
// does not compile keeps the dialog open with the reason. Import and export go through JSON
// files (chosen through the modal seam); an imported file that does not read is refused whole.
class CleaningRulesDialog : public QDialog
{
    Q_OBJECT
public:
    // `book`: the open book's name (offered for "this book only"); `pageText`: the open page as
    // written, for trying rules on. Both may be empty.
    CleaningRulesDialog(const QString &book, const QString &pageText, QWidget *parent = nullptr);

    // The rules as edited, in their order.
    QVector<CleaningRule> rules() const { return m_rules; }

signals:
    // After "Save" has stored the rules: the page and the titles are to be cleaned again.
    void rulesSaved();

private slots:
    void list_currentRowChanged(int row);
    void list_itemChanged(QListWidgetItem *item);
    void editor_changed();
    void thisBook_clicked();
    void add_clicked();
    void remove_clicked();
    void moveUp_clicked();
    void moveDown_clicked();
    void import_clicked();
    void export_clicked();
    void save_clicked();

private:
    void _fillList(int current);
    void _showRule(int row);
    void _tryCurrent();
    void _move(int by);
    // The problem of the first rule that has one, made current; empty when there is none.
    QString _firstProblem();

    QString m_book;
    QString m_pageText;
    QVector<CleaningRule> m_rules;
    bool m_showing = false;

    QListWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_pattern = nullptr;
    QLineEdit *m_replacement = nullptr;
    QCheckBox *m_isRegex = nullptr;
    QComboBox *m_scope = nullptr;
    QLineEdit *m_books = nullptr;
    QPushButton *m_thisBook = nullptr;
    QLabel *m_problem = nullptr;
    QLabel *m_testSummary = nullptr;
    QListWidget *m_changes = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
};
