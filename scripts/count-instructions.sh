#!/usr/bin/env bash
# Counts the instructions the evaluator spends on one iteration of a few bodies, with
# callgrind over lisphost: (repeat N BODY) minus (repeat 0 BODY), divided by N, so that the
# start, the reading and the end of the program drop out.
#   scripts/count-instructions.sh [BUILD_DIR] [N]   (build/default and 100000 unless given)
# Needs valgrind and a built lisphost (cmake --build --preset default --target lisphost).
# g is (defun g (x) x) and h is (defun h (x / y) (setq y x)); "list loop" is the loop of
# bench/lisp_bench.cpp, the list it builds freed inside the count. Beside each count: what the
# tree-walking evaluator took (counted so before each form was analysed once) and the goal.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/default}"
iterations="${2:-100000}"
lisphost="$build/bin/lisphost"
[ -x "$lisphost" ] || { echo "count-instructions.sh: no $lisphost; build it first" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "count-instructions.sh: valgrind is missing" >&2; exit 2; }

setup='(progn (setq i 1 l nil) (defun g (x) x) (defun h (x / y) (setq y x)) (princ))'
listLoop='(setq l (cons (itoa (setq i (1+ i))) l))'
bodies=(nil i '(setq i 1)' '(1+ i)' '(cons i nil)' '(cond (i 1))' '(if i 1 2)' "(car '(1))"
  '(g 1)' '(h 1)' "$listLoop")
walker=(61 72 192 224 304 235 968 583 648 1097 1079)
goals=(61 72 192 224 304 235 150 583 300 450 550)

# The instructions of one run of lisphost over a number of iterations of a body.
instructions() { # count body
  local expr="(progn (repeat $1 $2) (setq l nil) (princ))" log
  log=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$lisphost" --no-app \
    -e "$setup" -e "$expr" 2>&1 >/dev/null)
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' <<<"$log"
}

printf '| %-52s | %12s | %11s | %6s |\n' BODY instructions "tree walker" goal
printf '|%s|--------------|-------------|--------|\n' "------------------------------------------------------"
for at in "${!bodies[@]}"; do
  body=${bodies[$at]}
  many=$(instructions "$iterations" "$body")
  none=$(instructions 0 "$body")
  if [ -z "$many" ] || [ -z "$none" ]; then
    echo "count-instructions.sh: callgrind failed on $body" >&2
    exit 1
  fi
  name=$body
  [ "$body" = "$listLoop" ] && name="list loop $body"
  printf '| %-52s | %12d | %11d | %6s |\n' "$name" $(((many - none + iterations / 2) / iterations)) \
    "${walker[$at]}" "<= ${goals[$at]}"
done
