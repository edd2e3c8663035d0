#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fills the untranslated messages of the traditional Chinese .ts file from the simplified one,
converted with OpenCC's s2twp table (Taiwan standard, with Taiwanese phrasing: 檔案, 預設 ...).
Messages already translated are left as a reader wrote them.

    python3 tools/fill-zh-tw.py ZH_CN.ts ZH_TW.ts
"""
import subprocess
import sys
import xml.etree.ElementTree as ET


def messages(root):
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message


# Reader-interface words that OpenCC's phrase table leaves in their mainland form, as a
# Taiwanese reader expects to see them.
TAIWAN_TERMS = [
    ("工具欄", "工具列"),
    ("標題欄", "標題列"),
    ("全屏", "全螢幕"),
    ("反饋", "意見回饋"),
    ("當前", "目前"),
    ("滾屏", "捲動"),
    ("跳轉到", "跳至"),
    ("下一屏", "下一畫面"),
    ("書籤列表", "書籤清單"),
    ("檔案未找到", "找不到檔案"),
    ("輸入查詢內容", "輸入要尋找的文字"),
    ("查詢", "尋找"),
]


def taiwan_terms(text):
    for mainland, taiwan in TAIWAN_TERMS:
        text = text.replace(mainland, taiwan)
    return text


def convert(texts):
    if not texts:
        return []
    joined = "\n\x1e\n".join(texts)
    out = subprocess.run(["opencc", "-c", "s2twp.json"], input=joined.encode(),
                         capture_output=True, check=True).stdout.decode()
    return [taiwan_terms(t) for t in out.split("\n\x1e\n")]


def main(simplified_path, traditional_path):
    simplified = ET.parse(simplified_path).getroot()
    known = {(c, m.findtext("source")): m.find("translation") for c, m in messages(simplified)}
    tree = ET.parse(traditional_path)
    todo = []
    for context, message in messages(tree.getroot()):
        translation = message.find("translation")
        if translation.get("type") != "unfinished" and (translation.text or "").strip():
            continue
        source = known.get((context, message.findtext("source")))
        if source is None or source.get("type") == "unfinished" or not source.text:
            continue
        todo.append((translation, source.text))
    for (translation, _), text in zip(todo, convert([t for _, t in todo])):
        translation.text = text
        translation.attrib.pop("type", None)
    tree.write(traditional_path, encoding="utf-8", xml_declaration=True)
    print(f"{traditional_path}: {len(todo)} messages filled from the simplified translation")


if __name__ == "__main__":
    main(*sys.argv[1:3])
