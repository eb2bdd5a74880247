;;; planreport.lsp: the kind of command a CAD office keeps in its support folder, run
;;; unchanged by the substitute host:
;;;
;;;   build/default/bin/lisphost examples/planreport.lsp
;;;
;;; PLANREPORT reads its settings from planreport.cfg (found on the support path: here,
;;; beside this file), lists the plan files of a folder with the plug-in's FILEEXT functions,
;;; reads each one with BINIO (a 16-bit count, then that many reals) and writes a report
;;; beside the drawing, that is in the current directory. Loading the file defines the
;;; command and runs it once; at the command line, the word PLANREPORT runs it again.

(vl-load-com)

;; The key = value lines of a settings file as an association list with upper-case keys;
;; blank lines, comments and [section] lines are skipped.
(defun planreport-read-settings (path / f line at settings)
  (setq f (open path "r"))
  (while (setq line (read-line f))
    (setq line (vl-string-trim " \t" line))
    (cond
      ((or (= line "") (wcmatch line ";*,`[*`]")))
      ((setq at (vl-string-search "=" line))
       (setq settings
              (cons (cons (strcase (vl-string-right-trim " \t" (substr line 1 at)))
                          (vl-string-left-trim " \t" (substr line (+ at 2))))
                    settings)))))
  (close f)
  (reverse settings))

(defun planreport-setting (key settings / value)
  (if (setq value (cdr (assoc key settings)))
    value
    (progn (princ (strcat "\nplanreport.cfg has no " key " setting.")) (exit))))

;; The reals of one plan file, read through BINIO; nil when it cannot be opened.
(defun planreport-read-plan (path / h values)
  (if (setq h (binio-fopen path "r"))
    (progn
      (repeat (binio-fgetint h)
        (setq values (cons (binio-fgetreal h) values)))
      (binio-fclose h)
      (reverse values))))

(defun c:planreport (/ *error* oldecho cfg settings dir pattern skip names out total
                       values sum report)
  (defun *error* (msg)
    (if out (close out))
    (setvar "CMDECHO" oldecho)
    (princ (strcat "\nPLANREPORT failed: " msg))
    (princ))
  (setq oldecho (getvar "CMDECHO"))
  (setvar "CMDECHO" 0)
  (if (not (setq cfg (findfile "planreport.cfg")))
    (progn (alert "planreport.cfg is not on the support path.") (exit)))
  (setq settings (planreport-read-settings cfg)
        dir (strcat (vl-filename-directory cfg) "\\" (planreport-setting "PLANS" settings))
        pattern (planreport-setting "PATTERN" settings)
        skip (planreport-setting "SKIP" settings)
        report (planreport-setting "REPORT" settings))
  ;; FILEEXT lists the folder's files; the patterns of the settings choose among them.
  (setq names (vl-remove-if-not
                '(lambda (name) (and (wcmatch (strcase name t) pattern)
                                     (not (wcmatch name skip))))
                (orb-%directory-files dir "*.*" 1)))
  (setq out (open (strcat (getvar "DWGPREFIX") report) "w")
        total 0.0)
  (write-line (planreport-setting "TITLE" settings) out)
  (write-line (strcat "Folder: " (vl-filename-base dir)) out)
  (foreach name (acad_strlsort names)
    (setq values (planreport-read-plan (strcat dir "\\" name))
          sum (apply '+ (cons 0.0 values))
          total (+ total sum))
    (write-line (strcat "  " (vl-filename-base name)
                        " (" (substr (vl-filename-extension name) 2) ", "
                        (itoa (orb-%file-size (strcat dir "\\" name))) " bytes): "
                        (itoa (length values)) " values, sum " (rtos sum 2 2))
                out))
  (write-line (strcat "Total: " (rtos total 2 2)) out)
  (close out)
  (setq out nil)
  (setvar "CMDECHO" oldecho)
  (princ (strcat "\nPLANREPORT: " (itoa (length names)) " plans, total " (rtos total 2 2)
                 ", report in " report))
  (princ))

(c:planreport)
