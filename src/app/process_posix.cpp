#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "app/process.h"
#include "common/system_error.h"

namespace corvina::app {

void prepare_process() {
  // Started without a standard stream, the process would hand its number to the next file it
  // opens (the display connection, an engine socket), and diagnostic lines would be written
  // into that. Each closed standard descriptor is therefore parked on /dev/null.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free number, which is `fd`, since the lower ones are open.
    const int parked = open("/dev/null", O_RDWR);
    if (parked >= 0 && parked != fd) {
      dup2(parked, fd);
      close(parked);
    }
  }
  // A page may write log lines after standard output's reader has gone; that must not end us.
  std::signal(SIGPIPE, SIG_IGN);
}

Result<void> set_environment_variable(std::string_view name, std::string_view value) {
  const std::string name_text(name);
  const std::string value_text(value);
  // Start-up sets the environment before the first thread starts, so no reader races this.
  // NOLINTNEXTLINE(concurrency-mt-unsafe)
  if (setenv(name_text.c_str(), value_text.c_str(), 1) != 0) {
    return errno_error("failed to set " + name_text + " to \"" + value_text + "\"", errno);
  }
  return {};
}

}  // namespace corvina::app
