// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/bookexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QTextDecoder>

#include "core/book/bookfingerprint.h"
#include "core/cleaning/textcleaner.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// Common characters that the two scripts write differently, each simplified one at the place of
// its traditional form. None of them is used in text of the other script.
const char16_t *const SimplifiedOnly =
    u"们这说国会来时个为对过还学开关见长门问间听东车头实现经进动话当样点从边给气没让员题应认将书区"
    u"岛马鸟鱼龙爱难飞电业两严乐习买卖乱亲仅众传伤体儿击刚则别刘办务发变号吗围图场坏声处备夺奋妈孙"
    u"宁宝导层岁师帮带广庄库张归录总恶惊战扑执扫护报担拥挡据换损摇数无旧显晓术机杀杂权条极构枪树桥"
    u"梦检欢毕汉汤泪浅济热灯灵烟爷状独环尽监盘确离种积称穷笔节类红约级纪线练组细终结绝统继续维网罗"
    u"职联脑脸艺苏药获虽观规视觉计训议记讲许论设证评识诉词试诗该语误请读谁调谈谢负财责败货质贵费资"
    u"赶轻载较辆输达运远连迟选遗释钱铁银错锁镇闭闻阅队阳阴阵阶际陆险随隐雾静顺须顾领颜风饭饮馆驾验"
    u"骑鸡齐";
const char16_t *const TraditionalOnly =
    u"們這說國會來時個為對過還學開關見長門問間聽東車頭實現經進動話當樣點從邊給氣沒讓員題應認將書區"
    u"島馬鳥魚龍愛難飛電業兩嚴樂習買賣亂親僅眾傳傷體兒擊剛則別劉辦務發變號嗎圍圖場壞聲處備奪奮媽孫"
    u"寧寶導層歲師幫帶廣莊庫張歸錄總惡驚戰撲執掃護報擔擁擋據換損搖數無舊顯曉術機殺雜權條極構槍樹橋"
    u"夢檢歡畢漢湯淚淺濟熱燈靈煙爺狀獨環盡監盤確離種積稱窮筆節類紅約級紀線練組細終結絕統繼續維網羅"
    u"職聯腦臉藝蘇藥獲雖觀規視覺計訓議記講許論設證評識訴詞試詩該語誤請讀誰調談謝負財責敗貨質貴費資"
    u"趕輕載較輛輸達運遠連遲選遺釋錢鐵銀錯鎖鎮閉聞閱隊陽陰陣階際陸險隨隱霧靜順須顧領顏風飯飲館駕驗"
    u"騎雞齊";

// The bytes from the book's start that tell its script.
constexpr qint64 ScriptSampleBytes = 256 * 1024;
// A first page at most this long is read before the export to see whether it holds any text.
constexpr qint64 BlankFirstPageBytes = 64 * 1024;

QString readFailure(const BookExport &book)
{
    return EpubWriter::tr("The book “%1” could not be read.")
        .arg(QDir::toNativeSeparators(book.path));
}

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// A piece of the file that becomes one document: a whole page, or a part of a long one.
struct DocumentPlan {
    int page = 0;
    qint64 start = 0;
    qint64 length = 0;
    bool firstOfPage = true;
    bool lastOfPage = true;
};

// Reads the planned pieces in order, decoding each page with one decoder, so that a character
// cut between two parts is read whole; the end of a part's last line goes with the next part.
class DocumentReader
{
public:
    DocumentReader(const BookExport &book, std::vector<DocumentPlan> plan)
        : m_book(book), m_plan(std::move(plan)), m_file(book.path)
    {
    }

    bool open() { return m_file.open(QIODevice::ReadOnly); }
    int count() const { return int(m_plan.size()); }

    bool next(EpubDocument &document, QString *error)
    {
        if (m_next >= m_plan.size()) {
            *error = readFailure(m_book);
            return false;
        }
        const DocumentPlan &piece = m_plan[m_next++];
        QByteArray bytes;
        if (piece.length > 0) {
            if (!m_file.seek(piece.start)) {
                *error = readFailure(m_book);
                return false;
            }
            bytes = m_file.read(piece.length);
            if (bytes.size() != piece.length && m_file.error() != QFileDevice::NoError) {
                *error = readFailure(m_book);
                return false;
            }
        }
        if (piece.firstOfPage) {
            m_decoder.reset(m_book.codec->makeDecoder());
            m_carried.clear();
        }
        QString text = m_carried + m_decoder->toUnicode(bytes);
        m_carried.clear();
        if (!piece.lastOfPage) {
            const int lineEnd = text.lastIndexOf(QLatin1Char('\n'));
            if (lineEnd >= 0) {
                m_carried = text.mid(lineEnd + 1);
                text.truncate(lineEnd + 1);
            }
        }
        const QString title = m_book.pageTitles.at(piece.page);
        if (piece.firstOfPage) {
            if (piece.page == 0 && text.startsWith(QChar(0xfeff)))
                text.remove(0, 1);
            else if (piece.page > 0)
                dropHeadingLine(text, title);
        }
        document.title = m_book.titleText ? m_book.titleText(title) : title;
        document.text = m_book.pageText ? m_book.pageText(text) : text;
        document.continued = !piece.firstOfPage;
        return true;
    }

private:
    // A page starts with its heading line, which the document shows as its heading: the line
    // goes when it is the one the title was made from (trimmed, the book's name in front of it
    // cut). A page that starts elsewhere keeps its first line.
    void dropHeadingLine(QString &text, const QString &title) const
    {
        const int lineEnd = text.indexOf(QLatin1Char('\n'));
        QString line = (lineEnd < 0 ? text : text.left(lineEnd)).trimmed();
        if (!m_book.bookName.isEmpty() && line.startsWith(m_book.bookName))
            line = line.mid(m_book.bookName.size()).trimmed();
        if (line == title)
            text.remove(0, lineEnd < 0 ? text.size() : lineEnd + 1);
    }

    const BookExport &m_book;
    std::vector<DocumentPlan> m_plan;
    size_t m_next = 0;
    QFile m_file;
    std::unique_ptr<QTextDecoder> m_decoder;
    QString m_carried;
};

// Whether the first page holds nothing to read (a book that opens with a heading), read only
// when it is short.
bool firstPageIsBlank(const BookExport &book, QFile &file, qint64 length)
{
    if (length > BlankFirstPageBytes)
        return false;
    if (length <= 0)
        return true;
    if (!file.seek(0))
        return false;
    QString text = book.codec->toUnicode(file.read(length));
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return isBlank(text);
}

QString bookLanguage(const BookExport &book, QFile &file)
{
    switch (book.script) {
    case TextScript::Simplified:
        return QStringLiteral("zh-CN");
    case TextScript::Traditional:
        return QStringLiteral("zh-TW");
    case TextScript::AsWritten:
        break;
    }
    if (!file.seek(0))
        return QStringLiteral("zh-CN");
    const std::unique_ptr<QTextDecoder> decoder(book.codec->makeDecoder());
    return chineseLanguageTag(decoder->toUnicode(file.read(ScriptSampleBytes)));
}

} // namespace

QString chineseLanguageTag(const QString &text)
{
    static const QString simplified = QString::fromUtf16(SimplifiedOnly);
    static const QString traditional = QString::fromUtf16(TraditionalOnly);
    int simplifiedCount = 0;
    int traditionalCount = 0;
    for (const QChar c : text) {
        if (c.unicode() < 0x4e00)
            continue;
        if (simplified.contains(c))
            ++simplifiedCount;
        else if (traditional.contains(c))
            ++traditionalCount;
    }
    return traditionalCount > simplifiedCount ? QStringLiteral("zh-TW") : QStringLiteral("zh-CN");
}

EpubResult exportBookAsEpub(const BookExport &book, const QString &target,
                            const EpubWriter::Progress &progress, const std::atomic<bool> *cancel)
{
    EpubResult result;
    QFile file(book.path);
    const int pages = book.pageTitles.size();
    if (!book.codec || pages == 0 || book.pagePositions.size() != pages ||
        !file.open(QIODevice::ReadOnly)) {
        result.error = readFailure(book);
        return result;
    }
    const qint64 size = file.size();
    const QString fingerprint = bookFingerprint(file);
    if (fingerprint.isEmpty()) {
        result.error = readFailure(book);
        return result;
    }

    // Each page from its first byte to the next page's, cut into parts of about EpubPartBytes.
    // Positions past the end of a file that shrank since it was paged give empty pages.
    std::vector<DocumentPlan> plan;
    for (int page = 0; page < pages; ++page) {
        const qint64 start = qBound(qint64(0), book.pagePositions.at(page), size);
        const qint64 end =
            page + 1 < pages ? qBound(start, book.pagePositions.at(page + 1), size) : size;
        if (page == 0 && pages > 1 && firstPageIsBlank(book, file, end - start))
            continue;
        const qint64 parts = qMax(qint64(1), (end - start + EpubPartBytes - 1) / EpubPartBytes);
        for (qint64 part = 0; part < parts; ++part) {
            DocumentPlan piece;
            piece.page = page;
            piece.start = start + part * EpubPartBytes;
            piece.length = qMin(EpubPartBytes, end - piece.start);
            piece.firstOfPage = part == 0;
            piece.lastOfPage = part == parts - 1;
            plan.push_back(piece);
        }
    }

    EpubMetadata metadata;
    metadata.title = book.bookName;
    metadata.language = bookLanguage(book, file);
    metadata.identifier = EpubWriter::identifierFor(fingerprint);
    file.close();

    DocumentReader reader(book, std::move(plan));
    if (!reader.open()) {
        result.error = readFailure(book);
        return result;
    }
    const EpubWriter writer(metadata, book.style);
    return writer.write(
        target, reader.count(),
        [&reader](EpubDocument &document, QString *error) { return reader.next(document, error); },
        progress, cancel);
}

void showAsTheReaderDoes(BookExport &book, std::shared_ptr<const TextCleaner> cleaner,
                         TextScript::Script script,
                         std::function<void(const CleanedText &)> stopped)
{
    book.script = script;
    const auto shown = [script, stopped](const CleanedText &cleaned) {
        if (stopped && !cleaned.stoppedRules().isEmpty())
            stopped(cleaned);
        return script == TextScript::AsWritten ? cleaned.text()
                                               : ChineseConverter::convert(cleaned.text(), script);
    };
    if (script != TextScript::AsWritten || cleaner->cleansText())
        book.pageText = [cleaner, shown](const QString &text) {
            return shown(cleaner->cleanPage(text));
        };
    if (script != TextScript::AsWritten || cleaner->cleansTitles())
        book.titleText = [cleaner, shown](const QString &title) {
            return shown(cleaner->cleanTitle(title));
        };
}
