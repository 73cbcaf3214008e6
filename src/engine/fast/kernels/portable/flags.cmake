# Every processor's, with the build's own flags.
set(kernel_processors ".*")
set(kernel_flags "")
