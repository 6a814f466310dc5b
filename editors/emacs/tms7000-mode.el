;; stub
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
