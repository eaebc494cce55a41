#pragma once

// One call of our own commands and the channel it is answered on. The framework's command
// interface defines them; the program's dispatch and commands use them as their own.
#include "framework/command_request.hpp"
