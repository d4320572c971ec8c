/* Sends WM_DELETE_WINDOW to the first top-level window whose title starts
 * with argv[1], as a window manager's close button does. Exit 0 when sent. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The UTF-8 title (_NET_WM_NAME), as GTK sets it. */
static int title_starts_with(Display* display, Window window, const char* prefix) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* value = NULL;
  Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  int match = 0;
  /* The length 1024 counts 32-bit units, so at most 4096 bytes of title are read. A window without
     the property also yields Success, but with a NULL value, hence the second test. */
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &value) ==
          Success &&
      value != NULL) {
    /* Xlib puts an extra zero byte after the returned data, so it can be compared as a C string. */
    match = strncmp((const char*)value, prefix, strlen(prefix)) == 0;
    XFree(value);
  }
  return match;
}

/* Searches depth first and tests a window before its children, so a matching parent wins over its
   descendants. The recursion is needed because a reparenting window manager puts client windows
   inside its own frames, below the root's direct children. The result is 0 when nothing matches. */
static Window find(Display* display, Window window, const char* prefix) {
  if (title_starts_with(display, window, prefix)) return window;
  Window root, parent, *children = NULL;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) found = find(display, children[i], prefix);
    if (children) XFree(children);
  }
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: quorvel-x11-close TITLE-PREFIX\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "quorvel-x11-close: cannot open the display\n");
    return 1;
  }
  Window window = find(display, DefaultRootWindow(display), argv[1]);
  if (!window) {
    fprintf(stderr, "quorvel-x11-close: no such window\n");
    return 1;
  }
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  /* A WM_PROTOCOLS message carries the protocol atom in the first long and a timestamp in the
     second. */
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}
