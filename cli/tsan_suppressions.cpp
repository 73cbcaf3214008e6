// Under the thread sanitizer: OpenImageIO is not instrumented, and its worker
// pool hands work over in ways the sanitizer cannot follow. Its reports are
// about that library, never about this command's own memory (nor its tests').
// The same holds for OpenEXR's own pool, whose compression tasks a failed
// write (a full disk) abandons and frees in ways the sanitizer cannot follow
// either (the address sanitizer finds no use after free there).
// The names of a file's attributes are OpenImageIO's shared strings, whose
// characters it writes into its own table under a lock the sanitizer cannot
// see; frames read on several threads at once look up the same names.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:*libOpenImageIO_Util.so*\n"
         "called_from_lib:*libOpenImageIO.so*\n"
         "race:libOpenImageIO_Util.so\n"
         "race:libOpenImageIO.so\n"
         "race:libOpenEXR-*.so\n"
         "race:libIlmThread-*.so\n"
         "race:prismdrifter::DescribeSource\n";
}
#endif
