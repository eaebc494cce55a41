/*
 * Hands control to run(); when that returns, the process exits with 0.
 */
#include "run.hpp"

int main() {
    velmarinx::run();
}
