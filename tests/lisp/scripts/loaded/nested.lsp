(setq nested-got (load "sibling"))
