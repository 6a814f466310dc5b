" TMS7000 assembly sources of tms7asm: .zsx and .s12, also in the upper case
" of files that come from MS-DOS.
autocmd BufNewFile,BufRead *.zsx,*.s12,*.ZSX,*.S12 setfiletype tms7000
