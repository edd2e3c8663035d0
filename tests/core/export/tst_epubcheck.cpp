// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/book/bookbrowser.h"
#include "core/export/bookexport.h"
#include "core/script/chineseconverter.h"
#include "core/settings/readerconfig.h"
#include "novelgen.h"

#include <memory>

// Exports checked by the real validator, EPUBCheck (Debian's epubcheck): the sample books, the
// novels beside the sources when they are there, generated GBK and Big5 books, a book without
// headings long enough to be cut into parts, titles made of markup, and a book shown in the
// other script. None may draw a fatal error, an error or a warning.
class TestEpubCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void validates_data();
    void validates();

private:
    struct Book {
        QString name;
        QString path;
        QString encoding; // as chosen in the library; empty: decided by the reader
        TextScript::Script script = TextScript::AsWritten;
    };
    struct Verdict {
        int fatals = -1;
        int errors = -1;
        int warnings = -1;
    };
    QString exportBook(const Book &book);
    bool runValidator(const QStringList &files);
    QString writeFile(const QString &name, const QByteArray &bytes);
    static Book book(const QString &name, const QString &path, const QString &encoding = QString(),
                     TextScript::Script script = TextScript::AsWritten)
    {
        return {name, path, encoding, script};
    }

    QTemporaryDir m_dir;
    QList<Book> m_books;
    QMap<QString, QString> m_exports;  // row name: the EPUB file, or why there is none
    QMap<QString, Verdict> m_verdicts; // EPUB file: what the validator said
    QString m_skip;                    // why nothing can be validated here
    QByteArray m_output;               // the validator's messages
};

namespace
{

// A traditional novel in Big5: chapters headed 第N回 with a title, lines drawn from prose
// written for this test.
QByteArray big5Novel(int chapters)
{
    static const char16_t *const Numerals = u"零一二三四五六七八九";
    static const char16_t *const Sentences[] = {
        u"　　那年冬天，雪下得特別大，鎮上的人都說這是三十年來最冷的一個冬天。",
        u"　　老張每天天還沒亮就起來，把門前的積雪掃乾淨，然後坐在爐邊喝茶。",
        u"　　「你們聽說了嗎？」賣豆腐的王大嬸壓低了聲音，「東邊那座橋斷了。」",
        u"　　孩子們並不在乎這些，他們在結了冰的河面上跑來跑去，笑聲傳得很遠。",
        u"　　直到傍晚，遠處才傳來馬車的聲音，車上坐著一位穿黑色長衫的先生。",
        u"　　他說自己是從京城來的，要在這裡住上一段時間，等春天再走。"};
    QString text = QStringLiteral("　　寒江雪\n　　楔子：一段舊事，從一場大雪說起。\n");
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        QString number;
        if (chapter >= 10) {
            if (chapter / 10 > 1)
                number += QChar(Numerals[chapter / 10]);
            number += QChar(u'十');
        }
        if (chapter % 10 || chapter < 10)
            number += QChar(Numerals[chapter % 10]);
        text += QStringLiteral("第%1回 風雪夜歸人\n").arg(number);
        for (int line = 0; line < 40; ++line)
            text += QString::fromUtf16(Sentences[(chapter * 7 + line) % 6]) + QLatin1Char('\n');
    }
    return QTextCodec::codecForName("Big5")->fromUnicode(text);
}

// Headings and lines made of what markup is made of.
const char *const MarkupBook = "前言 <b>粗</b> & 'x' \"y\"\n"
                               "第一章 <img src=x onerror=alert(1)>\n"
                               "正文 <script>alert('x')</script> &nbsp; &#0; ]]>\n"
                               "第二章 &amp; & <!-- 注释 -->\n"
                               "\x01\x02控制字符\x1b[0m\x7f\n"
                               "第三章 \"引号\" 'x' <?xml version=\"1.0\"?>\n"
                               "<![CDATA[ x ]]>\n"
                               "第四章 \xef\xbf\xbe\xef\xbf\xbf \xc2\x85 ]]>\n"
                               "完\n";

} // namespace

QString TestEpubCheck::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

void TestEpubCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("config"));
    ReaderConfig::Instance();

    const QString samples = QStringLiteral(QB_SOURCE_DIR "/data/sample/");
    m_books.append(book(QStringLiteral("sample"), samples + QStringLiteral("qingshan.txt")));
    m_books.append(
        book(QStringLiteral("sample in GBK"), samples + QStringLiteral("qingshan-gbk.txt")));
    if (ChineseConverter::isAvailable(TextScript::Traditional))
        m_books.append(book(QStringLiteral("sample shown in traditional characters"),
                            samples + QStringLiteral("qingshan.txt"), QString(),
                            TextScript::Traditional));
    // The novels kept beside the sources (../shared/samples), where the checkout has them.
    const QDir shared(QStringLiteral(QB_SOURCE_DIR "/../shared/samples"));
    for (const QString &file : shared.entryList({QStringLiteral("*.txt")}, QDir::Files))
        m_books.append(book(QStringLiteral("shared sample ") + file, shared.filePath(file)));

    NovelSpec gbk;
    gbk.seed = 7;
    gbk.gbk = true;
    gbk.crlf = true;
    gbk.targetBytes = 300 * 1024;
    gbk.bookName = QStringLiteral("生成");
    const QString gbkPath = m_dir.filePath(QStringLiteral("生成.txt"));
    QVERIFY(writeNovel(gbkPath, gbk));
    m_books.append(book(QStringLiteral("generated GBK novel"), gbkPath, QStringLiteral("GBK")));
    const QString big5Path = writeFile(QStringLiteral("寒江雪.txt"), big5Novel(30));
    QVERIFY(!big5Path.isEmpty());
    m_books.append(book(QStringLiteral("generated Big5 novel"), big5Path, QStringLiteral("Big5")));
    // Without headings, and long enough to be cut into parts.
    NovelSpec plain;
    plain.seed = 8;
    plain.headings = false;
    plain.targetBytes = 5 * EpubPartBytes / 2;
    const QString plainPath = m_dir.filePath(QStringLiteral("无题.txt"));
    QVERIFY(writeNovel(plainPath, plain));
    m_books.append(book(QStringLiteral("no headings, cut into parts"), plainPath));
    const QString markupPath = writeFile(QStringLiteral("标记.txt"), MarkupBook);
    QVERIFY(!markupPath.isEmpty());
    m_books.append(book(QStringLiteral("markup in titles and text"), markupPath));

    QStringList files;
    for (const Book &each : qAsConst(m_books)) {
        const QString exported = exportBook(each);
        m_exports.insert(each.name, exported);
        if (exported.endsWith(QLatin1String(".epub")))
            files.append(exported);
    }
    if (!runValidator(files) && m_skip.isEmpty())
        QFAIL(qPrintable(QStringLiteral("the validator did not run:\n") +
                         QString::fromLocal8Bit(m_output)));
}

QString TestEpubCheck::exportBook(const Book &given)
{
    const QString name = QFileInfo(given.path).baseName();
    BookSource book;
    book.name = name;
    book.path = given.path;
    book.encoding = given.encoding;
    BookBrowser browser(book);
    if (!browser.textCodec || browser.pageTitles.isEmpty())
        return QStringLiteral("the book could not be opened");
    BookExport source;
    source.bookName = browser.bookName;
    source.path = given.path;
    source.codec = browser.textCodec;
    source.pageTitles = browser.pageTitles;
    source.pagePositions = browser.pagePositions;
    source.script = given.script;
    if (given.script != TextScript::AsWritten) {
        const TextScript::Script script = given.script;
        source.pageText = [script](const QString &text) {
            return ChineseConverter::convert(text, script);
        };
        source.titleText = source.pageText;
    }
    const QString target = m_dir.filePath(QStringLiteral("%1.epub").arg(m_exports.size()));
    const EpubResult result = exportBookAsEpub(source, target);
    return result.status == EpubResult::Written ? target : result.error;
}

// EPUBCheck is a Java program; where the system cannot start a .jar by itself (no binfmt
// handler), it is started through java. All files are checked in one Java process where the
// JDK can run a source file, else one process each.
bool TestEpubCheck::runValidator(const QStringList &files)
{
    const QString command = QStandardPaths::findExecutable(QStringLiteral("epubcheck"));
    QString jar = command.isEmpty() ? QString() : QFileInfo(command).canonicalFilePath();
    if (!jar.endsWith(QLatin1String(".jar")))
        jar.clear();
    if (jar.isEmpty() && QFileInfo::exists(QStringLiteral("/usr/share/java/epubcheck.jar")))
        jar = QStringLiteral("/usr/share/java/epubcheck.jar");
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    if (command.isEmpty() && (jar.isEmpty() || java.isEmpty())) {
        m_skip = QStringLiteral("epubcheck is not installed (Debian package epubcheck)");
        return false;
    }
    // The client compiler alone: a short run of a large program starts seconds sooner.
    const QStringList javaOptions = {QStringLiteral("-XX:TieredStopAtLevel=1"),
                                     QStringLiteral("-XX:+UseSerialGC")};
    const auto run = [this](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(280000))
            process.kill();
        process.waitForFinished();
        const QByteArray out = process.readAll();
        m_output += out;
        return out;
    };
    static const QRegularExpression verdictLine(
        QStringLiteral("^EPUBCHECK (\\d+) (\\d+) (\\d+) (.+)$"),
        QRegularExpression::MultilineOption);
    if (!jar.isEmpty() && !java.isEmpty()) {
        const QByteArray out = run(
            java,
            javaOptions +
                QStringList{QStringLiteral("-cp"), jar,
                            QStringLiteral(QB_SOURCE_DIR "/tests/core/export/epubcheckall.java")} +
                files);
        auto match = verdictLine.globalMatch(QString::fromLocal8Bit(out));
        while (match.hasNext()) {
            const QRegularExpressionMatch line = match.next();
            m_verdicts.insert(line.captured(4), {line.captured(1).toInt(), line.captured(2).toInt(),
                                                 line.captured(3).toInt()});
        }
        if (!m_verdicts.isEmpty())
            return true;
    }
    // No compiler for the source file: the validator's own command line, once per file.
    static const QRegularExpression summary(
        QStringLiteral("Messages: (\\d+) fatals? / (\\d+) errors? / (\\d+) warnings?"));
    for (const QString &file : files) {
        const QByteArray out =
            jar.isEmpty() || java.isEmpty()
                ? run(command, {file})
                : run(java, javaOptions + QStringList{QStringLiteral("-jar"), jar, file});
        const QRegularExpressionMatch line = summary.match(QString::fromLocal8Bit(out));
        if (line.hasMatch())
            m_verdicts.insert(file, {line.captured(1).toInt(), line.captured(2).toInt(),
                                     line.captured(3).toInt()});
    }
    return !m_verdicts.isEmpty();
}

void TestEpubCheck::validates_data()
{
    QTest::addColumn<QString>("name");
    for (const Book &each : qAsConst(m_books))
        QTest::newRow(qPrintable(each.name)) << each.name;
}

void TestEpubCheck::validates()
{
    QFETCH(QString, name);
    const QString exported = m_exports.value(name);
    QVERIFY2(exported.endsWith(QLatin1String(".epub")), qPrintable(exported));
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QVERIFY2(m_verdicts.contains(exported),
             qPrintable(QStringLiteral("no verdict for %1:\n%2")
                            .arg(exported, QString::fromLocal8Bit(m_output))));
    const Verdict verdict = m_verdicts.value(exported);
    // The validator names the file in each of its messages.
    QStringList messages;
    for (const QString &line : QString::fromLocal8Bit(m_output).split(QLatin1Char('\n'))) {
        if (line.contains(exported) && !line.startsWith(QLatin1String("EPUBCHECK")))
            messages.append(line);
    }
    const QString said = messages.join(QLatin1Char('\n'));
    QVERIFY2(verdict.fatals == 0 && verdict.errors == 0 && verdict.warnings == 0,
             qPrintable(QStringLiteral("%1 fatal, %2 errors, %3 warnings:\n%4")
                            .arg(verdict.fatals)
                            .arg(verdict.errors)
                            .arg(verdict.warnings)
                            .arg(said)));
}

QTEST_GUILESS_MAIN(TestEpubCheck)
#include "tst_epubcheck.moc"
