"""What a user sees of, and does to, the program's window on the test's X server, without a window
manager and without any tool beyond the X library itself.

  x11_window.py frames SECONDS WIDTH HEIGHT   samples the screen's top-left WIDTH x HEIGHT for
                                               SECONDS, as fast as the server answers, and prints
                                               one JSON line per sample: {"ms", "light", "black"},
                                               the shares of a 10-pixel grid's points that are
                                               light (all channels over 0xC0) and pure black (the
                                               screen where no window is, on a server started
                                               with -br)
  x11_window.py close TITLE                    asks the top-level window of that title to close,
                                               as a window manager's close button does
                                               (WM_DELETE_WINDOW); exits 1 when there is none

The display is the DISPLAY of the environment.
"""

import ctypes
import ctypes.util
import json
import sys
import time

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", Window),
        ("message_type", Atom),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("client", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetSubImage.restype = ctypes.POINTER(XImage)
x11.XGetSubImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                             ctypes.c_ulong, ctypes.c_int, ctypes.POINTER(XImage), ctypes.c_int, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x11.XFlush.argtypes = [ctypes.c_void_p]

ALL_PLANES = (1 << (8 * ctypes.sizeof(ctypes.c_ulong))) - 1
Z_PIXMAP = 2
CLIENT_MESSAGE = 33
GRID = 10


def open_display():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    return display


def channel(pixel, mask):
    shift = (mask & -mask).bit_length() - 1
    return ((pixel & mask) >> shift) * 255 // (mask >> shift)


def shares(image):
    """The shares of the grid's points that are light and pure black."""
    img = image.contents
    step = img.bits_per_pixel // 8
    order = "little" if img.byte_order == 0 else "big"
    light = black = total = 0
    for y in range(GRID // 2, img.height, GRID):
        row = y * img.bytes_per_line
        for x in range(GRID // 2, img.width, GRID):
            at = row + x * step
            pixel = int.from_bytes(bytes(img.data[at:at + step]), order)
            rgb = [channel(pixel, mask) for mask in (img.red_mask, img.green_mask, img.blue_mask)]
            total += 1
            light += all(c > 0xC0 for c in rgb)
            black += not any(rgb)
    return light / total, black / total


def frames(seconds, width, height):
    display = open_display()
    root = x11.XDefaultRootWindow(display)
    image = x11.XGetImage(display, root, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        x11.XGetSubImage(display, root, 0, 0, width, height, ALL_PLANES, Z_PIXMAP, image, 0, 0)
        light, black = shares(image)
        ms = round((time.monotonic() - start) * 1000)
        print(json.dumps({"ms": ms, "light": round(light, 3), "black": round(black, 3)}), flush=True)


def find_window(display, title):
    root = x11.XDefaultRootWindow(display)
    parent, root_back = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not x11.XQueryTree(display, root, ctypes.byref(root_back), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return None
    for index in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, children[index], ctypes.byref(name)) and name.value == title.encode():
            return children[index]
    return None


def close(title):
    display = open_display()
    window = find_window(display, title)
    if window is None:
        sys.exit(1)
    event = XEvent()
    event.client.type = CLIENT_MESSAGE
    event.client.window = window
    event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)


if __name__ == "__main__":
    if sys.argv[1:2] == ["frames"]:
        frames(float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1:2] == ["close"]:
        close(sys.argv[2])
    else:
        sys.exit(__doc__)
