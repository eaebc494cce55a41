#include <iostream>

int main() {
    // The window comes with the web-view framework; until then the program only says so.
    std::cerr << "velmarinx: the window is not built yet\n";
    return 101;
}
