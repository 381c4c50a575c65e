#!/bin/sh
# undocumented_test.sh PYTHON GEN_REFERENCE
# A header with documented and bare declarations of every kind: the check
# must name exactly the bare ones and fail; once they have comments and the
# pages are written, it must pass.
set -eu
py=$1 gen=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/yxref.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/yxlib/include"
cat > "$dir/yxlib/include/t.h" <<'H'
/* A header of the test. */
#ifndef T_H
#define T_H
/* Does a. */
int a(void);
int b(void);
/* ---- A heading explains nothing ---- */
int c(int x,
      int y);
#define K 1
/* A group comment covers the run. */
#define L 2
#define M 3
#define N 4 /* beside it */
typedef struct { int f; } S;
typedef enum { E0 } E;
extern int g;
int h(void); /* beside it */
extern void (*hook)(int);
#endif
H
if "$py" "$gen" --check "$dir" > "$dir/out.txt" 2>&1; then
  echo "the check passed on bare declarations"; cat "$dir/out.txt"; exit 1
fi
grep 'has no comment' "$dir/out.txt" | sed 's/ has no comment.*//' > "$dir/named.txt"
printf '%s\n' 'yxlib/include/t.h:6: b' 'yxlib/include/t.h:8: c' 'yxlib/include/t.h:10: K' \
  'yxlib/include/t.h:16: E' 'yxlib/include/t.h:17: g' 'yxlib/include/t.h:19: hook' > "$dir/want.txt"
diff "$dir/want.txt" "$dir/named.txt" || { echo "the check named other declarations"; exit 1; }
sed -i -e 's|^int b(void);|/* Does b. */\n&|' -e 's|^int c(int x,|/* Does c. */\n&|' -e 's|^#define K 1|& /* one */|' \
  -e 's|^typedef enum|/* Kinds. */\n&|' -e 's|^extern int g;|/* A global. */\n&|' \
  -e 's|^extern void (\*hook)|/* A hook. */\n&|' "$dir/yxlib/include/t.h"
"$py" "$gen" "$dir" > /dev/null
"$py" "$gen" --check "$dir" > "$dir/out.txt" 2>&1 || { echo "the check fails on a documented header"; cat "$dir/out.txt"; exit 1; }
