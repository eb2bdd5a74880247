;; load: every expression of the file in turn, the last value as the answer; an error
;; inside stops the file.
;; options: --no-app
(load "common")
(check '(load "loaded/values"))
(check 'loaded-a)
(check '(load "loaded/values.lsp"))
(check '(load "loaded/missing"))
(check '(load "loaded/missing" 'fallback))
(check '(load "loaded/unclosed"))
(check 'unclosed-first)
(check '(load "loaded/failing"))
(check 'failing-after)
(check '(load 5))
