(setq failing-before t)
(car 1)
(setq failing-after t)
