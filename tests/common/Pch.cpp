// Carries the test programs' precompiled headers (tests/CMakeLists.txt).
