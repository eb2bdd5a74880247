;; A plug-in call that fails: its report, then the AutoLISP error, which
;; vl-catch-all-apply and *error* see; the last one ends the run.
;; options: --no-app
;; exit: 1
(load "common")
(arxload "lisptest")
(check '(lisptest-fail 21))
(check '(lisptest-fail "x"))
(check '(list (lisptest-void)))
(check '(type lisptest-fail))
(lisptest-fail 'sym)
(princ "not reached")
