#include "core/session/StartUp.h"

int main(int argc, char** argv) { return RunKelvamar(argc, argv); }
