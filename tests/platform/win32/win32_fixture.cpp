// A library for LoadLibraryA's tests.
extern "C" __attribute__((visibility("default"))) int Win32FixtureAnswer() {
    return 42;
}
