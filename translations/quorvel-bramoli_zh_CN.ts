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
</context>
</TS>
