// Process entry: the client's start-up with its shipped configuration.
#include "app/shell_config.h"
#include "app/start.h"

int main() { return corvina::app::run_client(corvina::app::shell_config); }
