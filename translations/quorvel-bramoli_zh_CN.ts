<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Application</name>
    <message>
        <source>Quorvel Bramoli</source>
        <translation>阅读器</translation>
    </message>
</context>
</TS>
