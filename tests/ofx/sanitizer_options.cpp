// Under the address sanitizer: its runtime (GCC 12's) takes a block of a
// loaded library's thread-local storage for one with an old glibc's header
// when the block happens to start at one offset into a page, and its leak
// check then reads a wild length and crashes at exit. These tests open and
// close the plug-in, which has thread-locals, again and again; the leak
// check keeps working without that interception.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
