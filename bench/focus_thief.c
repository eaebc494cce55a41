/* Takes the keyboard focus from every other window of the X display and keeps it until it is
 * ended: a small window of its own, mapped and given the input focus. The idle benchmark starts
 * it to put the program's window out of focus the way a click into another application would,
 * on a bare X server that has no window manager to ask. Prints "focused" once it holds the focus. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "focus_thief: cannot open the display\n");
        return 1;
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask | FocusChangeMask);
    XMapRaised(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) break;
    }
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == FocusIn) break;
    }
    printf("focused\n");
    fflush(stdout);
    for (;;) pause();
}
