#!/usr/bin/env python3
"""Writes every fenced `sh` and `python` block of the given Markdown files
to OUT_DIR as NNN.sh or NNN.py, with NNN.where holding `FILE:LINE`. A block
preceded by the line `<!-- doc-test: skip (REASON) -->` is listed in
OUT_DIR/skipped.txt instead. A skip marker without a reason, or one that no
such block follows, is an error: a marker left behind by an edit would
otherwise hide nothing, or the wrong block.

  extract_examples.py OUT_DIR FILE.md...
"""
import os
import re
import sys

RUN = {"sh": "sh", "python": "py"}  # a fence's language -> the block file's extension
SKIP = re.compile(r"^\s*<!--\s*doc-test:\s*skip\s*(?:\((?P<reason>[^)]*)\))?\s*-->\s*$")
FENCE = re.compile(r"^(?P<indent>\s*)```(?P<info>[^`]*)$")


def blocks(path):
    """Yields (line number, language, skip reason or None, text) of each block to run."""
    lines = open(path, encoding="utf-8").read().split("\n")
    pending_skip = None
    i = 0
    while i < len(lines):
        line = lines[i]
        marker = SKIP.match(line)
        if marker:
            reason = (marker.group("reason") or "").strip()
            if not reason:
                sys.exit(f"{path}:{i + 1}: a doc-test skip marker needs a reason in parentheses")
            pending_skip = (i + 1, reason)
            i += 1
            continue
        fence = FENCE.match(line)
        if fence:
            indent = fence.group("indent")
            info = fence.group("info").strip()
            start = i + 1
            body = []
            i += 1
            while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
                text = lines[i]
                body.append(text[len(indent):] if text.startswith(indent) else text.lstrip())
                i += 1
            if i == len(lines):
                sys.exit(f"{path}:{start}: the code block is never closed")
            if info in RUN:
                yield start, info, pending_skip[1] if pending_skip else None, "\n".join(body) + "\n"
            elif pending_skip:
                sys.exit(f"{path}:{pending_skip[0]}: a doc-test skip marker before a block that is not sh or python")
            pending_skip = None
        elif line.strip() and pending_skip:
            sys.exit(f"{path}:{pending_skip[0]}: a doc-test skip marker that no block follows")
        i += 1
    if pending_skip:
        sys.exit(f"{path}:{pending_skip[0]}: a doc-test skip marker that no block follows")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    count = 0
    with open(os.path.join(out, "skipped.txt"), "w", encoding="utf-8") as skipped:
        for path in sys.argv[2:]:
            for line, language, reason, text in blocks(path):
                where = f"{path}:{line}"
                if reason is not None:
                    skipped.write(f"{where}: {reason}\n")
                    continue
                count += 1
                with open(os.path.join(out, f"{count:03d}.{RUN[language]}"), "w",
                          encoding="utf-8") as block:
                    block.write(text)
                with open(os.path.join(out, f"{count:03d}.where"), "w", encoding="utf-8") as block:
                    block.write(where + "\n")


if __name__ == "__main__":
    main()
