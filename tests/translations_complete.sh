#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every user-visible text of the sources has a translation in every .ts file: the files are
# brought up to date in a scratch copy, and any text left unfinished or empty is listed.
# Usage: translations_complete.sh SOURCE_DIR SCRATCH_DIR
set -u
top=$1 scratch=$2
lupdate=$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)
if [ ! -x "$lupdate" ]; then
    echo "SKIP: lupdate is not installed"
    exit 0
fi
rm -rf "$scratch"
mkdir -p "$scratch"
status=0
for ts in "$top"/translations/*.ts; do
    copy="$scratch/$(basename "$ts")"
    cp "$ts" "$copy"
    (cd "$top" && "$lupdate" -silent -no-obsolete -locations none src -ts "$copy") || status=1
    missing=$(python3 - "$copy" <<'PY'
import sys, xml.etree.ElementTree as ET
for context in ET.parse(sys.argv[1]).getroot().iter("context"):
    for message in context.iter("message"):
        translation = message.find("translation")
        if translation.get("type") == "unfinished" or not "".join(translation.itertext()).strip():
            print(f"  {context.findtext('name')}: {message.findtext('source')!r}")
PY
)
    if [ -n "$missing" ]; then
        echo "FAIL: $(basename "$ts") has no translation for:"
        echo "$missing"
        status=1
    fi
done
[ $status -eq 0 ] && echo "PASS: every text of the sources is translated in every language"
exit $status
