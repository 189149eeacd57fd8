" Programs of the qv command language end in .qv.
autocmd BufRead,BufNewFile *.qv setfiletype qv
