;;; tms7000-mode.el --- Major mode for TMS7000 assembly (tms7asm)  -*- lexical-binding: t; -*-

;; Version: 1.0.0
;; Keywords: languages
;; Package-Requires: ((emacs "26.1"))

;;; Commentary:

;; Editing of TMS7000 assembly sources (.zsx, .s12) as tms7asm reads them.
;; A line has up to four fields: a label in column 1, the operation after
;; blanks, the operand field after blanks, which the first blank outside a
;; string ends, and a comment: everything after that blank, or after the
;; operation of a statement without operands.  A "*" in column 1 makes a
;; comment line, a "$" in column 1 an include line.
;;
;; Font lock follows those fields; TAB indents a statement to the operation
;; column and, after the text of a line, moves on to the next field's column;
;; M-x compile with tms7asm --gnu-errors (or make) lists the errors and
;; their macro-expansion notes; eglot, when loaded, starts tms7lsp.
;;
;;   (add-to-list 'load-path "/usr/share/emacs/site-lisp/tms7000")
;;   (require 'tms7000-mode)

;;; Code:

(defgroup tms7000 nil
  "TMS7000 assembly for tms7asm."
  :group 'languages
  :prefix "tms7000-")

(defcustom tms7000-operation-column 8
  "Column (from 0) of the operation field."
  :type 'integer)

(defcustom tms7000-operand-column 16
  "Column (from 0) of the operand field."
  :type 'integer)

(defcustom tms7000-comment-column 32
  "Column (from 0) of the comment after the operands."
  :type 'integer)

;;; BEGIN KEYWORDS
;; Made by editors/keywords.cmake from the assembler's tables: do not edit.
(defconst tms7000-mnemonics
  '("ADC" "ADD" "AND" "ANDP" "BR" "BTJO" "BTJOP" "BTJZ" "BTJZP" "CALL" "CLR" "CMP" "CMPA" "DAC"
    "DEC" "DECD" "DJNZ" "DSB" "INC" "INV" "JC" "JEQ" "JGE" "JGT" "JHS" "JL" "JLT" "JMP" "JN" "JNC"
    "JNE" "JNZ" "JP" "JPZ" "JZ" "LDA" "MOV" "MOVD" "MOVP" "MPY" "OR" "ORP" "POP" "PUSH" "RL" "RLC"
    "RR" "RRC" "SBB" "STA" "SUB" "SWAP" "TRAP" "XCHB" "XOR" "XORP" "CLRC" "DINT" "EINT" "IDLE"
    "LDSP" "NOP" "RETI" "RETS" "SETC" "STSP" "TSTA" "TSTB")
  "Mnemonics of the instruction set.")
(defconst tms7000-directives
  '("BES" "BSS" "BYTE" "COMMON" "DATA" "DEFINE" "END" "ENDMOD" "EQU" "EXTERN" "LOCSYM" "LONG"
    "LSTCND" "LSTCOD" "LSTEXP" "LSTFOR" "LSTMAC" "LSTOUT" "LSTPAG" "LSTWID" "MODULE" "NAME" "ORG"
    "PAGE" "PAGSIZ" "PSTITL" "PTITL" "PUBLIC" "RSEG" "SET" "STACK" "STITL" "TEXT" "TITL" "ASEG"
    "EVEN" "LSTXRF")
  "Directives other than the conditional and macro ones.")
(defconst tms7000-conditional-directives
  '("IF" "ELSE" "ENDIF")
  "Directives of conditional assembly.")
(defconst tms7000-macro-directives
  '("MACRO" "ENDMAC")
  "Directives that define macros.")
(defconst tms7000-bare-keywords
  '("CLRC" "DINT" "EINT" "IDLE" "LDSP" "NOP" "RETI" "RETS" "SETC" "STSP" "TSTA" "TSTB" "ASEG"
    "EVEN" "LSTXRF" "ELSE" "ENDIF" "ENDMAC")
  "Mnemonics and directives without operands: the rest of their line is comment.")
(defconst tms7000-operator-words
  '("AND" "DATE" "EQ" "GE" "GT" "HIGH" "HWRD" "LE" "LOW" "LT" "LWRD" "MOD" "NE" "NOT" "OR" "SFB"
    "SFE" "SHL" "SHR" "UGT" "ULT" "XOR")
  "Operator words, written between dots.")
;;; END KEYWORDS

(defconst tms7000--parameter-re
  "\\\\\\(?:[0-9ZTF\\?@.<$=UOARS+*/IDN%\"-]\\|L[0-9]*\\.?\\)"
  "A directive of a macro body: \\0 to \\9, \\Lnnn and the one-character ones.")

(defconst tms7000--label-re
  (concat "\\(?:[A-Za-z_]\\|" tms7000--parameter-re "\\)\\(?:[A-Za-z0-9_]\\|"
          tms7000--parameter-re "\\)*")
  "A label: a name, which in a macro body may be built with directives.")

(defconst tms7000--register-number-re
  "\\(?:25[0-5]\\|2[0-4][0-9]\\|1[0-9][0-9]\\|[1-9][0-9]\\|[0-9]\\)"
  "The number of a register or port, 0 to 255 without leading zeros.")

(defvar tms7000-mode-syntax-table
  (let ((table (make-syntax-table)))
    ;; Comments and strings are found by `tms7000--propertize', which knows
    ;; the fields of a line; here every sign is punctuation.
    (dolist (char (string-to-list "!\"#$%&'*+,-./:;<=>?@\\^`|~"))
      (modify-syntax-entry char "." table))
    (modify-syntax-entry ?_ "_" table)
    (modify-syntax-entry ?\( "()" table)
    (modify-syntax-entry ?\) ")(" table)
    (modify-syntax-entry ?\n ">" table)
    table)
  "Syntax table of `tms7000-mode'.")

(defun tms7000--mark (start end field)
  "Give the text from START to END the field FIELD."
  (when (< start end)
    (put-text-property start end 'tms7000-field field)))

(defun tms7000--comment (start end)
  "Make the text from START to END a comment."
  (when (< start end)
    (put-text-property start (1+ start) 'syntax-table (string-to-syntax "<"))
    (tms7000--mark start end 'comment)))

(defun tms7000--operand-field (end macro-call)
  "Move over the operand field that starts at point, up to END.
MACRO-CALL non-nil allows arguments in angle brackets.  Strings get
string fences; a string without its closing quote is marked `bad-string'."
  (let ((start (point)))
    (while (and (< (point) end) (not (memq (char-after) '(?\s ?\t))))
      (cond
       ((eq (char-after) ?')
        (let ((open (point)))
          (forward-char)
          (if (search-forward "'" end t)
              (progn
                (put-text-property open (1+ open) 'syntax-table (string-to-syntax "|"))
                (put-text-property (1- (point)) (point) 'syntax-table (string-to-syntax "|")))
            (tms7000--mark open end 'bad-string)
            (goto-char end))))
       ((and macro-call (eq (char-after) ?<) (memq (char-before) '(?\s ?\t ?,)))
        (unless (re-search-forward ">\\(?:[, \t]\\|$\\)" end t)
          (goto-char end))
        (when (memq (char-before) '(?, ?\s ?\t))
          (backward-char)))
       (t (forward-char))))
    (when (< start (point))
      (let ((field-end (point)))
        ;; Keep the marks of unclosed strings.
        (while (< start field-end)
          (let ((next (next-single-property-change start 'tms7000-field nil field-end)))
            (unless (get-text-property start 'tms7000-field)
              (tms7000--mark start next 'operands))
            (setq start next)))))))

(defun tms7000--propertize-line ()
  "Mark the fields of the line at point, as the assembler cuts them."
  (let ((end (line-end-position)))
    (cond
     ((eq (char-after) ?*)
      (tms7000--comment (point) end))
     ((eq (char-after) ?$)
      (let ((start (point)))
        (forward-char)
        (tms7000--mark start (point) 'include)
        (setq start (point))
        (skip-chars-forward "^\0- " end)
        (tms7000--mark start (point) 'include-file)
        (skip-chars-forward " \t" end)
        (tms7000--comment (point) end)))
     (t
      (let ((case-fold-search t) (start (point)) operation)
        (cond
         ((memq (char-after) '(?\s ?\t ?\n nil)))
         ;; A, B, ST and register numbers are no names, so no labels; nor
         ;; is anything that does not start like a name.
         ((looking-at (concat "\\(?:[ab]\\|st\\|[rp]" tms7000--register-number-re
                              "\\)\\(?:[^[:alnum:]_\\\\]\\|$\\)\\|[^A-Za-z_\\\\]"))
          (skip-chars-forward "^ \t" end)
          (tms7000--mark start (point) 'bad-label)
          (goto-char end))
         ((looking-at tms7000--label-re)
          (goto-char (match-end 0))
          (skip-chars-forward " \t" end)
          (when (eq (char-after) ?:)
            (forward-char))
          (tms7000--mark start (point) 'label)))
        (skip-chars-forward " \t" end)
        (when (< (point) end)
          (setq start (point))
          (skip-chars-forward "^ \t" end)
          (setq operation (upcase (buffer-substring-no-properties start (point))))
          (tms7000--mark start (point) 'operation)
          (skip-chars-forward " \t" end)
          (unless (member operation tms7000-bare-keywords)
            (tms7000--operand-field end (eq (aref operation 0) ?#))
            (skip-chars-forward " \t" end))
          (tms7000--comment (point) end)))))))

(defun tms7000--propertize (start end)
  "Mark the fields, comments and strings of the lines from START to END."
  (goto-char start)
  (remove-text-properties start end '(tms7000-field nil))
  (while (< (point) end)
    (tms7000--propertize-line)
    (forward-line 1)))

(defun tms7000--in (fields regexp &optional group)
  "A font-lock matcher of REGEXP where its GROUP lies in one of FIELDS."
  (lambda (limit)
    (let (found)
      (while (and (not found) (< (point) limit) (re-search-forward regexp limit t))
        (if (memq (get-text-property (match-beginning (or group 0)) 'tms7000-field) fields)
            (setq found t)
          (goto-char (1+ (match-beginning 0)))))
      found)))

(defun tms7000--field (field)
  "A font-lock matcher of the next stretch of text of the field FIELD."
  (lambda (limit)
    (let ((start (point)))
      (unless (eq (get-text-property start 'tms7000-field) field)
        (setq start (text-property-any start limit 'tms7000-field field)))
      (when (and start (< start limit))
        (let ((end (next-single-property-change start 'tms7000-field nil limit)))
          (set-match-data (list start end))
          (goto-char end)
          t)))))

(defun tms7000--operation-face ()
  "The face of the operation field matched last."
  (let ((operation (upcase (match-string 0))))
    (cond
     ((member operation tms7000-mnemonics) 'font-lock-keyword-face)
     ((or (member operation tms7000-directives) (member operation tms7000-conditional-directives)
          (member operation tms7000-macro-directives) (equal operation "="))
      'font-lock-preprocessor-face)
     ((eq (aref operation 0) ?#) 'font-lock-function-name-face))))

(defconst tms7000-font-lock-keywords
  (let ((number "\\_<\\(?:[01]+b\\|[0-9]+d?\\|[0-9][0-9a-f]*h\\|[0-7]+[oq]\\)\\_>")
        (operators (concat "\\.\\(?:" (regexp-opt tms7000-operator-words) "\\)\\."))
        (operands '(operands)))
    ;; A stretch that has a face keeps it: the longer forms come first.
    `((,(tms7000--field 'label) 0 'font-lock-function-name-face)
      (,(tms7000--field 'bad-label) 0 'font-lock-warning-face)
      (,(tms7000--field 'bad-string) 0 'font-lock-warning-face)
      (,(tms7000--field 'include) 0 'font-lock-preprocessor-face)
      (,(tms7000--field 'include-file) 0 'font-lock-string-face)
      (,(tms7000--field 'operation) 0 (tms7000--operation-face))
      (,(tms7000--in operands "\"[-+]?\\(?:[0-9]+\\.?[0-9]*\\|\\.[0-9]+\\)\\(?:e[-+]?[0-9]+\\)?")
       0 'font-lock-constant-face)
      (,(tms7000--in operands "\\^[0-9a-f]+\\_>\\|[?][01]+\\_>") 0 'font-lock-constant-face)
      (,(tms7000--in operands "[ \t,(%@+*/&=-]\\(>[0-9a-f]+\\)\\_>" 1) 1 'font-lock-constant-face)
      (,(tms7000--in operands "[?^][[:alnum:]_]*\\|\"") 0 'font-lock-warning-face)
      (,(tms7000--in operands number) 0 'font-lock-constant-face)
      (,(tms7000--in operands "\\_<[0-9][0-9a-fhoq]*\\_>") 0 'font-lock-warning-face)
      (,(tms7000--in operands (concat "\\.?\\_<[rp]" tms7000--register-number-re "\\_>"))
       0 'font-lock-variable-name-face)
      (,(tms7000--in operands "\\_<\\(?:[ab]\\|st\\)\\_>") 0 'font-lock-variable-name-face)
      (,(tms7000--in operands operators) 0 'font-lock-builtin-face)
      (,(tms7000--in operands "\\.[[:alnum:]_]*\\.?") 0 'font-lock-warning-face)
      (,(tms7000--in operands "#[[:alnum:]_]+") 0 'font-lock-function-name-face)
      (,(tms7000--in operands "[-+*/&=<>%@$]") 0 'font-lock-builtin-face)
      (,(tms7000--in '(label operation operands) tms7000--parameter-re) 0 'font-lock-type-face t)))
  "Font-lock keywords of `tms7000-mode'.")

(defun tms7000--line-target ()
  "The indentation of the current line: 0 for labels, comment and include lines."
  (save-excursion
    (beginning-of-line)
    (if (looking-at "[^ \t\n]\\|[ \t]*\\(?:[*$]\\|[A-Za-z_][A-Za-z0-9_]*[ \t]*:\\)")
        0
      tms7000-operation-column)))

(defun tms7000-indent-line ()
  "Indent the current line: a statement to the operation column, a label,
comment or include line to column 0.  A line whose text starts with a name
and a colon, a \"*\" or a \"$\" moves to column 0."
  (let ((target (tms7000--line-target)))
    (if (> (current-column) (current-indentation))
        (save-excursion (indent-line-to target))
      (indent-line-to target))))

(defun tms7000-tab ()
  "Indent the line, or after its text move on to the next field's column."
  (interactive)
  (if (and (> (current-column) (current-indentation))
           (= (current-indentation) (tms7000--line-target)))
      (let ((column (current-column)))
        (delete-horizontal-space)
        (indent-to (or (seq-find (lambda (c) (> c column))
                                 (list tms7000-operation-column tms7000-operand-column
                                       tms7000-comment-column))
                       (+ column 8 (- (% column 8))))))
    (indent-for-tab-command)))

(defun tms7000--insert-comment ()
  "Start a comment after the operands: a blank up to the comment column is enough."
  (end-of-line)
  (delete-horizontal-space)
  (indent-to comment-column 1))

(defvar tms7000-mode-map
  (let ((map (make-sparse-keymap)))
    (define-key map "\t" #'tms7000-tab)
    map)
  "Keymap of `tms7000-mode'.")

(defvar compilation-error-screen-columns)
(defvar compilation-error-regexp-alist)
(defvar compilation-error-regexp-alist-alist)
(defvar eglot-server-programs)

;;;###autoload
(define-derived-mode tms7000-mode prog-mode "TMS7000"
  "Major mode for TMS7000 assembly sources of tms7asm.

\\{tms7000-mode-map}"
  (setq-local font-lock-defaults '(tms7000-font-lock-keywords nil t))
  (setq-local syntax-propertize-function #'tms7000--propertize)
  (setq-local comment-start "*")
  (setq-local comment-padding "")
  (setq-local comment-end "")
  (setq-local comment-start-skip "^\\*+[ \t]*")
  (setq-local comment-style 'plain)
  (setq-local comment-column tms7000-comment-column)
  (setq-local comment-insert-comment-function #'tms7000--insert-comment)
  (setq-local indent-line-function #'tms7000-indent-line)
  (setq-local indent-tabs-mode nil)
  (setq-local tab-width 8)
  (setq-local electric-indent-chars (append '(?: ?* ?$) electric-indent-chars))
  ;; The assembler counts a tab as one column.
  (setq-local compilation-error-screen-columns nil))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.\\(?:zsx\\|s12\\|ZSX\\|S12\\)\\'" . tms7000-mode))

(defconst tms7000-compilation-regexp
  '(tms7000
    "^\\([^:\n]+\\):\\([0-9]+\\):\\([0-9]+\\): \\(?:error\\|\\(warning\\)\\|\\(note\\)\\): "
    1 2 3 (4 . 5))
  "The lines of tms7asm --gnu-errors: FILE:LINE:COL: error: TEXT, and notes.")

(with-eval-after-load 'compile
  (add-to-list 'compilation-error-regexp-alist-alist tms7000-compilation-regexp)
  (add-to-list 'compilation-error-regexp-alist 'tms7000))

(defconst tms7000-project-markers '("tms7.toml" "Makefile" "makefile")
  "Files that mark the folder of a TMS7000 project, as for Neovim.")

(defun tms7000-project-find (dir)
  "The project of the TMS7000 source in DIR, for project.el and eglot.
It is the nearest folder above DIR holding one of
`tms7000-project-markers'.  Eglot gives this folder to tms7lsp as the
workspace root, against which the names of include lines are read, as
the assembler reads them in a build run there."
  (when (derived-mode-p 'tms7000-mode)
    (let ((root (locate-dominating-file
                 dir (lambda (d)
                       (let ((found nil))
                         (dolist (m tms7000-project-markers found)
                           (when (file-exists-p (expand-file-name m d))
                             (setq found t))))))))
      (and root (cons 'transient (expand-file-name root))))))

(with-eval-after-load 'project
  (add-hook 'project-find-functions #'tms7000-project-find))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(tms7000-mode "tms7lsp" "--stdio")))

(provide 'tms7000-mode)

;;; tms7000-mode.el ends here
