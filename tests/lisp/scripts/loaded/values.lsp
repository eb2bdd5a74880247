; A file for load.lsp.
(setq loaded-a 1)
;| a block comment
   over lines |;
(list loaded-a "last")
