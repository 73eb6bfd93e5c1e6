// Gathers the device profile as start-up does, which writes the "[DeviceInfo]" line to
// standard output; device_info_output_test.cpp reads what this program writes.
#include "identity/device_profile.h"

int main() {
  corvina::identity::collect_device_profile();
  return 0;
}
