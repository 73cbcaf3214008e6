// Under the address sanitizer's leak check: OpenImageIO 2.4's PNG reader
// leaves a string behind when libpng long-jumps out of a damaged file (a
// truncated PNG), past the string's destructor. The stack ends in libstdc++,
// which has no frame pointers, so only the string's own frame names it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:basic_string*_M_assign\n"; }

// Keeps stderr to the command's own line when a suppression was used.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
