;; With no *error*, the first error no handler catches ends the run with status 1.
;; options: --no-app
;; exit: 1
(princ "before") (terpri)
(defun f (x) (strlen x))
(f 1)
(princ "not reached")
