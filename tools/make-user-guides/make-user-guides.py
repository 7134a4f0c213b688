#!/usr/bin/python3
"""Typesets one user guide: Markdown source -> HTML -> PDF.

    make-user-guides.py docs/user-guide/EN.md "build/user-guides/Kestrin User Guide-EN.pdf"

The source's first "# " heading is the guide's title. Pictures are referenced relative to the
source (the panel pictures in docs/editor, the response families in docs/band-responses). The
language code in the source's file name selects the language tag, and with it the fonts: Noto
Sans CJK JP for Japanese, Noto Sans CJK SC for Chinese, DejaVu Sans otherwise.
"""
import os
import re
import sys
import tempfile

import markdown
import weasyprint

CJK = "\u3000-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef"

LANGUAGES = {
    "EN": ("en", '"DejaVu Sans"'),
    "FR": ("fr", '"DejaVu Sans"'),
    "DE": ("de", '"DejaVu Sans"'),
    "IT": ("it", '"DejaVu Sans"'),
    "ES": ("es", '"DejaVu Sans"'),
    "JA": ("ja", '"Noto Sans CJK JP"'),
    "ZH": ("zh-Hans", '"Noto Sans CJK SC"'),
}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, output = sys.argv[1], sys.argv[2]
    code = os.path.splitext(os.path.basename(source))[0].upper()
    if code not in LANGUAGES:
        sys.exit(f"unknown language {code!r}: expected one of {', '.join(LANGUAGES)}")
    lang, font = LANGUAGES[code]

    with open(source, encoding="utf-8") as f:
        text = f.read()
    title = next((line[2:].strip() for line in text.splitlines() if line.startswith("# ")), None)
    if not title:
        sys.exit(f"{source}: no '# ' title line")

    # A line break inside a paragraph is a space to HTML; between two Chinese or Japanese
    # characters it must vanish, as those scripts put no spaces between words.
    text = re.sub(f"(?<=[{CJK}])\n[ \t]*(?=[{CJK}])", "", text)

    body = markdown.markdown(text, extensions=["tables", "attr_list", "sane_lists", "toc"],
                             extension_configs={"toc": {"toc_depth": "2"}}, output_format="html5")
    # A table written with an empty header row ("| | |") is a plain two-column list: no header.
    body = re.sub(r"<thead>\s*<tr>(?:\s*<th[^>]*>\s*</th>)+\s*</tr>\s*</thead>", "", body)
    style_file = os.path.join(os.path.dirname(os.path.abspath(__file__)), "guide.css")
    with open(style_file, encoding="utf-8") as f:
        style = f.read().replace("GUIDE_FONT", font)

    html = (f'<!DOCTYPE html><html lang="{lang}"><head><meta charset="utf-8">'
            f"<title>{title}</title><style>{style}</style></head>"
            f'<body class="lang-{code.lower()}">{body}</body></html>')

    document = weasyprint.HTML(string=html, base_url=os.path.dirname(os.path.abspath(source)))
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    # Written beside the target and renamed, so a failed run never leaves half a PDF.
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(output)), suffix=".part")
    os.close(handle)
    try:
        document.write_pdf(temporary)
        os.chmod(temporary, 0o644)
        os.replace(temporary, output)
    finally:
        if os.path.exists(temporary):
            os.unlink(temporary)


if __name__ == "__main__":
    main()
