" Vim syntax file for the qv command language.
" Install: copy editors/vim/syntax and editors/vim/ftdetect into ~/.vim.
if exists('b:current_syntax')
  finish
endif

" Letters are folded to upper case before a statement is looked at.
syntax case ignore

syntax keyword qvStatement BEGIN END RUN IF THEN ENDIF WHILE DO ENDDO
syntax keyword qvDeclaration DIMI4 DIMR4 DIMR8 DIMCX DIMCH
" Blanks are free between a keyword's letters: END IF is ENDIF.
syntax match qvStatement /\<END\s\+\(IF\|DO\)\>/

" Integers, reals with "." or E, doubles with D: 12 1.5 1.25E2 3D-2. A
" number begins with a digit and every "." and exponent letter is followed
" by digits, so 5. and .5 are not numbers.
syntax match qvNumber /\%([[:alnum:]_.]\)\@<!\d\+\%(\.\d\+\)\=\%([ed][+-]\=\d\+\)\=\%([[:alnum:]_.]\)\@!/

" A character constant; one never closed runs to the end of the line.
syntax region qvText start=/'/ end=/'\|$/ oneline

syntax match qvOperator /:=\|<>\|<=\|>=\|[=<>+\-*\/]/
" "&" as the last character continues the statement on the next line.
syntax match qvContinuation /&\s*$/

" "#" or "*" as the first non-blank character makes the line a comment.
syntax match qvComment /^\s*[#*].*$/ contains=qvTodo
syntax keyword qvTodo TODO FIXME XXX contained

highlight default link qvStatement Statement
highlight default link qvDeclaration Type
highlight default link qvNumber Number
highlight default link qvText String
highlight default link qvOperator Operator
highlight default link qvContinuation Special
highlight default link qvComment Comment
highlight default link qvTodo Todo

let b:current_syntax = 'qv'
