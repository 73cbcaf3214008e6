# x86-64 with AVX2 and FMA (the 8-bit quotients); chosen at run time.
set(kernel_processors "^(x86_64|AMD64)$")
set(kernel_flags -mavx2 -mfma)
