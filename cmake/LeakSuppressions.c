/* Linked into every program and test of the sanitizer build. Fontconfig and
 * Pango keep their caches of fonts and the GLib types they register for the
 * life of the process, as they are meant to; LeakSanitizer would report them
 * at every exit of a program that drew a map. */
const char* __lsan_default_suppressions(void);
const char* __lsan_default_suppressions(void) {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libharfbuzz.so\n";
}
