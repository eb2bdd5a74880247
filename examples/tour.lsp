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

;; 6. BINIO: unbuffered binary files through integer handles. A handle is what
;;    binio-fopen answers; every value is written least significant byte first.
(setq dir "/tmp/orbel-tour")
(orb-%mkdir dir)
(setq name (strcat dir "/plan.bin"))
(setq f (binio-fopen name "w+"))
(show "handle" f)
(binio-fputc f '(79 82 66))           ; three bytes
(binio-fputint f 513)                 ; 16 bits: 01 02
(binio-fputlong f 100000)             ; 32 bits
(binio-fputreal f 2.5)                ; 8 bytes of the double
(binio-fputs f "zero-terminated")     ; the text and a zero byte
(binio-fputstring f "a text line")    ; the line and CR LF
(show "position after writing" (binio-ftell f))
(binio-fclose f)

(setq f (binio-fopen name "r"))
(show "three bytes" (list (binio-fgetc f) (binio-fgetc f) (binio-fgetc f)))
(show "16 bits" (binio-fgetint f))
(show "32 bits" (binio-fgetlong f))
(show "a real" (binio-fgetreal f))
(show "a string" (binio-fgets f))
(show "a line" (binio-fgetstring f))
(show "at the end" (binio-fgetc f))
(binio-fclose f)
(show "a real as two 32-bit halves" (binio-%double->2long 1.0))

;; 7. FILEEXT: the file system as the plug-in sees it, through Windows names.
(show "size" (orb-%file-size name))
(show "a directory?" (orb-%file-directory-p dir))
(show "attributes" (orb-%file-attrib name))
(show "full path" (orb-%fullpath name))
(show "files in it" (orb-%directory-files dir "*.*"))
(show "drives" (orb-%get-drives-string))
(show "system version" (orb-sys-version))
(orb-file-delete name)
(orb-%rmdir dir)
(show "gone" (orb-%file-directory-p dir))

;; Without vl-catch-all-apply, such a failure as in step 4 ends a script with "; error: ADS
;; request error" and exit status 1; at the command line it ends only the expression typed.
(princ "\nEnd of the tour.\n")
(princ)
