// The library that makes the test programs' shared precompiled headers has nothing else to
// compile: this file gives it one.
