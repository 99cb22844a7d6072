// cli/main.cpp: the program's entry.
#include "cli/driver.h"

int main(int argc, char* argv[]) { return mc_main(argc, argv); }
