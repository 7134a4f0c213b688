#!/usr/bin/env bash
# Each user guide opens as a PDF, carries its source's title and names every control the host
# shows (the renderer lists them from the processor itself), so a renamed control or a guide
# missing a section fails.
#   check-user-guides.sh <guide folder> <source folder> <kestrin-render> LANG...
set -euo pipefail
guides=$1
sources=$2
render=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_DOCUMENTS_DIR XDG_CONFIG_HOME
mkdir -p "$HOME"

# Names from the renderer's parameter list.
mapfile -t names < <("$render" --list-params --json \
    | python3 -c 'import json, sys; print("\n".join(p["name"] for p in json.load(sys.stdin)["parameters"] if p["name"] != "InfoDump"))')
if [ "${#names[@]}" -lt 19 ]; then
    echo "FAIL: the renderer listed only ${#names[@]} controls"
    exit 1
fi

squeeze() { tr -d ' \t\n\r\f'; }
failed=0
for lang in "$@"; do
    pdf="$guides/Kestrin User Guide-$lang.pdf"
    if ! pdftotext -enc UTF-8 "$pdf" "$work/$lang.txt" 2>"$work/err"; then
        echo "FAIL: $lang: $pdf does not open: $(cat "$work/err")"
        failed=1
        continue
    fi
    text=$(squeeze < "$work/$lang.txt")
    title=$(grep -m1 '^# ' "$sources/$lang.md" | sed 's/^# //')
    missing=()
    [[ $text == *"$(printf '%s' "$title" | squeeze)"* ]] || missing+=("title \"$title\"")
    for name in "${names[@]}"; do
        [[ $text == *"$(printf '%s' "$name" | squeeze)"* ]] || missing+=("\"$name\"")
    done
    pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "FAIL: $lang: missing ${missing[*]}"
        failed=1
    else
        echo "ok: $lang: \"$title\", $pages pages, all ${#names[@]} controls"
    fi
done
exit $failed
