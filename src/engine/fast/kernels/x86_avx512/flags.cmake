# x86-64 with AVX-512F; chosen at run time.
set(kernel_processors "^(x86_64|AMD64)$")
set(kernel_flags -mavx512f)
