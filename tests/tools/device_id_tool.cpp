// corvina-device-id <data-dir> [--wait]
//
// Prints the device identifier that the store reads from, or makes for, <data-dir>. With
// --wait it first prints "waiting" and waits until its standard input is closed, so that a test
// can start many copies and release them all at the same moment.
#include <iostream>
#include <limits>
#include <string_view>

#include "identity/device_id.h"

int main(int argc, char** argv) {
  const bool wait = argc == 3 && std::string_view(argv[2]) == "--wait";
  if (argc != 2 && !wait) {
    std::cerr << "usage: corvina-device-id <data-dir> [--wait]\n";
    return 2;
  }
  if (wait) {
    std::cout << "waiting" << std::endl;
    std::cin.ignore(std::numeric_limits<std::streamsize>::max());
  }
  std::cout << corvina::identity::load_or_create_device_id(argv[1]) << "\n";
  return 0;
}
