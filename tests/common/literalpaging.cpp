// SPDX-License-Identifier: GPL-3.0-or-later
#include "literalpaging.h"

#include <QFile>
#include <QTextCodec>

#include "core/chapters/headingrules.h"

// Builds a book's page table in one forward pass, appending to both lists together so that a title
// and its byte position share an index.
PageTable literalPaging(const QString &fileName, QTextCodec *codec, const QString &bookName,
                        HeadingRule rule)
{
    PageTable table;
    QFile file(fileName);
    if (!codec || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    table.titles.append(QStringLiteral("First Page"));
    table.positions.append(0);
    do {
        // Taken before readLine moves on, so a page starts at its raw line, ahead of any white
        // space or book name cut from the title.
        const qint64 position = file.pos();
        QString line = codec->toUnicode(file.readLine()).trimmed();
        HeadingRule lineRule = rule;
        // An empty book name matches here, cuts nothing and leaves the caller's rule in force.
        if (line.startsWith(bookName))
            line = line.mid(bookName.size()).trimmed();
        else if (line.startsWith(bookName, Qt::CaseInsensitive))
            lineRule = HeadingRule::Standard;
        if (is_heading(line, lineRule)) {
            table.titles.append(line);
            table.positions.append(position);
        }
    } while (!file.atEnd());
    return table;
}
