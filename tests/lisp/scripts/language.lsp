;; The language as the host has it: (quit) and (exit) raise an error, rtos takes
;; precisions up to 15, -2147483648 reads as a real like 2147483648, load finds files
;; without regard to case, by Windows names and beside the file being loaded, and a CR LF
;; file's strings keep no CR.
;; options: --no-app
(load "common")
(check '(exit))
(check '(quit))
(check '(quit 1))
(check '(rtos pi 2 15))
(check '(rtos pi 2 40))
(check '(rtos pi 2 -1))
(check '-2147483648)
(check '(- -2147483648 1))
(check '(+ -2147483647 -1))
(check '(type -2147483647))
(check '(load "LOADED/Values"))
(check '(load (strcat (getvar "DWGPREFIX") "loaded\\values")))
(check '(load "loaded/nested"))
(check 'nested-got)
(check '(load "sibling"))
(check '(load "loaded/crlf"))
(check 'crlf-text)
(check '(vl-filename-base (findfile "loaded/VALUES.lsp")))
(check '(findfile "no-such-file.lsp"))
;; *error* receives the abort, and the script ends there.
(defun *error* (msg) (princ (strcat "[" msg "]")) (princ))
(exit)
(princ "not reached")
