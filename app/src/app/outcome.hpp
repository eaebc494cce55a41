#pragma once

// What a command ends with. The framework's command interface defines it; the program's commands
// use it as their own.
#include "framework/outcome.hpp"
