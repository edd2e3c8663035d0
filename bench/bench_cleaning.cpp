// SPDX-License-Identifier: GPL-3.0-or-later
// Showing a page with text cleaning on: a page of 20,000 characters cleaned by 30 enabled rules
// (ten of them regular expressions) and shown by the page view given them (TextContent::
// setCleaner, then setText and the layout of its document), against the same page shown by a
// view with no rules, in the same run. The page carries the notices download sites add, so the
// rules have work to do. Also printed: the page shown with the rules, every typesetting option
// and a text column; the cleaning alone, and the paragraph typesetting alone.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include "benchsupport.h"
#include "core/cleaning/textcleaner.h"
#include "core/cleaning/typesetting.h"
#include "gui/reading/textcontent.h"
#include "novelgen.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{

void layOut(TextContent *edit)
{
    edit->document()->documentLayout()->documentSize();
    QApplication::processEvents();
}

CleaningRule rule(const char *pattern, const char *replacement, bool isRegex)
{
    CleaningRule r;
    r.name = QString::fromUtf8(pattern);
    r.pattern = QString::fromUtf8(pattern);
    r.replacement = QString::fromUtf8(replacement);
    r.isRegex = isRegex;
    return r;
}

// Twenty plain rules and ten expressions of the kinds readers collect: notices, slogans,
// mistyped words, punctuation, and the shipped examples.
QVector<CleaningRule> thirtyRules()
{
    QVector<CleaningRule> rules;
    const char *const plain[][2] = {
        {"【求月票】", ""},   {"【求推荐票】", ""},   {"（求收藏）", ""},     {"（本章完）", ""},
        {"最新章节请到", ""}, {"请记住本站域名", ""}, {"手机版阅读网址", ""}, {"天才一秒记住", ""},
        {"笔趣阁", ""},       {"顶点小说", ""},       {"百度搜索", ""},       {"无弹窗", ""},
        {"更新最快", ""},     {"ｗｗｗ", "www"},      {"。。", "。"},         {"，，", "，"},
        {"的的", "的"},       {"〇", "零"},           {"&nbsp;", " "},        {"溜达", "遛达"}};
    for (const auto &p : plain)
        rules << rule(p[0], p[1], false);
    QVector<CleaningRule> examples = CleaningRule::shippedExamples();
    for (CleaningRule &r : examples) {
        r.isEnabled = true;
        rules << r;
    }
    const char *const expressions[][2] = {
        {"[ \\t]+$", ""},
        {"(?:https?://)?(?:www|m|wap)\\.[a-z0-9-]+\\.(?:com|net|org|cc)", ""},
        {"第([0-9]+)章\\s*求票", "第$1章"},
        {"[（(]本章未完，请翻页[）)]", ""}};
    for (const auto &p : expressions)
        rules << rule(p[0], p[1], true);
    for (int i = 0; i < rules.size(); ++i)
        rules[i].order = i;
    return rules;
}

// A page of `characters` characters cut at a line end, with a notice line every 10 lines and
// a note at the end of some paragraphs.
QString page(int characters)
{
    NovelSpec spec;
    spec.headings = false;
    spec.targetBytes = characters * 4;
    const QStringList lines = QString::fromUtf8(generateNovel(spec)).split(QLatin1Char('\n'));
    const QStringList notices = {QStringLiteral("本书由XX网首发，请勿转载！"),
                                 QStringLiteral("天涯在线书库《www.tianyabook.com》"),
                                 QStringLiteral("手机用户请浏览 m.xxx.com 阅读"),
                                 QStringLiteral("书友QQ群：123456789"),
                                 QStringLiteral("最新章节请到笔趣阁【求月票】")};
    QString text;
    for (int i = 0; i < lines.size() && text.size() < characters; ++i) {
        QString line = lines.at(i);
        if (i % 10 == 3)
            line = notices.at((i / 10) % notices.size());
        else if (i % 7 == 5)
            line += QStringLiteral("（未完待续）");
        text += line + QLatin1Char('\n');
    }
    const int cut = text.lastIndexOf(QLatin1Char('\n'), characters - 1);
    return text.left(cut + 1);
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useWindowProfile();
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    const int runs =
        smoke ? 3 : Bench::takeOption(args, QStringLiteral("--runs"), QStringLiteral("41")).toInt();
    if (runs < 1 || !args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_cleaning [--smoke] [--runs N]\n");
        return 2;
    }

    const QString text = page(smoke ? 2000 : 20000);
    const QVector<CleaningRule> rules = thirtyRules();
    const int expressions = int(std::count_if(rules.cbegin(), rules.cend(),
                                              [](const CleaningRule &r) { return r.isRegex; }));
    const auto cleaner = std::make_shared<const TextCleaner>(rules, QStringLiteral("bench"));

    // Three views side by side, as the reader would have them: no rules; the rules; the rules
    // with every typesetting option on in a column of 40 characters.
    const QSize viewSize(900, 700);
    TextContent plainView;
    TextContent cleanedView;
    TextContent typesetView;
    cleanedView.setCleaner(cleaner);
    typesetView.setCleaner(cleaner);
    Typesetting::Options all;
    all.indent = Typesetting::Indent::TwoFullWidth;
    all.blankLines = Typesetting::BlankLines::Collapse;
    all.joinWrappedLines = true;
    typesetView.setTypesetting(all);
    typesetView.setColumnWidth(40);
    for (TextContent *view : {&plainView, &cleanedView, &typesetView}) {
        view->resize(viewSize);
        view->show();
    }
    QApplication::processEvents();

    // Each run shows the page from an empty view: set text, document laid out. Runs alternate
    // between the views, so that whatever else the machine does falls on all of them.
    auto show = [](TextContent *view, const QString &page) {
        view->setText(QString());
        layOut(view);
        return Bench::timeMs([&] {
            view->setText(page);
            layOut(view);
        });
    };
    QVector<double> plain, cleaned, typeset, cleaning, typesetting;
    CleanedText result;
    for (int run = 0; run < runs; ++run) {
        plain.append(show(&plainView, text));
        cleaned.append(show(&cleanedView, text));
        typeset.append(show(&typesetView, text));
        cleaning.append(Bench::timeMs([&] { result = cleaner->cleanPage(text); }));
        Typesetting::Page laid;
        typesetting.append(Bench::timeMs([&] { laid = Typesetting::lay(result.text(), all); }));
        if (laid.paragraphs.isEmpty())
            return 1;
    }

    // What the rules must have done, whatever the times: the view shows the page cleaned.
    const QString shown = cleanedView.document()->toPlainText();
    bool ok = cleanedView.stoppedRules().isEmpty() && result.stoppedRules().isEmpty() &&
              shown.size() < plainView.document()->toPlainText().size() &&
              typesetView.columnMargin() > 0;
    for (const char *left : {"首发", "tianyabook", "m.xxx.com", "QQ群", "未完待续", "笔趣阁"})
        ok = ok && !shown.contains(QString::fromUtf8(left)) &&
             !typesetView.document()->toPlainText().contains(QString::fromUtf8(left));
    const double ratio = Bench::median(cleaned) / Bench::median(plain);
    const double typesetRatio = Bench::median(typeset) / Bench::median(plain);

    Bench::print(
        QStringLiteral("Text cleaning: a page of %1 characters (%2 after cleaning) with %3 "
                       "enabled rules (%4 regular expressions), cleaned and shown by the "
                       "page view (setText + layout, view %5x%6), against the same page "
                       "with no rules; median of %7 runs each")
            .arg(text.size())
            .arg(result.text().size())
            .arg(rules.size())
            .arg(expressions)
            .arg(viewSize.width())
            .arg(viewSize.height())
            .arg(runs));
    Bench::print(
        QStringLiteral("  no rules:     %1 ms").arg(Bench::fixed(Bench::median(plain), 2)));
    Bench::print(
        QStringLiteral("  with rules:   %1 ms").arg(Bench::fixed(Bench::median(cleaned), 2)));
    Bench::print(QStringLiteral("  ratio with / without  %1  (goal: at most 1.5)")
                     .arg(Bench::fixed(ratio, 2)));
    Bench::print(QStringLiteral("  with rules, every typesetting option and a column of 40 "
                                "characters: %1 ms, ratio %2")
                     .arg(Bench::fixed(Bench::median(typeset), 2), Bench::fixed(typesetRatio, 2)));
    Bench::print(QStringLiteral("  the cleaning alone: %1 ms; the typesetting (every option on) "
                                "alone: %2 ms")
                     .arg(Bench::fixed(Bench::median(cleaning), 3),
                          Bench::fixed(Bench::median(typesetting), 3)));
    if (!ok)
        std::fprintf(stderr, "bench_cleaning: the rules did not clean the page as they should\n");
    return ok ? 0 : 1;
}
