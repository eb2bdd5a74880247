;; *error*: the default prints "; error: " and the message; a user handler gets the message
;; (a local *error* included, as it runs before the bindings unwind) and what follows the
;; failed call does not run.
;; options: --no-app
(load "common")
(defun guarded (/ *error* state)
  (defun *error* (msg) (princ (strcat "local handler: " msg " with state " state)) (terpri))
  (setq state "set")
  (substr 1 1))
(check '(vl-catch-all-apply 'guarded nil))
(check '(type (vl-catch-all-apply '/ '(1 0))))
(check '(vl-catch-all-error-p 5))
(check '(vl-catch-all-error-message 5))
(check '(vl-catch-all-apply 'list '(1 2)))
(check '(vl-catch-all-apply 'car 5))
(check '(type *error*))
(guarded)
(princ "not reached")
