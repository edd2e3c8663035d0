<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Application</name>
    <message>
        <source>Quorvel Bramoli</source>
        <translation>阅读器</translation>
    </message>
    <message>
        <source>A Chinese novel reader for txt files.</source>
        <translation>一款阅读 txt 格式中文小说的阅读器。</translation>
    </message>
</context>
<context>
    <name>BookContents</name>
    <message>
        <source>View Book Contents</source>
        <translation>目录</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>章节</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
</context>
<context>
    <name>BookSearch</name>
    <message>
        <source>Text to search for in the whole book</source>
        <translation>输入要在全书中查找的文字</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Chapter</source>
        <translation>章节</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>页码</translation>
    </message>
    <message>
        <source>Search in Book</source>
        <translation>全书搜索</translation>
    </message>
    <message>
        <source>Type the text to look for.</source>
        <translation>请输入要查找的文字。</translation>
    </message>
    <message>
        <source>No book is open.</source>
        <translation>没有打开的书。</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>正在搜索……</translation>
    </message>
    <message>
        <source>%1 found</source>
        <translation>已找到 %1 处</translation>
    </message>
    <message>
        <source>Not found in this book.</source>
        <translation>本书中没有找到。</translation>
    </message>
    <message>
        <source>%1 found in the whole book.</source>
        <translation>全书共找到 %1 处。</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>已停止。</translation>
    </message>
    <message>
        <source>The first %1 places are listed; the search stopped there.</source>
        <translation>只列出前 %1 处，搜索到此为止。</translation>
    </message>
    <message>
        <source>The book file could not be read.</source>
        <translation>无法读取书籍文件。</translation>
    </message>
</context>
<context>
    <name>Bookmarks</name>
    <message>
        <source>Bookmark List</source>
        <translation>书签列表</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Book Name</source>
        <translation>书名</translation>
    </message>
    <message>
        <source>Page Title</source>
        <translation>章节</translation>
    </message>
    <message>
        <source>Record Time</source>
        <translation>添加时间</translation>
    </message>
    <message>
        <source>Book not in library</source>
        <translation>书库中没有这本书</translation>
    </message>
    <message>
        <source>The book &quot;%1&quot; is no longer in the library. Import its file again to open this bookmark.</source>
        <translation>书库中已没有《%1》。请重新导入这本书的文件，再打开这个书签。</translation>
    </message>
</context>
<context>
    <name>ChapterRule</name>
    <message>
        <source>Standard</source>
        <translation>标准</translation>
    </message>
    <message>
        <source>Headings behind a label</source>
        <translation>带标签的标题</translation>
    </message>
    <message>
        <source>Wider numerals</source>
        <translation>更多数字写法</translation>
    </message>
    <message>
        <source>Headings in brackets</source>
        <translation>括号里的标题</translation>
    </message>
    <message>
        <source>Chapter N</source>
        <translation>Chapter N（英文章节）</translation>
    </message>
    <message>
        <source>Numbered lines</source>
        <translation>编号行</translation>
    </message>
</context>
<context>
    <name>ChapterRuleMatcher</name>
    <message>
        <source>The expression does not compile: %1 (at character %2).</source>
        <translation>表达式无法编译：%1（在第 %2 个字符处）。</translation>
    </message>
    <message>
        <source>The expression is empty.</source>
        <translation>表达式是空的。</translation>
    </message>
    <message>
        <source>The expression matches an empty line, so every blank line would start a chapter.</source>
        <translation>这个表达式能匹配空行，每个空行都会成为新的一章。</translation>
    </message>
</context>
<context>
    <name>ChapterRuleStore</name>
    <message>
        <source>The file is not valid JSON: %1 (at byte %2).</source>
        <translation>文件不是有效的 JSON：%1（在第 %2 字节处）。</translation>
    </message>
    <message>
        <source>Item %1 of the file is not a rule.</source>
        <translation>文件中的第 %1 项不是规则。</translation>
    </message>
    <message>
        <source>Rule %1 of the file has no name.</source>
        <translation>文件中的第 %1 条规则没有名称。</translation>
    </message>
    <message>
        <source>Rule %1 of the file (“%2”) has no expression.</source>
        <translation>文件中的第 %1 条规则（“%2”）没有表达式。</translation>
    </message>
    <message>
        <source>The rule has no name.</source>
        <translation>规则没有名称。</translation>
    </message>
    <message>
        <source>Rule %1 (“%2”): %3</source>
        <translation>第 %1 条规则（“%2”）：%3</translation>
    </message>
    <message>
        <source>The rules stored in the settings cannot be read; nothing was imported.</source>
        <translation>设置中保存的规则无法读取，未导入任何规则。</translation>
    </message>
    <message>
        <source>Rule %1 of the file (“%2”): %3</source>
        <translation>文件中的第 %1 条规则（“%2”）：%3</translation>
    </message>
</context>
<context>
    <name>ChapterRulesDialog</name>
    <message>
        <source>Rule Files (*.json)</source>
        <translation>规则文件 (*.json)</translation>
    </message>
    <message>
        <source>Chapter Rules</source>
        <translation>分章规则</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>导入…</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>导出…</translation>
    </message>
    <message>
        <source>A regular expression over one line, such as ^\s*卷\d+</source>
        <translation>针对一行文字的正则表达式，例如 ^\s*卷\d+</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>Expression:</source>
        <translation>表达式：</translation>
    </message>
    <message>
        <source>Example:</source>
        <translation>示例：</translation>
    </message>
    <message>
        <source>%1 (built-in)</source>
        <translation>%1（内置）</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>（无名称）</translation>
    </message>
    <message>
        <source>(built-in test)</source>
        <translation>（内置判断）</translation>
    </message>
    <message>
        <source>New Rule</source>
        <translation>新规则</translation>
    </message>
    <message>
        <source>Import Chapter Rules</source>
        <translation>导入分章规则</translation>
    </message>
    <message>
        <source>The file cannot be read as a rules file.</source>
        <translation>无法把这个文件读作规则文件。</translation>
    </message>
    <message>
        <source>Rule %1 of the file (“%2”): %3</source>
        <translation>文件中的第 %1 条规则（“%2”）：%3</translation>
    </message>
    <message>
        <source>Nothing was imported. %1</source>
        <translation>未导入任何规则。%1</translation>
    </message>
    <message numerus="yes">
        <source>%n rule(s) imported; they are kept once you save.</source>
        <translation>
            <numerusform>已导入 %n 条规则，保存后生效。</numerusform>
        </translation>
    </message>
    <message>
        <source>Export Chapter Rules</source>
        <translation>导出分章规则</translation>
    </message>
    <message>
        <source>The rules could not be written to “%1”.</source>
        <translation>无法把规则写入“%1”。</translation>
    </message>
    <message>
        <source>The rule does not take its own example.</source>
        <translation>这条规则不认可它自己的示例。</translation>
    </message>
    <message>
        <source>No book is open to try the rule on.</source>
        <translation>没有打开的书可以试用这条规则。</translation>
    </message>
    <message>
        <source>Trying the rule on “%1”…</source>
        <translation>正在用《%1》试用这条规则…</translation>
    </message>
    <message numerus="yes">
        <source>%n chapter(s) in “%1”.</source>
        <translation>
            <numerusform>《%1》共 %n 章。</numerusform>
        </translation>
    </message>
    <message>
        <source>First: %1</source>
        <translation>首章：%1</translation>
    </message>
    <message>
        <source>Last: %1</source>
        <translation>末章：%1</translation>
    </message>
    <message>
        <source>Longest: %1 (%2 characters)</source>
        <translation>最长：%1（%2 字）</translation>
    </message>
</context>
<context>
    <name>CleanedText</name>
    <message>
        <source>The rule &quot;%1&quot; took too long on this page and was not applied.</source>
        <translation>规则“%1”在本页耗时过长，未予应用。</translation>
    </message>
    <message>
        <source>The rule &quot;%1&quot; would remove all the text and was not applied.</source>
        <translation>规则“%1”会删除全部文字，未予应用。</translation>
    </message>
    <message>
        <source>The rule &quot;%1&quot; would make this page far longer and was not applied.</source>
        <translation>规则“%1”会使本页变得过长，未予应用。</translation>
    </message>
    <message>
        <source>Cleaning this page took too long: the rule &quot;%1&quot; and those after it were not applied.</source>
        <translation>净化本页耗时过长：规则“%1”及其后的规则未予应用。</translation>
    </message>
    <message>
        <source>The pattern of the rule &quot;%1&quot; is not valid; it was not applied.</source>
        <translation>规则“%1”的查找内容无效，未予应用。</translation>
    </message>
</context>
<context>
    <name>CleaningRule</name>
    <message>
        <source>Site notice: first published at</source>
        <translation>网站声明：首发于</translation>
    </message>
    <message>
        <source>Site notice: online library with its address</source>
        <translation>网站声明：在线书库及网址</translation>
    </message>
    <message>
        <source>Site notice: read on your phone at</source>
        <translation>网站声明：手机阅读网址</translation>
    </message>
    <message>
        <source>QQ group notices</source>
        <translation>QQ 群广告</translation>
    </message>
    <message>
        <source>&quot;To be continued&quot; notes</source>
        <translation>“未完待续”字样</translation>
    </message>
    <message>
        <source>Runs of blank lines</source>
        <translation>连续空行</translation>
    </message>
    <message>
        <source>The rule &quot;%1&quot; has no pattern.</source>
        <translation>规则“%1”没有查找内容。</translation>
    </message>
    <message>
        <source>The pattern of &quot;%1&quot; is not a valid regular expression: %2 (at character %3).</source>
        <translation>规则“%1”的查找内容不是有效的正则表达式：%2（第 %3 个字符处）。</translation>
    </message>
</context>
<context>
    <name>CleaningRulesDialog</name>
    <message>
        <source>Text Cleaning</source>
        <translation>文本净化</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>导入…</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>导出…</translation>
    </message>
    <message>
        <source>Empty: the text found is removed</source>
        <translation>留空：删除找到的文字</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>正则表达式</translation>
    </message>
    <message>
        <source>Page text</source>
        <translation>正文</translation>
    </message>
    <message>
        <source>Chapter titles</source>
        <translation>章节标题</translation>
    </message>
    <message>
        <source>Page text and chapter titles</source>
        <translation>正文和章节标题</translation>
    </message>
    <message>
        <source>All books</source>
        <translation>所有书籍</translation>
    </message>
    <message>
        <source>The books the rule is for, separated by semicolons; empty for all</source>
        <translation>规则适用的书名，以分号分隔；留空则适用于所有书籍</translation>
    </message>
    <message>
        <source>This Book Only</source>
        <translation>仅限本书</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>Find:</source>
        <translation>查找：</translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation>替换为：</translation>
    </message>
    <message>
        <source>Applies to:</source>
        <translation>适用于：</translation>
    </message>
    <message>
        <source>Books:</source>
        <translation>书籍：</translation>
    </message>
    <message>
        <source>The stored rules cannot be read (%1). Saving replaces them.</source>
        <translation>无法读取已保存的规则（%1）。保存将替换它们。</translation>
    </message>
    <message>
        <source>This rule applies to chapter titles only.</source>
        <translation>此规则仅适用于章节标题。</translation>
    </message>
    <message>
        <source>No page is open to try the rule on.</source>
        <translation>没有打开的页面可供试用规则。</translation>
    </message>
    <message>
        <source>No change on the open page.</source>
        <translation>当前页面没有变化。</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) on the open page:</source>
        <translation>
            <numerusform>当前页面有 %n 处变化：</numerusform>
        </translation>
    </message>
    <message>
        <source>Line %1: %2 → %3</source>
        <translation>第 %1 行：%2 → %3</translation>
    </message>
    <message>
        <source>New rule</source>
        <translation>新规则</translation>
    </message>
    <message>
        <source>Import Cleaning Rules</source>
        <translation>导入净化规则</translation>
    </message>
    <message>
        <source>JSON files (*.json)</source>
        <translation>JSON 文件 (*.json)</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>无法读取该文件。</translation>
    </message>
    <message>
        <source>Nothing was imported: %1</source>
        <translation>未导入任何规则：%1</translation>
    </message>
    <message numerus="yes">
        <source>%n rule(s) imported; they are kept once you save.</source>
        <translation>
            <numerusform>已导入 %n 条规则，保存后生效。</numerusform>
        </translation>
    </message>
    <message>
        <source>Export Cleaning Rules</source>
        <translation>导出净化规则</translation>
    </message>
    <message>
        <source>The rules could not be written to %1.</source>
        <translation>无法将规则写入 %1。</translation>
    </message>
</context>
<context>
    <name>CleaningRulesJson</name>
    <message>
        <source>The file is not valid JSON: %1 (at byte %2).</source>
        <translation>文件不是有效的 JSON：%1（第 %2 个字节处）。</translation>
    </message>
    <message>
        <source>The file does not hold a list of rules.</source>
        <translation>文件中没有规则列表。</translation>
    </message>
    <message>
        <source>Rule %1</source>
        <translation>第 %1 条规则</translation>
    </message>
    <message>
        <source>it is not an object with a name and a pattern.</source>
        <translation>不是带名称和查找内容的对象。</translation>
    </message>
    <message>
        <source>&quot;name&quot; is not text.</source>
        <translation>“name”不是文字。</translation>
    </message>
    <message>
        <source>&quot;pattern&quot; is missing or is not text.</source>
        <translation>缺少“pattern”或其不是文字。</translation>
    </message>
    <message>
        <source>&quot;replacement&quot; is not text.</source>
        <translation>“replacement”不是文字。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not true or false.</source>
        <translation>“%1”不是 true 或 false。</translation>
    </message>
    <message>
        <source>&quot;scope&quot; is not &quot;text&quot;, &quot;titles&quot; or &quot;both&quot;.</source>
        <translation>“scope”不是“text”、“titles”或“both”。</translation>
    </message>
    <message>
        <source>&quot;order&quot; is not a whole number.</source>
        <translation>“order”不是整数。</translation>
    </message>
    <message>
        <source>&quot;books&quot; is not a list of book names.</source>
        <translation>“books”不是书名列表。</translation>
    </message>
</context>
<context>
    <name>EpubExport</name>
    <message>
        <source>Export as EPUB…</source>
        <translation>导出为 EPUB…</translation>
    </message>
    <message>
        <source>EPUB books (*.epub)</source>
        <translation>EPUB 电子书 (*.epub)</translation>
    </message>
    <message>
        <source>Exporting “%1”…</source>
        <translation>正在导出“%1”…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>“%1” was exported to %2.</source>
        <translation>“%1”已导出到 %2。</translation>
    </message>
</context>
<context>
    <name>EpubWriter</name>
    <message>
        <source>The book “%1” could not be read.</source>
        <translation>无法读取书籍“%1”。</translation>
    </message>
    <message>
        <source>The book could not be read.</source>
        <translation>无法读取这本书。</translation>
    </message>
    <message>
        <source>The folder “%1” cannot be written to.</source>
        <translation>无法写入文件夹“%1”。</translation>
    </message>
    <message>
        <source>There is not enough free space in “%1” for the book.</source>
        <translation>“%1”所在的磁盘空间不足，放不下这本书。</translation>
    </message>
    <message>
        <source>The folder “%1” does not exist.</source>
        <translation>文件夹“%1”不存在。</translation>
    </message>
    <message>
        <source>“%1” could not be written: %2</source>
        <translation>无法写入“%1”：%2</translation>
    </message>
    <message>
        <source>Nothing to export.</source>
        <translation>没有可导出的内容。</translation>
    </message>
    <message>
        <source>“%1” is a folder.</source>
        <translation>“%1”是一个文件夹。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>ToolBar</source>
        <translation>工具栏</translation>
    </message>
    <message>
        <source>StatusBar</source>
        <translation>状态栏</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>书库</translation>
    </message>
    <message>
        <source>View Contents</source>
        <translation>目录</translation>
    </message>
    <message>
        <source>Add BookMark</source>
        <translation>添加书签</translation>
    </message>
    <message>
        <source>Book Library</source>
        <translation>书库</translation>
    </message>
    <message>
        <source>Reading History</source>
        <translation>阅读历史</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除历史</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>You are going to clear the reading history, continue?</source>
        <translation>即将清除阅读历史，是否继续？</translation>
    </message>
    <message>
        <source>Bookmarks</source>
        <translation>书签</translation>
    </message>
    <message>
        <source>Shotcuts</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation>使用说明</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>反馈</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>文字颜色</translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation>背景颜色</translation>
    </message>
    <message>
        <source>Dark Mode</source>
        <translation>夜间模式</translation>
    </message>
    <message>
        <source>Line Space</source>
        <translation>行距</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Auto Scrolling</source>
        <translation>自动滚屏</translation>
    </message>
    <message>
        <source>Jump to Ratio</source>
        <translation>跳转到</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>比例</translation>
    </message>
    <message>
        <source>Input to find</source>
        <translation>输入查找内容</translation>
    </message>
    <message>
        <source>Find text</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>Input to search</source>
        <translation>输入搜索内容</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Boss Key</source>
        <translation>老板键</translation>
    </message>
    <message>
        <source>Total Pages</source>
        <translation>总页数</translation>
    </message>
    <message>
        <source>Current Page</source>
        <translation>当前页</translation>
    </message>
    <message>
        <source>Previous Page</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>Next Screen</source>
        <translation>下一屏</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>下一页</translation>
    </message>
    <message>
        <source>Import File...</source>
        <translation>导入文件...</translation>
    </message>
    <message>
        <source>Import Directory...</source>
        <translation>导入目录...</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Text Encoding</source>
        <translation>文字编码</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Chapter Headings</source>
        <translation>章节标题</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>标准</translation>
    </message>
    <message>
        <source>With labels</source>
        <translation>带标签</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>选择目录</translation>
    </message>
    <message>
        <source>Remove Confirm</source>
        <translation>确认移除</translation>
    </message>
    <message>
        <source>You are going to remove this item, continue?</source>
        <translation>确定要将这本书从书库中移除吗？</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>文件未找到</translation>
    </message>
    <message>
        <source>The following file was not found:
%1</source>
        <translation>找不到以下文件：
%1</translation>
    </message>
    <message>
        <source>instructions-address</source>
        <extracomment>The instructions page in this language: a full address, or one relative to the product&apos;s web page, such as &quot;#zh&quot; for the Chinese half of the user guide that ships with the program. Leave it untranslated to open the web page itself.</extracomment>
        <translation>#zh</translation>
    </message>
    <message>
        <source>Search in Book</source>
        <translation>全书搜索</translation>
    </message>
    <message>
        <source>Chinese Script</source>
        <translation>中文字形</translation>
    </message>
    <message>
        <source>As Written</source>
        <translation>原文</translation>
    </message>
    <message>
        <source>Simplified</source>
        <translation>简体</translation>
    </message>
    <message>
        <source>Traditional</source>
        <translation>繁体</translation>
    </message>
    <message>
        <source>Chapter Rules…</source>
        <translation>章节规则…</translation>
    </message>
    <message>
        <source>Text Cleaning…</source>
        <translation>文本清理…</translation>
    </message>
    <message>
        <source>Reading Statistics…</source>
        <translation>阅读统计…</translation>
    </message>
    <message>
        <source>Sync…</source>
        <translation>同步…</translation>
    </message>
    <message>
        <source>Sync Now</source>
        <translation>立即同步</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Can not find book </source>
        <translation>找不到书籍 </translation>
    </message>
    <message>
        <source>&apos;s corresponding file:</source>
        <translation> 对应的文件：</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>首页</translation>
    </message>
    <message>
        <source> not exists</source>
        <translation> 不存在</translation>
    </message>
    <message>
        <source> has no book name, not added</source>
        <translation> 没有书名，未添加</translation>
    </message>
</context>
<context>
    <name>RulePager</name>
    <message>
        <source>The book could not be read.</source>
        <translation>无法读取这本书。</translation>
    </message>
    <message>
        <source>The rule “%1” cannot page this book.</source>
        <translation>规则“%1”无法为这本书分章。</translation>
    </message>
    <message>
        <source>The rule “%1” cannot be used: %2</source>
        <translation>规则“%1”无法使用：%2</translation>
    </message>
    <message>
        <source>The rule “%1” was stopped: it took too long on the line at byte %2.</source>
        <translation>规则“%1”已被停止：它在第 %2 字节处的那一行上耗时太久。</translation>
    </message>
    <message>
        <source>The rule “%1” was stopped: it takes nearly every line for a heading.</source>
        <translation>规则“%1”已被停止：它几乎把每一行都当作标题。</translation>
    </message>
</context>
<context>
    <name>ShotcutSettings</name>
    <message>
        <source>Shotcuts</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Titlebar buttons</source>
        <translation>标题栏按钮</translation>
    </message>
    <message>
        <source>Toolbar buttons</source>
        <translation>工具栏按钮</translation>
    </message>
    <message>
        <source>Statusbar buttons</source>
        <translation>状态栏按钮</translation>
    </message>
    <message>
        <source>Titlebar menu</source>
        <translation>标题栏菜单</translation>
    </message>
</context>
<context>
    <name>StatisticsDialog</name>
    <message>
        <source>Reading Statistics</source>
        <translation>阅读统计</translation>
    </message>
    <message>
        <source>Last 30 days</source>
        <translation>最近 30 天</translation>
    </message>
    <message>
        <source>This year</source>
        <translation>今年</translation>
    </message>
    <message>
        <source>Time read:</source>
        <translation>阅读时长：</translation>
    </message>
    <message>
        <source>Characters read:</source>
        <translation>阅读字数：</translation>
    </message>
    <message>
        <source>Books finished:</source>
        <translation>读完的书：</translation>
    </message>
    <message>
        <source>Days with reading:</source>
        <translation>阅读天数：</translation>
    </message>
    <message>
        <source>Books read longest</source>
        <translation>阅读最久的书</translation>
    </message>
    <message>
        <source>Book</source>
        <translation>书名</translation>
    </message>
    <message>
        <source>Time read</source>
        <translation>阅读时长</translation>
    </message>
    <message>
        <source>Characters</source>
        <translation>字数</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>已读完</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Nothing read yet: the time you spend reading shows here.</source>
        <translation>还没有阅读记录：您的阅读时间会显示在这里。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 分钟</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 小时 %2 分钟</translation>
    </message>
    <message>
        <source>M/d</source>
        <translation>M/d</translation>
    </message>
    <message>
        <source>Minutes read per day</source>
        <translation>每天阅读分钟数</translation>
    </message>
    <message>
        <source>Minutes read per month in %1</source>
        <translation>%1 年每月阅读分钟数</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>分钟</translation>
    </message>
</context>
<context>
    <name>SyncController</name>
    <message>
        <source>Enter it in Sync… in the title-bar menu.</source>
        <translation>请在标题栏菜单的“同步…”中输入。</translation>
    </message>
    <message>
        <source>Sync: the server answers again.</source>
        <translation>同步：服务器已恢复响应。</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>同步</translation>
    </message>
</context>
<context>
    <name>SyncSession</name>
    <message>
        <source>Enter the password for the sync server.</source>
        <translation>请输入同步服务器的密码。</translation>
    </message>
    <message>
        <source>No secret store is available on this desktop, so the sync password is asked for each session and kept in memory only.</source>
        <translation>此桌面没有可用的密钥存储，因此每次运行都会询问同步密码，且密码只保存在内存中。</translation>
    </message>
    <message>
        <source>Continue from page %1, read on %2 at %3?</source>
        <translation>从第 %1 页继续吗？（%3 在 %2 上读到此处）</translation>
    </message>
    <message>
        <source>Sync: the sync folder cannot be made on the server. Check the server address.</source>
        <translation>同步：无法在服务器上创建同步文件夹。请检查服务器地址。</translation>
    </message>
    <message>
        <source>Sync: authentication failed. Check the user name and password.</source>
        <translation>同步：身份验证失败。请检查用户名和密码。</translation>
    </message>
    <message>
        <source>Sync: the server refused access to the sync folder.</source>
        <translation>同步：服务器拒绝访问同步文件夹。</translation>
    </message>
    <message>
        <source>Sync: the server&apos;s answer was not understood; trying again later.</source>
        <translation>同步：无法理解服务器的响应，稍后重试。</translation>
    </message>
    <message>
        <source>Sync: the server cannot be reached; trying again later.</source>
        <translation>同步：无法连接服务器，稍后重试。</translation>
    </message>
</context>
<context>
    <name>SyncSettingsDialog</name>
    <message>
        <source>Sync</source>
        <translation>同步</translation>
    </message>
    <message>
        <source>Server address:</source>
        <translation>服务器地址：</translation>
    </message>
    <message>
        <source>Allow unencrypted connections (http://)</source>
        <translation>允许未加密连接（http://）</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>用户名：</translation>
    </message>
    <message>
        <source>(unchanged)</source>
        <translation>（未更改）</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>文件夹：</translation>
    </message>
    <message>
        <source>This computer&apos;s name:</source>
        <translation>本机名称：</translation>
    </message>
    <message>
        <source>Chapter and cleaning rules</source>
        <translation>章节规则和清理规则</translation>
    </message>
    <message>
        <source>Also sync:</source>
        <translation>同时同步：</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>外观</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>立即同步</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Syncing…</source>
        <translation>正在同步…</translation>
    </message>
    <message>
        <source>Synced.</source>
        <translation>已同步。</translation>
    </message>
    <message>
        <source>Warning: your password and your reading will go over the network unencrypted.</source>
        <translation>警告：您的密码和阅读记录将以未加密的方式在网络上传输。</translation>
    </message>
    <message>
        <source>No secret store is available: the password is kept for this session only.</source>
        <translation>没有可用的密钥存储：密码仅在本次运行期间保留。</translation>
    </message>
    <message>
        <source>The password is kept in the secret store.</source>
        <translation>密码已保存在密钥存储中。</translation>
    </message>
    <message>
        <source>Sync is off: enter a server address.</source>
        <translation>同步未开启：请输入服务器地址。</translation>
    </message>
    <message>
        <source>Enter the password.</source>
        <translation>请输入密码。</translation>
    </message>
</context>
<context>
    <name>TextContent</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Web Search</source>
        <translation>网页搜索</translation>
    </message>
    <message>
        <source>Web Translate</source>
        <translation>网页翻译</translation>
    </message>
    <message>
        <source>Make this line a chapter heading</source>
        <translation>把这一行设为章节标题</translation>
    </message>
    <message>
        <source>This is not a heading</source>
        <translation>这不是章节标题</translation>
    </message>
</context>
<context>
    <name>TypesettingMenu</name>
    <message>
        <source>Typesetting</source>
        <translation>排版</translation>
    </message>
    <message>
        <source>Text Column</source>
        <translation>文字栏宽</translation>
    </message>
    <message>
        <source>Full Width</source>
        <translation>占满窗口</translation>
    </message>
    <message>
        <source>%1 Characters</source>
        <translation>%1 个字</translation>
    </message>
    <message>
        <source>Paragraph Indent</source>
        <translation>段首缩进</translation>
    </message>
    <message>
        <source>As Written</source>
        <translation>保持原样</translation>
    </message>
    <message>
        <source>Two Full-Width Spaces</source>
        <translation>两个全角空格</translation>
    </message>
    <message>
        <source>Blank Lines</source>
        <translation>空行</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>Collapse to One</source>
        <translation>合并为一行</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Join Hard-Wrapped Lines</source>
        <translation>合并硬换行</translation>
    </message>
</context>
<context>
    <name>WebDavClient</name>
    <message>
        <source>The sync server address must begin with https://.</source>
        <translation>同步服务器地址必须以 https:// 开头。</translation>
    </message>
    <message>
        <source>The sync server address is not a valid web address.</source>
        <translation>同步服务器地址不是有效的网址。</translation>
    </message>
    <message>
        <source>The sync server address uses http://, which sends your password and your reading unencrypted. Use https://, or allow unencrypted connections.</source>
        <translation>同步服务器地址使用 http://，会以未加密的方式发送您的密码和阅读记录。请使用 https://，或允许未加密连接。</translation>
    </message>
</context>
</TS>
