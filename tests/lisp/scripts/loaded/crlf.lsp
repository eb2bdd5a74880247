;; A file with CR LF line ends, a string over two lines.
(setq crlf-text "a
b")
