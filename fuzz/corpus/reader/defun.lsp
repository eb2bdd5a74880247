(defun f (x / y) (setq y (* x 2.5)) (list x y "s\n" (quote (a . b))))
