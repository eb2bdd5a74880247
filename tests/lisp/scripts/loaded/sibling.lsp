;; Found beside the file that loads it.
"from sibling"
