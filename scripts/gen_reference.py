#!/usr/bin/env python3
"""Writes the API reference of the device library from its public headers:
one page per header family in docs/reference/, and an index.

    gen_reference.py [--check] [REPO]

A page follows its header from top to bottom: the header's opening comment,
then each declaration (types, constants, functions, globals) with the
comment written above it or beside it; "---- Name ----" comments become
section headings and a run of #define lines becomes one table. With --check
nothing is written: the pages on disk are compared with what the headers
give now, and the stale ones are listed (exit status 1); it also lists
every public function, global, enumeration and constant that has no
comment (a comment right above it, or beside it; a comment above a run of
#define lines covers the run), and fails on any.
"""
import os
import re
import sys

SKIP_DEFINES = re.compile(r"^[A-Z][A-Z0-9_]*_H$")  # include guards (never with a leading underscore)


def clean_comment(text):
    """The prose of a /* */ or // comment, markers and leading stars removed."""
    text = re.sub(r"^\s*/\*+|\*+/\s*$", "", text.strip())
    lines = []
    for line in text.splitlines():
        line = re.sub(r"^\s*(//+|\*(?!/))?", "", line).rstrip()
        lines.append(line.strip() if not line.startswith("  ") else line[1:])
    while lines and not lines[0].strip():
        lines.pop(0)
    while lines and not lines[-1].strip():
        lines.pop()
    return "\n".join(l.strip() for l in lines)


def split_trailing(line):
    """A code line and the text of its trailing comment."""
    m = re.search(r"\s*(/\*.*?\*/|//.*)$", line)
    if not m or line.lstrip().startswith(("/*", "//")):
        return line.rstrip(), ""
    return line[:m.start()].rstrip(), clean_comment(m.group(1))


def read_declaration(lines, i):
    """The lines of the declaration starting at line i, up to the one that
    closes it (';' or '}' at brace depth 0), and the index after it."""
    block, depth = [], 0
    while i < len(lines):
        block.append(lines[i])
        depth += lines[i].count("{") - lines[i].count("}")
        done = depth <= 0 and split_trailing(lines[i])[0].rstrip().endswith((";", "}"))
        i += 1
        if done:
            break
    return block, i


def parse(text):
    """Items of a header: ('intro'|'heading'|'prose'|'code'|'defines', ...)."""
    lines = text.splitlines()
    items, comment, i = [], None, 0
    first = True
    gap = True  # a blank line since the last item

    def flush_comment():
        nonlocal comment
        if comment is not None:
            items.append(("prose", comment))
            comment = None

    while i < len(lines):
        line = lines[i]
        s = line.strip()
        if s.startswith("/*") or s.startswith("//"):
            block = [line]
            if s.startswith("/*"):
                while "*/" not in block[-1] and i + 1 < len(lines):
                    i += 1
                    block.append(lines[i])
            else:
                while i + 1 < len(lines) and lines[i + 1].strip().startswith("//"):
                    i += 1
                    block.append(lines[i])
            body = clean_comment("\n".join(block))
            i += 1
            heading = re.match(r"^-+\s*(.*?)\s*-+$", body)
            if heading:
                flush_comment()
                items.append(("heading", heading.group(1)))
            elif first:
                items.append(("intro", body))
            else:
                flush_comment()
                comment = body
            first = False
            continue
        first = False
        if not s or s.startswith(("#include", "#ifndef", "#endif", "#pragma", "#if", "#else")) \
                or s in ("YX_BEGIN_C", "YX_END_C"):
            if not s:
                flush_comment()
                gap = True
            i += 1
            continue
        if s.startswith("#define"):
            rows = []
            while i < len(lines) and lines[i].strip().startswith("#define"):
                code, note = split_trailing(lines[i].strip())
                while code.endswith("\\") and i + 1 < len(lines):
                    i += 1
                    code = code[:-1].rstrip() + " " + lines[i].strip()
                m = re.match(r"#define\s+(\w+(?:\([^)]*\))?)\s*(.*)", code)
                if m and not SKIP_DEFINES.match(m.group(1)):
                    rows.append((m.group(1), m.group(2), note))
                i += 1
            if rows:
                items.append(("defines", comment, rows))
            comment = None
            gap = False
            continue
        block, i = read_declaration(lines, i)
        if comment is None and not gap and items and items[-1][0] == "code":
            # declarations written together stay together
            items[-1] = ("code", items[-1][1], items[-1][2] + "\n" + "\n".join(block))
        else:
            items.append(("code", comment, "\n".join(block)))
        comment = None
        gap = False
    flush_comment()
    return items


TRANSPARENT = ("#ifndef", "#ifdef", "#if ", "#endif", "#else", "#undef", "#pragma")


def _declared_name(block):
    """The name a top-level declaration gives, or None when it is a type."""
    flat = " ".join(block.split())
    if flat.startswith("typedef enum") or flat.startswith("enum"):
        m = re.search(r"}\s*(\w+)\s*;", flat)
        return m.group(1) if m else "enum"
    if flat.startswith(("typedef", "struct", "union")):
        return None
    head = flat.split("{")[0]
    m = re.search(r"\(\s*\*\s*(\w+)\s*\)\s*\(", head) or re.search(r"(\w+)\s*\(", head)
    if m:
        return m.group(1)
    m = re.search(r"(\w+)\s*(\[[^\]]*\]\s*)*;", head)
    return m.group(1) if m and flat.startswith("extern") else None


def undocumented(text):
    """(line, name) of every public declaration of a header without a comment."""
    lines = text.splitlines()
    missing = []
    above = False  # the last line that counts ends a comment
    run_doc = None  # inside a #define run: whether the run has a comment above
    i = 0
    while i < len(lines):
        s = lines[i].strip()
        if not s:
            above, run_doc = False, None
            i += 1
            continue
        if s.startswith("/*") or s.startswith("//"):
            start = i
            if s.startswith("/*"):
                while "*/" not in lines[i] and i + 1 < len(lines):
                    i += 1
            body = clean_comment("\n".join(lines[start:i + 1]))
            above, run_doc = not re.match(r"^-+\s*(.*?)\s*-+$", body), None  # a heading explains nothing
            i += 1
            continue
        if s.startswith(TRANSPARENT) or s.startswith("#include") or s in ("YX_BEGIN_C", "YX_END_C"):
            i += 1
            continue
        if s.startswith("#define"):
            if run_doc is None:
                run_doc = above
            first = i
            code, note = split_trailing(s)
            while code.endswith("\\") and i + 1 < len(lines):
                i += 1
                code = code[:-1] + " " + lines[i].strip()
            m = re.match(r"#define\s+(\w+)", code)
            if m and not SKIP_DEFINES.match(m.group(1)) and not run_doc and not note:
                missing.append((first + 1, m.group(1)))
            above = False
            i += 1
            continue
        run_doc = None
        first = i
        block, i = read_declaration(lines, i)
        name = _declared_name("\n".join(split_trailing(l)[0] for l in block))
        if name and not above and not split_trailing(block[0])[1]:
            missing.append((first + 1, name))
        above = False
    return missing


def table_cell(text):
    return text.replace("|", "\\|").replace("\n", " ")


def render(name, text):
    out = [f"# {name}", "", f"`#include \"{name}\"` (or `yxlib.h`, which includes every family)", ""]
    for item in parse(text):
        kind = item[0]
        if kind == "intro":
            out += [item[1], ""]
        elif kind == "heading":
            out += [f"## {item[1]}", ""]
        elif kind == "prose":
            out += [item[1], ""]
        elif kind == "defines":
            if item[1]:
                out += [item[1], ""]
            out += ["| name | value | meaning |", "|---|---|---|"]
            out += [f"| `{n}` | `{table_cell(v)}` | {table_cell(c)} |" if v else
                    f"| `{n}` | | {table_cell(c)} |" for n, v, c in item[2]]
            out.append("")
        elif kind == "code":
            if item[1]:
                out += [item[1], ""]
            out += ["```c", item[2].rstrip(), "```", ""]
    return "\n".join(out).rstrip() + "\n"


def summary(text):
    items = parse(text)
    if items and items[0][0] == "intro":
        return items[0][1].split("\n\n")[0].replace("\n", " ")
    return ""


def pages(repo):
    inc = os.path.join(repo, "yxlib", "include")
    result, index = {}, ["# Device library reference", "",
                         "Generated from the public headers in `yxlib/include` by "
                         "`scripts/gen_reference.py`; do not edit by hand.", "",
                         "| header | what it holds |", "|---|---|"]
    for name in sorted(os.listdir(inc)):
        if not name.endswith(".h"):
            continue
        text = open(os.path.join(inc, name), encoding="utf-8").read()
        page = name[:-2] + ".md"
        result[page] = render(name, text)
        index.append(f"| [{name}]({page}) | {table_cell(summary(text))} |")
    result["README.md"] = "\n".join(index) + "\n"
    return result


def main(argv):
    if "-h" in argv or "--help" in argv:
        sys.stdout.write(__doc__)
        return 0
    check = "--check" in argv
    rest = [a for a in argv[1:] if a != "--check"]
    repo = rest[0] if rest else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = os.path.join(repo, "docs", "reference")
    want = pages(repo)
    if check:
        inc = os.path.join(repo, "yxlib", "include")
        bare = [(name, line, decl) for name in sorted(os.listdir(inc)) if name.endswith(".h")
                for line, decl in undocumented(open(os.path.join(inc, name), encoding="utf-8").read())]
        for name, line, decl in bare:
            print(f"yxlib/include/{name}:{line}: {decl} has no comment (write what it does, its "
                  "arguments and units, and every result above it)")
        stale = []
        for page, text in want.items():
            path = os.path.join(out_dir, page)
            if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
                stale.append(page)
        if stale:
            print("stale reference pages (run scripts/gen_reference.py): " + " ".join(stale))
        if bare:
            print(f"{len(bare)} public declarations have no comment")
        if stale or bare:
            return 1
        print(f"{len(want)} reference pages up to date, every public declaration commented")
        return 0
    os.makedirs(out_dir, exist_ok=True)
    for page, text in want.items():
        with open(os.path.join(out_dir, page), "w", encoding="utf-8") as f:
            f.write(text)
    print(f"wrote {len(want)} pages to {out_dir}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
