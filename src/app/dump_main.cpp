/*
 * Entry point: hands the arguments after the program name, the standard streams and two data files
 * from the program's folder to RunDump, and returns its exit status.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/dump.h"
#include "config/data_files.h"
#include "engine/session.h"

int main(int argc, char** argv) {
  kestle::ShareOneHeap();
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto folder = kestle::ProgramFolder();
  // Progress is shown only when standard error is a terminal.
  return kestle::RunDump(args, std::cout, std::cerr, kestle::FindDataFile(folder, "Kestlemac.txt"),
                         kestle::FindDataFile(folder, "Kestlesnmp.txt"),
                         ::isatty(STDERR_FILENO) == 1);
}
