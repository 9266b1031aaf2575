// Leak checking in the sanitizer build: assimp leaks a little of its parser state when it
// refuses a broken model file; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }
