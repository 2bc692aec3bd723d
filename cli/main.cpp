/*
 * Passes the arguments and both output streams to RunVireoDbgp, whose result becomes the exit
 * code.
 */
#include <iostream>

#include "cli/CliSession.h"

int main(int argc, char** argv) { return RunVireoDbgp(argc, argv, std::cout, std::cerr); }
