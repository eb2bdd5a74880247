;; Geometry in the world's coordinates: angle, distance, polar and inters against values
;; worked by hand, and the points they refuse.
;; options: --no-app
(load "common")
;; angle: from the x axis, counterclockwise, in [0, 2pi); z plays no part.
(check '(angle '(0 0) '(1 1)))
(check '(angle '(1 1) '(0 0)))
(check '(angle '(0 0) '(0 -1)))
(check '(angle '(1 2 3) '(1 5 -7)))
(check '(angle '(2 2) '(2 2)))
(check '(equal (angle '(0 0) '(-1 0)) pi 1e-15))
;; distance: in space when both points are, else in the plane.
(check '(distance '(0 0) '(3 4)))
(check '(distance '(1 1 1) '(2 3 3)))
(check '(distance '(0 0 0) '(3 4 12)))
(check '(distance '(0 0) '(3 4 12)))
(check '(distance '(0.5 0) '(0.5 0)))
;; polar keeps the point's z, and a 2D point stays one.
(check '(polar '(1 1) (/ pi 2) 2))
(check '(polar '(1 1 5) pi 2))
(check '(polar '(0 0) (/ pi 6) 2))
(check '(polar '(2 3) 0 -1))
(check '(equal (polar '(0 0) (angle '(0 0) '(3 4)) (distance '(0 0) '(3 4))) '(3.0 4.0) 1e-12))
;; inters: on both segments unless the fifth argument is nil; parallel, collinear, skew and
;; degenerate lines meet nowhere.
(check '(inters '(0 0) '(4 4) '(0 4) '(4 0)))
(check '(inters '(1 2) '(5 4) '(2 5) '(4 1)))
(check '(inters '(0 0) '(1 1) '(0 4) '(4 0)))
(check '(inters '(0 0) '(1 1) '(0 4) '(4 0) nil))
(check '(inters '(0 0) '(1 1) '(0 4) '(4 0) t))
(check '(inters '(0 0) '(1 1) '(1 1) '(2 0)))
(check '(inters '(0 0) '(1 0) '(0 1) '(1 1) nil))
(check '(inters '(0 0) '(2 0) '(1 0) '(3 0) nil))
(check '(inters '(0 0) '(0 0) '(0 1) '(1 1) nil))
(check '(inters '(0 0 0) '(2 2 2) '(0 2 0) '(2 0 2)))
(check '(inters '(0 0 0) '(1 0 0) '(0 1 1) '(0 2 1) nil))
(check '(inters '(0 0 5) '(2 2 5) '(0 2) '(2 0)))
;; What is no point.
(check '(angle '(0) '(1 1)))
(check '(angle '(0 0 0 0) '(1 1)))
(check '(angle '(0 . 1) '(1 1)))
(check '(distance "a" '(1 1)))
(check '(distance '(1 "2") '(1 1)))
(check '(polar '(0 0) "a" 1))
(check '(polar nil 0 1))
(check '(inters '(0 0) '(1 1) '(0 1)))
(check '(inters '(0 0) '(1 1) '(0 1) 5))
