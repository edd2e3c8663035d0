<?xml version='1.0' encoding='utf-8'?>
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
        <extracomment>The instructions page in this language: a full address, or one relative to the product's web page, such as "#zh" for the Chinese half of the user guide that ships with the program. Leave it untranslated to open the web page itself.</extracomment>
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
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Can not find book </source>
        <translation>找不到書籍 </translation>
    </message>
    <message>
        <source>'s corresponding file:</source>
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
</context>
</TS>