<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>Application</name>
    <message>
        <source>Quorvel Bramoli</source>
        <translation>閱讀器</translation>
    </message>
    <message>
        <source>A Chinese novel reader for txt files.</source>
        <translation>一款閱讀 txt 格式中文小說的閱讀器。</translation>
    </message>
</context>
<context>
    <name>BookContents</name>
    <message>
        <source>View Book Contents</source>
        <translation>目錄</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>章節</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>預覽</translation>
    </message>
</context>
<context>
    <name>BookSearch</name>
    <message>
        <source>Text to search for in the whole book</source>
        <translation>輸入要在全書中尋找的文字</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Chapter</source>
        <translation>章節</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>頁碼</translation>
    </message>
    <message>
        <source>Search in Book</source>
        <translation>全書搜尋</translation>
    </message>
    <message>
        <source>Type the text to look for.</source>
        <translation>請輸入要尋找的文字。</translation>
    </message>
    <message>
        <source>No book is open.</source>
        <translation>沒有開啟的書。</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>正在搜尋……</translation>
    </message>
    <message>
        <source>%1 found</source>
        <translation>已找到 %1 處</translation>
    </message>
    <message>
        <source>Not found in this book.</source>
        <translation>本書中沒有找到。</translation>
    </message>
    <message>
        <source>%1 found in the whole book.</source>
        <translation>全書共找到 %1 處。</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>已停止。</translation>
    </message>
    <message>
        <source>The first %1 places are listed; the search stopped there.</source>
        <translation>只列出前 %1 處，搜尋到此為止。</translation>
    </message>
    <message>
        <source>The book file could not be read.</source>
        <translation>無法讀取書籍檔案。</translation>
    </message>
</context>
<context>
    <name>Bookmarks</name>
    <message>
        <source>Bookmark List</source>
        <translation>書籤清單</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Book Name</source>
        <translation>書名</translation>
    </message>
    <message>
        <source>Page Title</source>
        <translation>章節</translation>
    </message>
    <message>
        <source>Record Time</source>
        <translation>新增時間</translation>
    </message>
    <message>
        <source>Book not in library</source>
        <translation>書庫中沒有這本書</translation>
    </message>
    <message>
        <source>The book &quot;%1&quot; is no longer in the library. Import its file again to open this bookmark.</source>
        <translation>書庫中已沒有《%1》。請重新匯入這本書的檔案，再開啟這個書籤。</translation>
    </message>
</context>
<context>
    <name>ChapterRule</name>
    <message>
        <source>Standard</source>
        <translation>標準</translation>
    </message>
    <message>
        <source>Headings behind a label</source>
        <translation>帶標籤的標題</translation>
    </message>
    <message>
        <source>Wider numerals</source>
        <translation>更多數字寫法</translation>
    </message>
    <message>
        <source>Headings in brackets</source>
        <translation>括號裡的標題</translation>
    </message>
    <message>
        <source>Chapter N</source>
        <translation>Chapter N（英文章節）</translation>
    </message>
    <message>
        <source>Numbered lines</source>
        <translation>編號行</translation>
    </message>
</context>
<context>
    <name>ChapterRuleMatcher</name>
    <message>
        <source>The expression does not compile: %1 (at character %2).</source>
        <translation>運算式無法編譯：%1（在第 %2 個字元處）。</translation>
    </message>
    <message>
        <source>The expression is empty.</source>
        <translation>運算式是空的。</translation>
    </message>
    <message>
        <source>The expression matches an empty line, so every blank line would start a chapter.</source>
        <translation>這個運算式能比對空行，每個空行都會成為新的一章。</translation>
    </message>
</context>
<context>
    <name>ChapterRuleStore</name>
    <message>
        <source>The file is not valid JSON: %1 (at byte %2).</source>
        <translation>檔案不是有效的 JSON：%1（在第 %2 位元組處）。</translation>
    </message>
    <message>
        <source>Item %1 of the file is not a rule.</source>
        <translation>檔案中的第 %1 項不是規則。</translation>
    </message>
    <message>
        <source>Rule %1 of the file has no name.</source>
        <translation>檔案中的第 %1 條規則沒有名稱。</translation>
    </message>
    <message>
        <source>Rule %1 of the file (“%2”) has no expression.</source>
        <translation>檔案中的第 %1 條規則（「%2」）沒有運算式。</translation>
    </message>
    <message>
        <source>The rule has no name.</source>
        <translation>規則沒有名稱。</translation>
    </message>
    <message>
        <source>Rule %1 (“%2”): %3</source>
        <translation>第 %1 條規則（「%2」）：%3</translation>
    </message>
    <message>
        <source>The rules stored in the settings cannot be read; nothing was imported.</source>
        <translation>設定中儲存的規則無法讀取，未匯入任何規則。</translation>
    </message>
    <message>
        <source>Rule %1 of the file (“%2”): %3</source>
        <translation>檔案中的第 %1 條規則（「%2」）：%3</translation>
    </message>
</context>
<context>
    <name>ChapterRulesDialog</name>
    <message>
        <source>Rule Files (*.json)</source>
        <translation>規則檔案 (*.json)</translation>
    </message>
    <message>
        <source>Chapter Rules</source>
        <translation>分章規則</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>刪除</translation>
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
        <translation>匯入…</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>匯出…</translation>
    </message>
    <message>
        <source>A regular expression over one line, such as ^\s*卷\d+</source>
        <translation>針對一行文字的正規表示式，例如 ^\s*卷\d+</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>名稱：</translation>
    </message>
    <message>
        <source>Expression:</source>
        <translation>運算式：</translation>
    </message>
    <message>
        <source>Example:</source>
        <translation>範例：</translation>
    </message>
    <message>
        <source>%1 (built-in)</source>
        <translation>%1（內建）</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>（無名稱）</translation>
    </message>
    <message>
        <source>(built-in test)</source>
        <translation>（內建判斷）</translation>
    </message>
    <message>
        <source>New Rule</source>
        <translation>新規則</translation>
    </message>
    <message>
        <source>Import Chapter Rules</source>
        <translation>匯入分章規則</translation>
    </message>
    <message>
        <source>The file cannot be read as a rules file.</source>
        <translation>無法把這個檔案讀作規則檔案。</translation>
    </message>
    <message>
        <source>Rule %1 of the file (“%2”): %3</source>
        <translation>檔案中的第 %1 條規則（「%2」）：%3</translation>
    </message>
    <message>
        <source>Nothing was imported. %1</source>
        <translation>未匯入任何規則。%1</translation>
    </message>
    <message numerus="yes">
        <source>%n rule(s) imported; they are kept once you save.</source>
        <translation>
            <numerusform>已匯入 %n 條規則，儲存後生效。</numerusform>
        </translation>
    </message>
    <message>
        <source>Export Chapter Rules</source>
        <translation>匯出分章規則</translation>
    </message>
    <message>
        <source>The rules could not be written to “%1”.</source>
        <translation>無法把規則寫入「%1」。</translation>
    </message>
    <message>
        <source>The rule does not take its own example.</source>
        <translation>這條規則不認可它自己的範例。</translation>
    </message>
    <message>
        <source>No book is open to try the rule on.</source>
        <translation>沒有開啟的書可以試用這條規則。</translation>
    </message>
    <message>
        <source>Trying the rule on “%1”…</source>
        <translation>正在用《%1》試用這條規則…</translation>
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
        <translation>最長：%1（%2 字）</translation>
    </message>
</context>
<context>
    <name>CleanedText</name>
    <message>
        <source>The rule &quot;%1&quot; took too long on this page and was not applied.</source>
        <translation>規則「%1」在本頁耗時過長，未予套用。</translation>
    </message>
    <message>
        <source>The rule &quot;%1&quot; would remove all the text and was not applied.</source>
        <translation>規則「%1」會刪除全部文字，未予套用。</translation>
    </message>
    <message>
        <source>The rule &quot;%1&quot; would make this page far longer and was not applied.</source>
        <translation>規則「%1」會使本頁變得過長，未予套用。</translation>
    </message>
    <message>
        <source>Cleaning this page took too long: the rule &quot;%1&quot; and those after it were not applied.</source>
        <translation>淨化本頁耗時過長：規則「%1」及其後的規則未予套用。</translation>
    </message>
    <message>
        <source>The pattern of the rule &quot;%1&quot; is not valid; it was not applied.</source>
        <translation>規則「%1」的查找內容無效，未予套用。</translation>
    </message>
</context>
<context>
    <name>CleaningRule</name>
    <message>
        <source>Site notice: first published at</source>
        <translation>網站聲明：首發於</translation>
    </message>
    <message>
        <source>Site notice: online library with its address</source>
        <translation>網站聲明：線上書庫及網址</translation>
    </message>
    <message>
        <source>Site notice: read on your phone at</source>
        <translation>網站聲明：手機閱讀網址</translation>
    </message>
    <message>
        <source>QQ group notices</source>
        <translation>QQ 群廣告</translation>
    </message>
    <message>
        <source>&quot;To be continued&quot; notes</source>
        <translation>「未完待續」字樣</translation>
    </message>
    <message>
        <source>Runs of blank lines</source>
        <translation>連續空行</translation>
    </message>
    <message>
        <source>The rule &quot;%1&quot; has no pattern.</source>
        <translation>規則「%1」沒有查找內容。</translation>
    </message>
    <message>
        <source>The pattern of &quot;%1&quot; is not a valid regular expression: %2 (at character %3).</source>
        <translation>規則「%1」的查找內容不是有效的正規表示式：%2（第 %3 個字元處）。</translation>
    </message>
</context>
<context>
    <name>CleaningRulesDialog</name>
    <message>
        <source>Text Cleaning</source>
        <translation>文字淨化</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>刪除</translation>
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
        <translation>匯入…</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>匯出…</translation>
    </message>
    <message>
        <source>Empty: the text found is removed</source>
        <translation>留空：刪除找到的文字</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>正規表示式</translation>
    </message>
    <message>
        <source>Page text</source>
        <translation>正文</translation>
    </message>
    <message>
        <source>Chapter titles</source>
        <translation>章節標題</translation>
    </message>
    <message>
        <source>Page text and chapter titles</source>
        <translation>正文和章節標題</translation>
    </message>
    <message>
        <source>All books</source>
        <translation>所有書籍</translation>
    </message>
    <message>
        <source>The books the rule is for, separated by semicolons; empty for all</source>
        <translation>規則適用的書名，以分號分隔；留空則適用於所有書籍</translation>
    </message>
    <message>
        <source>This Book Only</source>
        <translation>僅限本書</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>名稱：</translation>
    </message>
    <message>
        <source>Find:</source>
        <translation>尋找：</translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation>取代為：</translation>
    </message>
    <message>
        <source>Applies to:</source>
        <translation>適用於：</translation>
    </message>
    <message>
        <source>Books:</source>
        <translation>書籍：</translation>
    </message>
    <message>
        <source>The stored rules cannot be read (%1). Saving replaces them.</source>
        <translation>無法讀取已儲存的規則（%1）。儲存將取代它們。</translation>
    </message>
    <message>
        <source>This rule applies to chapter titles only.</source>
        <translation>此規則僅適用於章節標題。</translation>
    </message>
    <message>
        <source>No page is open to try the rule on.</source>
        <translation>沒有開啟的頁面可供試用規則。</translation>
    </message>
    <message>
        <source>No change on the open page.</source>
        <translation>目前頁面沒有變化。</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) on the open page:</source>
        <translation>
            <numerusform>目前頁面有 %n 處變化：</numerusform>
        </translation>
    </message>
    <message>
        <source>Line %1: %2 → %3</source>
        <translation>第 %1 行：%2 → %3</translation>
    </message>
    <message>
        <source>New rule</source>
        <translation>新規則</translation>
    </message>
    <message>
        <source>Import Cleaning Rules</source>
        <translation>匯入淨化規則</translation>
    </message>
    <message>
        <source>JSON files (*.json)</source>
        <translation>JSON 檔案 (*.json)</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>無法讀取該檔案。</translation>
    </message>
    <message>
        <source>Nothing was imported: %1</source>
        <translation>未匯入任何規則：%1</translation>
    </message>
    <message numerus="yes">
        <source>%n rule(s) imported; they are kept once you save.</source>
        <translation>
            <numerusform>已匯入 %n 條規則，儲存後生效。</numerusform>
        </translation>
    </message>
    <message>
        <source>Export Cleaning Rules</source>
        <translation>匯出淨化規則</translation>
    </message>
    <message>
        <source>The rules could not be written to %1.</source>
        <translation>無法將規則寫入 %1。</translation>
    </message>
</context>
<context>
    <name>CleaningRulesJson</name>
    <message>
        <source>The file is not valid JSON: %1 (at byte %2).</source>
        <translation>檔案不是有效的 JSON：%1（第 %2 個位元組處）。</translation>
    </message>
    <message>
        <source>The file does not hold a list of rules.</source>
        <translation>檔案中沒有規則列表。</translation>
    </message>
    <message>
        <source>Rule %1</source>
        <translation>第 %1 條規則</translation>
    </message>
    <message>
        <source>it is not an object with a name and a pattern.</source>
        <translation>不是帶名稱和查找內容的物件。</translation>
    </message>
    <message>
        <source>&quot;name&quot; is not text.</source>
        <translation>「name」不是文字。</translation>
    </message>
    <message>
        <source>&quot;pattern&quot; is missing or is not text.</source>
        <translation>缺少「pattern」或其不是文字。</translation>
    </message>
    <message>
        <source>&quot;replacement&quot; is not text.</source>
        <translation>「replacement」不是文字。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not true or false.</source>
        <translation>「%1」不是 true 或 false。</translation>
    </message>
    <message>
        <source>&quot;scope&quot; is not &quot;text&quot;, &quot;titles&quot; or &quot;both&quot;.</source>
        <translation>「scope」不是「text」、「titles」或「both」。</translation>
    </message>
    <message>
        <source>&quot;order&quot; is not a whole number.</source>
        <translation>「order」不是整數。</translation>
    </message>
    <message>
        <source>&quot;books&quot; is not a list of book names.</source>
        <translation>「books」不是書名列表。</translation>
    </message>
</context>
<context>
    <name>EpubExport</name>
    <message>
        <source>Export as EPUB…</source>
        <translation>匯出為 EPUB…</translation>
    </message>
    <message>
        <source>EPUB books (*.epub)</source>
        <translation>EPUB 電子書 (*.epub)</translation>
    </message>
    <message>
        <source>Exporting “%1”…</source>
        <translation>正在匯出「%1」…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>“%1” was exported to %2.</source>
        <translation>「%1」已匯出至 %2。</translation>
    </message>
</context>
<context>
    <name>EpubWriter</name>
    <message>
        <source>The book “%1” could not be read.</source>
        <translation>無法讀取書籍「%1」。</translation>
    </message>
    <message>
        <source>The book could not be read.</source>
        <translation>無法讀取這本書。</translation>
    </message>
    <message>
        <source>The folder “%1” cannot be written to.</source>
        <translation>無法寫入資料夾「%1」。</translation>
    </message>
    <message>
        <source>There is not enough free space in “%1” for the book.</source>
        <translation>「%1」所在的磁碟空間不足，放不下這本書。</translation>
    </message>
    <message>
        <source>The folder “%1” does not exist.</source>
        <translation>資料夾「%1」不存在。</translation>
    </message>
    <message>
        <source>“%1” could not be written: %2</source>
        <translation>無法寫入「%1」：%2</translation>
    </message>
    <message>
        <source>Nothing to export.</source>
        <translation>沒有可匯出的內容。</translation>
    </message>
    <message>
        <source>“%1” is a folder.</source>
        <translation>「%1」是一個資料夾。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>ToolBar</source>
        <translation>工具列</translation>
    </message>
    <message>
        <source>StatusBar</source>
        <translation>狀態列</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>書庫</translation>
    </message>
    <message>
        <source>View Contents</source>
        <translation>目錄</translation>
    </message>
    <message>
        <source>Add BookMark</source>
        <translation>新增書籤</translation>
    </message>
    <message>
        <source>Book Library</source>
        <translation>書庫</translation>
    </message>
    <message>
        <source>Reading History</source>
        <translation>閱讀歷史</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除歷史</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>You are going to clear the reading history, continue?</source>
        <translation>即將清除閱讀歷史，是否繼續？</translation>
    </message>
    <message>
        <source>Bookmarks</source>
        <translation>書籤</translation>
    </message>
    <message>
        <source>Shotcuts</source>
        <translation>快捷鍵</translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation>使用說明</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>意見回饋</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字型</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>文字顏色</translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation>背景顏色</translation>
    </message>
    <message>
        <source>Dark Mode</source>
        <translation>夜間模式</translation>
    </message>
    <message>
        <source>Line Space</source>
        <translation>行距</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全螢幕</translation>
    </message>
    <message>
        <source>Auto Scrolling</source>
        <translation>自動捲動</translation>
    </message>
    <message>
        <source>Jump to Ratio</source>
        <translation>跳至</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>比例</translation>
    </message>
    <message>
        <source>Input to find</source>
        <translation>輸入要尋找的文字</translation>
    </message>
    <message>
        <source>Find text</source>
        <translation>尋找</translation>
    </message>
    <message>
        <source>Input to search</source>
        <translation>輸入搜尋內容</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Boss Key</source>
        <translation>老闆鍵</translation>
    </message>
    <message>
        <source>Total Pages</source>
        <translation>總頁數</translation>
    </message>
    <message>
        <source>Current Page</source>
        <translation>目前頁</translation>
    </message>
    <message>
        <source>Previous Page</source>
        <translation>上一頁</translation>
    </message>
    <message>
        <source>Next Screen</source>
        <translation>下一畫面</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>下一頁</translation>
    </message>
    <message>
        <source>Import File...</source>
        <translation>匯入檔案...</translation>
    </message>
    <message>
        <source>Import Directory...</source>
        <translation>匯入目錄...</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>選擇檔案</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>選擇目錄</translation>
    </message>
    <message>
        <source>Remove Confirm</source>
        <translation>確認移除</translation>
    </message>
    <message>
        <source>You are going to remove this item, continue?</source>
        <translation>確定要將這本書從書庫中移除嗎？</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>找不到檔案</translation>
    </message>
    <message>
        <source>The following file was not found:
%1</source>
        <translation>找不到以下檔案：
%1</translation>
    </message>
    <message>
        <source>instructions-address</source>
        <extracomment>The instructions page in this language: a full address, or one relative to the product&apos;s web page, such as &quot;#zh&quot; for the Chinese half of the user guide that ships with the program. Leave it untranslated to open the web page itself.</extracomment>
        <translation>#zh-tw</translation>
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
        <translation>簡體</translation>
    </message>
    <message>
        <source>Traditional</source>
        <translation>繁體</translation>
    </message>
    <message>
        <source>Search in Book</source>
        <translation>全書搜尋</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Text Encoding</source>
        <translation>文字編碼</translation>
    </message>
    <message>
        <source>Chapter Headings</source>
        <translation>章節標題</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>標準</translation>
    </message>
    <message>
        <source>With labels</source>
        <translation>帶標籤</translation>
    </message>
    <message>
        <source>Chapter Rules…</source>
        <translation>章節規則…</translation>
    </message>
    <message>
        <source>Text Cleaning…</source>
        <translation>文字清理…</translation>
    </message>
    <message>
        <source>Reading Statistics…</source>
        <translation>閱讀統計…</translation>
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
        <translation>找不到書籍 </translation>
    </message>
    <message>
        <source>&apos;s corresponding file:</source>
        <translation> 對應的檔案：</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>首頁</translation>
    </message>
    <message>
        <source> not exists</source>
        <translation> 不存在</translation>
    </message>
    <message>
        <source> has no book name, not added</source>
        <translation> 沒有書名，未新增</translation>
    </message>
</context>
<context>
    <name>RulePager</name>
    <message>
        <source>The book could not be read.</source>
        <translation>無法讀取這本書。</translation>
    </message>
    <message>
        <source>The rule “%1” cannot page this book.</source>
        <translation>規則「%1」無法為這本書分章。</translation>
    </message>
    <message>
        <source>The rule “%1” cannot be used: %2</source>
        <translation>規則「%1」無法使用：%2</translation>
    </message>
    <message>
        <source>The rule “%1” was stopped: it took too long on the line at byte %2.</source>
        <translation>規則「%1」已被停止：它在第 %2 位元組處的那一行上耗時太久。</translation>
    </message>
    <message>
        <source>The rule “%1” was stopped: it takes nearly every line for a heading.</source>
        <translation>規則「%1」已被停止：它幾乎把每一行都當作標題。</translation>
    </message>
</context>
<context>
    <name>ShotcutSettings</name>
    <message>
        <source>Shotcuts</source>
        <translation>快捷鍵</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Titlebar buttons</source>
        <translation>標題列按鈕</translation>
    </message>
    <message>
        <source>Toolbar buttons</source>
        <translation>工具列按鈕</translation>
    </message>
    <message>
        <source>Statusbar buttons</source>
        <translation>狀態列按鈕</translation>
    </message>
    <message>
        <source>Titlebar menu</source>
        <translation>標題列選單</translation>
    </message>
</context>
<context>
    <name>StatisticsDialog</name>
    <message>
        <source>Reading Statistics</source>
        <translation>閱讀統計</translation>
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
        <translation>閱讀時長：</translation>
    </message>
    <message>
        <source>Characters read:</source>
        <translation>閱讀字數：</translation>
    </message>
    <message>
        <source>Books finished:</source>
        <translation>讀完的書：</translation>
    </message>
    <message>
        <source>Days with reading:</source>
        <translation>閱讀天數：</translation>
    </message>
    <message>
        <source>Books read longest</source>
        <translation>閱讀最久的書</translation>
    </message>
    <message>
        <source>Book</source>
        <translation>書名</translation>
    </message>
    <message>
        <source>Time read</source>
        <translation>閱讀時長</translation>
    </message>
    <message>
        <source>Characters</source>
        <translation>字數</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>已讀完</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Nothing read yet: the time you spend reading shows here.</source>
        <translation>還沒有閱讀記錄：您的閱讀時間會顯示在這裡。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 分鐘</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 小時 %2 分鐘</translation>
    </message>
    <message>
        <source>M/d</source>
        <translation>M/d</translation>
    </message>
    <message>
        <source>Minutes read per day</source>
        <translation>每天閱讀分鐘數</translation>
    </message>
    <message>
        <source>Minutes read per month in %1</source>
        <translation>%1 年每月閱讀分鐘數</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>分鐘</translation>
    </message>
</context>
<context>
    <name>SyncController</name>
    <message>
        <source>Enter it in Sync… in the title-bar menu.</source>
        <translation>請在標題列選單的「同步…」中輸入。</translation>
    </message>
    <message>
        <source>Sync: the server answers again.</source>
        <translation>同步：伺服器已恢復回應。</translation>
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
        <translation>請輸入同步伺服器的密碼。</translation>
    </message>
    <message>
        <source>No secret store is available on this desktop, so the sync password is asked for each session and kept in memory only.</source>
        <translation>此桌面沒有可用的金鑰儲存，因此每次執行都會詢問同步密碼，且密碼只保存在記憶體中。</translation>
    </message>
    <message>
        <source>Continue from page %1, read on %2 at %3?</source>
        <translation>從第 %1 頁繼續嗎？（%3 在 %2 上讀到此處）</translation>
    </message>
    <message>
        <source>Sync: the sync folder cannot be made on the server. Check the server address.</source>
        <translation>同步：無法在伺服器上建立同步資料夾。請檢查伺服器位址。</translation>
    </message>
    <message>
        <source>Sync: authentication failed. Check the user name and password.</source>
        <translation>同步：身分驗證失敗。請檢查使用者名稱和密碼。</translation>
    </message>
    <message>
        <source>Sync: the server refused access to the sync folder.</source>
        <translation>同步：伺服器拒絕存取同步資料夾。</translation>
    </message>
    <message>
        <source>Sync: the server&apos;s answer was not understood; trying again later.</source>
        <translation>同步：無法理解伺服器的回應，稍後重試。</translation>
    </message>
    <message>
        <source>Sync: the server cannot be reached; trying again later.</source>
        <translation>同步：無法連線伺服器，稍後重試。</translation>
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
        <translation>伺服器位址：</translation>
    </message>
    <message>
        <source>Allow unencrypted connections (http://)</source>
        <translation>允許未加密連線（http://）</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>使用者名稱：</translation>
    </message>
    <message>
        <source>(unchanged)</source>
        <translation>（未變更）</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密碼：</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>資料夾：</translation>
    </message>
    <message>
        <source>This computer&apos;s name:</source>
        <translation>本機名稱：</translation>
    </message>
    <message>
        <source>Chapter and cleaning rules</source>
        <translation>章節規則和清理規則</translation>
    </message>
    <message>
        <source>Also sync:</source>
        <translation>同時同步：</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>外觀</translation>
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
        <translation>確定</translation>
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
        <translation>警告：您的密碼和閱讀紀錄將以未加密的方式在網路上傳輸。</translation>
    </message>
    <message>
        <source>No secret store is available: the password is kept for this session only.</source>
        <translation>沒有可用的金鑰儲存：密碼僅在本次執行期間保留。</translation>
    </message>
    <message>
        <source>The password is kept in the secret store.</source>
        <translation>密碼已保存在金鑰儲存中。</translation>
    </message>
    <message>
        <source>Sync is off: enter a server address.</source>
        <translation>同步未開啟：請輸入伺服器位址。</translation>
    </message>
    <message>
        <source>Enter the password.</source>
        <translation>請輸入密碼。</translation>
    </message>
</context>
<context>
    <name>TextContent</name>
    <message>
        <source>Copy</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全選</translation>
    </message>
    <message>
        <source>Web Search</source>
        <translation>網頁搜尋</translation>
    </message>
    <message>
        <source>Web Translate</source>
        <translation>網頁翻譯</translation>
    </message>
    <message>
        <source>Make this line a chapter heading</source>
        <translation>把這一行設為章節標題</translation>
    </message>
    <message>
        <source>This is not a heading</source>
        <translation>這不是章節標題</translation>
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
        <translation>文字欄寬</translation>
    </message>
    <message>
        <source>Full Width</source>
        <translation>佔滿視窗</translation>
    </message>
    <message>
        <source>%1 Characters</source>
        <translation>%1 個字</translation>
    </message>
    <message>
        <source>Paragraph Indent</source>
        <translation>段首縮排</translation>
    </message>
    <message>
        <source>As Written</source>
        <translation>保持原樣</translation>
    </message>
    <message>
        <source>Two Full-Width Spaces</source>
        <translation>兩個全形空格</translation>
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
        <translation>合併為一行</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Join Hard-Wrapped Lines</source>
        <translation>合併硬換行</translation>
    </message>
</context>
<context>
    <name>WebDavClient</name>
    <message>
        <source>The sync server address must begin with https://.</source>
        <translation>同步伺服器位址必須以 https:// 開頭。</translation>
    </message>
    <message>
        <source>The sync server address is not a valid web address.</source>
        <translation>同步伺服器位址不是有效的網址。</translation>
    </message>
    <message>
        <source>The sync server address uses http://, which sends your password and your reading unencrypted. Use https://, or allow unencrypted connections.</source>
        <translation>同步伺服器位址使用 http://，會以未加密的方式傳送您的密碼和閱讀紀錄。請使用 https://，或允許未加密連線。</translation>
    </message>
</context>
</TS>
