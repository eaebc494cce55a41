#pragma once

// Where a call's events go. The framework's command interface defines it; the program's commands
// use it as their own.
#include "framework/event_sink.hpp"
