; A file for language.lsp, in a directory whose name has a dot.
"kept"
