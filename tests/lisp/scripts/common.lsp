;; Shared by the scripts. (check 'FORM) prints the form, then "=>" and its value, or the
;; message of the error it raised, each check on a line of its own.
(defun try (form / r)
  (setq r (vl-catch-all-apply 'eval (list form)))
  (if (vl-catch-all-error-p r)
    (strcat "error: " (vl-catch-all-error-message r))
    r))
(defun check (form)
  (prin1 form)
  (princ " => ")
  (prin1 (try form))
  (terpri)
  (princ))
