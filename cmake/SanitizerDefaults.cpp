// Sanitizer options built into every program of a sanitizer build, so that
// a test run does not depend on the options of the shell that starts it.
//
// intercept_tls_get_addr=0: the runtime of this compiler takes a block of
// thread-local storage of a loaded library for one with an old glibc header
// when the block happens to start 16 bytes into a page, and reads a length
// from before it. Whether that happens depends only on the heap layout (the
// length of $HOME, the files in the user's folders), and then the leak check
// at exit crashes ("Tracer caught signal 11"). Without the interception the
// leak check still finds such blocks through the thread's own pointers.

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
