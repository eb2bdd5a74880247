((((((((((nil))))))))))
(list
1
2
"two
lines")
