(setq unclosed-first t)
(list 1
