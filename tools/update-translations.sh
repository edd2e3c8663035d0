#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings every .ts file up to date with the texts in the sources (new texts appear unfinished,
# texts no longer used are dropped), then fills the traditional Chinese file's new texts from
# the simplified ones through OpenCC's Taiwan phrase table, for a reader to review.
#   bash tools/update-translations.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
lupdate=$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)
"$lupdate" -no-obsolete -locations none src -ts translations/*.ts
python3 tools/fill-zh-tw.py translations/quorvel-bramoli_zh_CN.ts translations/quorvel-bramoli_zh_TW.ts
