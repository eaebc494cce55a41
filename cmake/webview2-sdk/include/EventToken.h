// WebView2.h includes the event token declarations under this name, while mingw-w64 ships them
// as <eventtoken.h>: on a file system that tells case apart, this forwards one to the other.
#pragma once
#include <eventtoken.h>
