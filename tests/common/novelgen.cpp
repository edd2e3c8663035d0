// SPDX-License-Identifier: GPL-3.0-or-later
#include "novelgen.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTextCodec>
#include <QVector>

#include <functional>

namespace
{

// Common characters, all in GB2312. The heading's own characters (第, the numerals and the
// unit words) are taken out at start-up, so that a body line or a chapter name can never
// turn into a heading by chance: every heading and every near miss is placed on purpose.
const char16_t PoolSource[] =
    u"的是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可"
    u"下而过天去能对小多然于心学么之都好看起发当没成只如事把还用想样作种开美总从无情己面最"
    u"女但现前些所同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高"
    u"已亲其进此话常与活正感见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全信重三"
    u"机工物气每并别真打太新比才便夫再书部水像眼等体却加电主界门利海受听表德少克代员许先"
    u"口由死安写性马光白或住难望教命花结乐色更拉东神记处让母父应直字场平报友关放至张认接告"
    u"入笑内英军候民岁往何度山觉路带万男边风解叫任金快原吃妈变通师立象数四失满战远格士音轻"
    u"目条呢病始达深完今提求清王化空业思切怎非找片罗钱吗语元喜曾离飞科言干流欢约各即指合"
    u"反题必该论交终林请医晚制球决传画保读运及则房早院量苦火布品近坐产答星精视五连司巴奇"
    u"管类未朋且婚台夜青北队久乎越观落尽形影红爸百令周吧识步希亚术留市半热送兴造谈容极随演"
    u"收首根讲整式取照办强石古华拿计您装似足双妻尼转诉米称丽客南领节衣站黑刻统断福城故历惊"
    u"脸选包紧争另建维绝树系伤示愿持千史谁准联妇纪基买志静阿诗独复痛消社算义竟确酒需单治卡"
    u"幸兰念举仅钟怕共毛句息功官待究跟穿室易游程号居考突皮哪费倒价图具刚脑永歌响商礼细专黄"
    u"块脚味灵改据般破引食仍存众注笔甚某沉血备习校默务土微娘须试怀料调广苏显赛查密议底列"
    u"富梦错座参八除跑亮假印设线温虽掉京初养香停际致阳纸李纳验助激够严证帝饭忘趣支春集丈木"
    u"研班普导顿睡展跳获艺六波察群皇段急庭创区奥器谢弟店否害草排背止组州朝封睛板角况曲馆育"
    u"忙质河续哥呼若推境遇雨标姐充围案伦护冷警贝著雪索剧啊船险烟依斗值帮汉慢佛肯闻唱沙局伯"
    u"族低玩资屋击速顾泪洲团圣旁堂兵七露园牛哭旅街劳型烈姑陈莫鱼异抱宝权鲁简态级票怪寻杀律"
    u"胜份汽右洋范床舞秘午登楼贵吸责例追较职属渐左录丝牙党继托赶章智冲叔镜";

const char16_t Punctuation[] = u"，。！？、；：“”";

// 第 as running text uses it ("the first time", "the next day"): in real novels about one
// body line in ten holds one, so a paging that only decodes lines with 第 meets them often.
const char16_t *const OrdinalWords[] = {u"第一次",   u"第二天", u"第三个", u"第一眼", u"次第",
                                        u"第二回合", u"第几",   u"第五名", u"第十年", u"府第"};

// A few separator lines as novels use them between scenes.
const char16_t *const Separators[] = {u"＊＊＊＊＊＊", u"——————", u"------", u"☆☆☆", u"=========="};

// Chapter sizes are decided on the text's UTF-8 size, so that the GBK book tells the same
// story. A CJK character is 3 bytes in UTF-8 and 2 in GBK, ASCII 1 in both: the GBK chapter
// is at least two thirds of the UTF-8 one, hence the lower bound of 4.5 KB. A chapter stops at
// the first line past its target; a line is at most about 0.9 KB, so the upper bound keeps
// every chapter under 15 KB.
constexpr qint64 MinChapterTarget = 4608;
constexpr qint64 MaxChapterTarget = 14 * 1024;
constexpr int MaxLongLines = 3;
constexpr int IndentUtf8Size = 6;
// Over 1 MiB in GBK, under 2 MiB in UTF-8.
constexpr int LongLineChars = 540 * 1000;

// splitmix64: small, fast and the same on every platform, unlike std::rand.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    qint64 range(qint64 low, qint64 high) { return low + qint64(next() % quint64(high - low + 1)); }
    bool chance(int percent) { return range(0, 99) < percent; }

private:
    quint64 m_state;
};

QString zhNumber(int n)
{
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    static const QString places = QStringLiteral(" 十百千");
    if (n == 0)
        return digits.left(1);
    if (n >= 10000) {
        QString text = zhNumber(n / 10000) + QChar(0x4E07); // 万
        const int rest = n % 10000;
        if (rest != 0)
            text += (rest < 1000 ? digits.left(1) : QString()) + zhNumber(rest);
        return text;
    }
    if (n >= 10 && n < 20)
        return QChar(0x5341) + (n % 10 ? QString(digits.at(n % 10)) : QString()); // 十
    QString text;
    bool pendingZero = false;
    for (int place = 3; place >= 0; --place) {
        int divisor = 1;
        for (int i = 0; i < place; ++i)
            divisor *= 10;
        const int digit = (n / divisor) % 10;
        if (digit == 0) {
            pendingZero = !text.isEmpty();
            continue;
        }
        if (pendingZero)
            text += digits.at(0);
        pendingZero = false;
        text += digits.at(digit);
        if (place > 0)
            text += places.at(place);
    }
    return text;
}

QString formalNumber(const QString &simple)
{
    static const QString from = QStringLiteral("一二三四五六七八九十百千");
    static const QString to = QStringLiteral("壹贰叁肆伍陆柒捌玖拾佰仟");
    QString text = simple;
    for (QChar &c : text) {
        const int i = from.indexOf(c);
        if (i >= 0)
            c = to.at(i);
    }
    return text;
}

QString fullWidthDigits(int n)
{
    QString text = QString::number(n);
    for (QChar &c : text)
        c = QChar(0xFF10 + (c.unicode() - '0'));
    return text;
}

using Sink = std::function<bool(const QByteArray &)>;

class Generator
{
public:
    Generator(const NovelSpec &spec, NovelInfo *info, Sink sink)
        : m_spec(spec), m_info(info), m_sink(std::move(sink)), m_random(spec.seed ^ 0x51A7C0DEULL),
          m_codec(QTextCodec::codecForName(spec.gbk ? "GBK" : "UTF-8"))
    {
        QSet<QChar> banned;
        for (const QChar c : QStringLiteral(
                 "第零一二三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟两〇章卷回部节集篇"))
            banned.insert(c);
        QSet<QChar> seen;
        for (const char16_t *p = PoolSource; *p; ++p) {
            const QChar c(*p);
            if (banned.contains(c) || seen.contains(c) || !m_codec->canEncode(c))
                continue;
            seen.insert(c);
            m_pool.append(c);
            m_poolBytes.append(encode(QString(c)));
        }
        for (const char16_t *p = Punctuation; *p; ++p)
            m_punctuationBytes.append(encode(QString(QChar(*p))));
        for (const char16_t *word : OrdinalWords) {
            const QString text = QString::fromUtf16(word);
            m_ordinalWords.append({encode(text), text.size()});
        }
        m_indent = encode(QStringLiteral("\u3000\u3000"));
        m_eol = spec.crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
        if (m_info)
            *m_info = NovelInfo();
    }

    bool run()
    {
        writePreamble();
        do {
            writeChapter();
            if (!flush())
                return false;
        } while (m_written - m_longLineBytes < m_spec.targetBytes);
        return flush();
    }

private:
    QByteArray encode(const QString &text) const
    {
        return m_spec.gbk ? m_codec->fromUnicode(text) : text.toUtf8();
    }

    qint64 position() const { return m_written + m_buffer.size(); }

    bool flush()
    {
        if (m_buffer.isEmpty())
            return true;
        const bool ok = m_sink(m_buffer);
        m_written += m_buffer.size();
        m_buffer.clear();
        if (m_info)
            m_info->bytes = m_written;
        return ok;
    }

    // textSize: the line's size in UTF-8, whatever the encoding written.
    void appendLine(const QByteArray &bytes, qint64 textSize)
    {
        m_textSize += textSize + m_eol.size();
        m_buffer += bytes;
        m_buffer += m_eol;
        if (m_info)
            ++m_info->lines;
    }

    void appendText(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        appendLine(m_spec.gbk ? m_codec->fromUnicode(text) : utf8, utf8.size());
    }

    void appendBlank(bool indented)
    {
        appendLine(indented ? m_indent : QByteArray(), indented ? IndentUtf8Size : 0);
    }

    QString poolText(int count)
    {
        QString text;
        text.reserve(count);
        for (int i = 0; i < count; ++i)
            text += m_pool.at(int(m_random.range(0, m_pool.size() - 1)));
        return text;
    }

    // A body line straight from the pre-encoded characters: this is most of the bytes.
    void appendBodyLine(int characters)
    {
        QByteArray line = m_indent;
        line.reserve(line.size() + characters * 3);
        // Never first: a line that began with 第 after its indent could be a heading.
        const int ordinalAt = m_random.chance(10) ? int(m_random.range(1, characters - 5)) : -1;
        int sinceMark = 0;
        for (int i = 0; i < characters; ++i) {
            if (i == ordinalAt) {
                const Ordinal &word =
                    m_ordinalWords.at(int(m_random.range(0, m_ordinalWords.size() - 1)));
                line += word.bytes;
                i += word.characters - 1;
                sinceMark += word.characters;
            } else if (sinceMark > 6 && i + 1 < characters && m_random.chance(8)) {
                line +=
                    m_punctuationBytes.at(int(m_random.range(0, m_punctuationBytes.size() - 1)));
                sinceMark = 0;
            } else {
                line += m_poolBytes.at(int(m_random.range(0, m_poolBytes.size() - 1)));
                ++sinceMark;
            }
        }
        appendLine(line, IndentUtf8Size + characters * 3); // pool and punctuation: 3 bytes each
    }

    void appendLongLine(bool startsLikeHeading)
    {
        const int characters = LongLineChars + int(m_random.range(0, 100 * 1000));
        // Too long to be a heading, however it begins.
        QByteArray line = startsLikeHeading ? encode(QStringLiteral("第一章")) : m_indent;
        line.reserve(line.size() + characters * 3);
        for (int i = 0; i < characters; ++i)
            line += m_poolBytes.at(int(m_random.range(0, m_poolBytes.size() - 1)));
        const qint64 textSize = qint64(characters) * 3 + (startsLikeHeading ? 9 : IndentUtf8Size);
        m_longLineBytes += line.size() + m_eol.size();
        m_longLineText += textSize + m_eol.size();
        appendLine(line, textSize);
        ++m_longLines;
        if (m_info)
            ++m_info->longLines;
    }

    void writePreamble()
    {
        const QString title = m_spec.bookName.isEmpty() ? poolText(4) : m_spec.bookName;
        appendText(QStringLiteral("《%1》").arg(title));
        appendText(QStringLiteral("作者：") + poolText(3));
        appendBlank(false);
        appendText(QStringLiteral("内容简介："));
        const int lines = int(m_random.range(2, 6));
        for (int i = 0; i < lines; ++i)
            appendBodyLine(int(m_random.range(20, 300)));
        appendBlank(false);
    }

    // One accepted heading for chapter n: the line as written and the title paging shows.
    void appendHeading(int n)
    {
        const QString zh = zhNumber(n);
        // The unit word must stand within eleven places of 第; long numerals use digits.
        const bool zhFits = zh.size() <= 9;
        const QString name = poolText(int(m_random.range(2, 8)));
        QString title;
        switch (m_random.range(0, 11)) {
        case 0:
        case 1:
            title = zhFits ? QStringLiteral("第%1章 %2").arg(zh, name)
                           : QStringLiteral("第%1章 %2").arg(n).arg(name);
            break;
        case 2:
            title = QStringLiteral("第%1回").arg(n);
            break;
        case 3:
            title = QStringLiteral("第%1章").arg(fullWidthDigits(n)) +
                    (m_random.chance(50) ? QStringLiteral("　") + name : QString());
            break;
        case 4:
            title = QStringLiteral("第 %1 卷 %2").arg(n).arg(name);
            break;
        case 5:
            title = zhFits ? QStringLiteral("第%1部分").arg(zh) : QStringLiteral("第%1部分").arg(n);
            break;
        case 6:
            title = zhFits ? QStringLiteral("第%1回 %2").arg(zh, name)
                           : QStringLiteral("第%1回 %2").arg(n).arg(name);
            break;
        case 7:
            title = m_random.chance(30) ? QStringLiteral("第章 ") + name
                                        : QStringLiteral("第%1节 %2").arg(n).arg(name);
            break;
        case 8: // the unit word at the last place the test looks at
            title = QStringLiteral("第%1章%2").arg(n, 10, 10, QLatin1Char('0')).arg(name);
            break;
        case 9: // white space between 第, the number and the unit word
            title = m_random.chance(50) ? QStringLiteral("第\t%1\t集").arg(n)
                                        : QStringLiteral("第　%1　篇 %2").arg(n).arg(name);
            break;
        case 10:
            title = zhFits ? QStringLiteral("第%1篇 %2").arg(formalNumber(zh), name)
                           : QStringLiteral("第%1篇 %2").arg(n).arg(name);
            break;
        default: { // exactly the longest line the test accepts
            title = QStringLiteral("第%1章").arg(n);
            title += poolText(50 - title.size());
            break;
        }
        }

        QString line = title;
        if (!m_spec.bookName.isEmpty() && m_random.chance(15))
            line = m_spec.bookName + (m_random.chance(50) ? QStringLiteral(" ") : QString()) + line;
        static const char16_t *const Leading[] = {u"", u"", u"", u"　　", u"  ", u"\t", u" 　"};
        static const char16_t *const Trailing[] = {u"", u"", u"", u" ", u"　", u" \t"};
        line = QString::fromUtf16(Leading[m_random.range(0, 6)]) + line +
               QString::fromUtf16(Trailing[m_random.range(0, 5)]);

        if (m_info) {
            m_info->titles.append(title);
            m_info->positions.append(position());
        }
        appendText(line);
    }

    // A line that starts like a heading, or holds one, but which the test rejects.
    void appendNearMiss(int n)
    {
        const QString name = poolText(int(m_random.range(2, 10)));
        QString line;
        switch (m_random.range(0, 13)) {
        case 0:
            line = QStringLiteral("第三者") + name;
            break;
        case 1:
            line = QStringLiteral("第一次") + name;
            break;
        case 2:
            line = m_random.chance(50) ? QStringLiteral("第十")
                                       : QStringLiteral("第%1").arg(zhNumber(n));
            break;
        case 3:
            line = QStringLiteral("第两章 ") + name;
            break;
        case 4:
            line = QStringLiteral("第一〇章 ") + name;
            break;
        case 5: { // one character over the limit
            line = QStringLiteral("第一章");
            line += poolText(51 - line.size());
            break;
        }
        case 6: { // a body line that mentions a chapter
            const QString before = poolText(int(m_random.range(10, 40)));
            line = QStringLiteral("\u3000\u3000") + before +
                   QStringLiteral("第%1章").arg(zhNumber(n)) +
                   poolText(int(m_random.range(10, 40)));
            break;
        }
        case 7: // the unit word one place too far
            line = QStringLiteral("第12345678901章 ") + name;
            break;
        case 8:
            line = QStringLiteral("第 一 二 三 四 五 章");
            break;
        case 9:
            line = QStringLiteral("第萬章 ") + name;
            break;
        case 10:
            line = m_random.chance(50) ? QStringLiteral("第") : QStringLiteral("Chapter %1").arg(n);
            break;
        case 11:
            line = QStringLiteral("（第%1章）").arg(zhNumber(n));
            break;
        case 12:
            if (!m_spec.bookName.isEmpty() && m_spec.bookName.toUpper() != m_spec.bookName) {
                line = m_spec.bookName.toUpper() + QStringLiteral(" 第一章 ") + name;
                break;
            }
            Q_FALLTHROUGH();
        default:
            line = QStringLiteral("第%1次%2").arg(zhNumber(n), name);
            break;
        }
        if (line.startsWith(QChar(0x7B2C)) && m_random.chance(30))
            line = QStringLiteral("\u3000\u3000") + line;
        if (m_info)
            ++m_info->nearMisses;
        appendText(line);
    }

    void writeChapter()
    {
        ++m_chapter;
        const qint64 start = m_textSize;
        const qint64 target = m_random.range(MinChapterTarget, MaxChapterTarget);
        if (m_spec.headings)
            appendHeading(m_chapter);
        if (m_random.chance(40))
            appendBlank(false);

        if (m_spec.longLines && m_longLines < MaxLongLines &&
            m_textSize - m_longLineText >= m_longLines * (m_spec.targetBytes / MaxLongLines))
            appendLongLine(m_longLines == 1);

        while (m_textSize - start < target) {
            const int kind = int(m_random.range(0, 99));
            if (kind < 8)
                appendBlank(kind < 3);
            else if (kind < 12)
                appendNearMiss(m_chapter);
            else if (kind < 13)
                appendText(QString::fromUtf16(Separators[m_random.range(0, 4)]));
            else
                appendBodyLine(int(m_random.range(20, 300)));
        }
    }

    NovelSpec m_spec;
    NovelInfo *m_info;
    Sink m_sink;
    Random m_random;
    QTextCodec *m_codec;
    QVector<QChar> m_pool;
    QVector<QByteArray> m_poolBytes;
    QVector<QByteArray> m_punctuationBytes;
    struct Ordinal {
        QByteArray bytes;
        int characters;
    };
    QVector<Ordinal> m_ordinalWords;
    QByteArray m_indent;
    QByteArray m_eol;
    QByteArray m_buffer;
    qint64 m_written = 0;
    qint64 m_textSize = 0; // UTF-8 size of everything appended, which drives every decision
    qint64 m_longLineText = 0;
    int m_chapter = 0;
    int m_longLines = 0;
    qint64 m_longLineBytes = 0;
};

} // namespace

QByteArray generateNovel(const NovelSpec &spec, NovelInfo *info)
{
    QByteArray novel;
    novel.reserve(int(qMin<qint64>(spec.targetBytes + 64 * 1024, 1 << 30)));
    Generator(spec, info, [&novel](const QByteArray &bytes) {
        novel += bytes;
        return true;
    }).run();
    return novel;
}

bool writeNovel(const QString &path, const NovelSpec &spec, NovelInfo *info)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = Generator(spec, info, [&file](const QByteArray &bytes) {
                             return file.write(bytes) == bytes.size();
                         }).run();
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
