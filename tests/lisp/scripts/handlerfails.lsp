;; A handler that fails itself: its error gets the default report.
;; options: --no-app
;; exit: 1
(defun *error* (msg) (princ (strcat "handler got: " msg)) (terpri) (car msg))
(/ 1 0)
