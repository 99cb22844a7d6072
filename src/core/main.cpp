// core/main.cpp: the program's entry.
#include "core/driver.h"

int main(int argc, char* argv[]) { return mc_main(argc, argv); }
