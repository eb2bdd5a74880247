;;; A first tour of the plug-in, run with the AutoLISP command line of the substitute host:
;;;
;;;   build/default/bin/lisphost examples/tour.lsp
;;;
;;; lisphost has loaded the deliverable orbel15.arx (the AutoCAD 2000 build) before this file
;;; runs; `--app orbel13` or `--app orbel14` chooses another release. Each step prints what it
;;; shows. Start lisphost without a file to type the same expressions yourself.

(defun show (label value)
  (princ label)
  (princ ": ")
  (prin1 value)
  (terpri)
  (princ))

;; 1. Which deliverable is loaded, and where from (the host shows paths in Windows form).
(show "loaded" (arx))
(show "its file" (orbel-ads-path))

;; 2. The plug-in groups its functions into eight modules. Each one announces itself in the
;;    list *MODULES* (the module loaded last comes first) and in a version symbol.
(show "*MODULES*" *MODULES*)
(show "*ORBEL-ADS-VERSION*" *ORBEL-ADS-VERSION*)
(show "*BINIO-VERSION*" *BINIO-VERSION*)
(show "*FILEEXT-VERSION*" *FILEEXT-VERSION*)
(show "*RANDOM-VERSION*" *RANDOM-VERSION*)

;; ... and has a version function that answers the same number.
(show "(binio-version)" (binio-version))

;; 3. The plug-in's functions are values like the built-in ones: type says EXRXSUBR.
(show "(type binio-fopen)" (type binio-fopen))
(show "(type car)" (type car))

;; 4. Errors are reported, never raised inside the plug-in: a bad argument prints the
;;    function's usage text and a message on the text screen, and leaves an error code in
;;    *ORB-ERRNO* (binio-fclose then reports its own code as well, 102 "file was not open").
;;    The call then fails as AutoLISP sees it ("ADS request error"), which
;;    vl-catch-all-apply catches here so that the tour goes on.
(setq result (vl-catch-all-apply 'binio-fclose '("not a handle")))
(show "caught" (vl-catch-all-error-message result))
(show "*ORB-ERRNO*" *ORB-ERRNO*)

;; 5. orb-print-errno prints the message of a code, or of the code in *ORB-ERRNO*.
(princ "(orb-print-errno 10) prints:")
(orb-print-errno 10)
(princ "(orb-print-errno) prints:")
(orb-print-errno)

;; Without vl-catch-all-apply, such a failure ends a script with "; error: ADS request
;; error" and exit status 1; at the command line it ends only the expression typed.
(princ "\nEnd of the tour.\n")
(princ)
