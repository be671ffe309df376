// Starts a command and reports how long it takes until a top-level X window of
// a given title and at least a given width is viewable, waiting on X events
// rather than polling (a polling loop would take CPU from the program it
// measures). Then, after a settling pause, reports the process's peak resident
// memory (VmHWM), ends it with SIGTERM and waits until the window is gone.
//   shown_after TITLE MIN_WIDTH COMMAND [ARG...]
// Prints "MILLISECONDS PEAK_KB". Exit 0; 2 if the command ended without such a
// window; 3 if none appeared within 60 s; 1 on any other error.
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static Display* dpy;
static const char* title;
static int min_width;

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Windows vanish between an event and the query about them: that is not an
// error here.
static int ignore_x_errors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static int title_matches(Window w) {
    static Atom net_wm_name, utf8;
    if (!net_wm_name) {
        net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
        utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    }
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = NULL;
    int same = 0;
    if (XGetWindowProperty(dpy, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success &&
        data && type == utf8) {
        same = strlen((char*)data) == n && strcmp((char*)data, title) == 0;
        XFree(data);
        return same;
    }
    if (data) XFree(data);
    char* name = NULL;
    if (XFetchName(dpy, w, &name) && name) {
        same = strcmp(name, title) == 0;
        XFree(name);
    }
    return same;
}

static int shown(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return 0;
    return a.map_state == IsViewable && a.width >= min_width && title_matches(w);
}

static Window find_shown(void) {
    Window root_ret, parent, *kids = NULL;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            if (shown(kids[i])) found = kids[i];
        if (kids) XFree(kids);
    }
    return found;
}

// Waits for the next X event or until the deadline; 0 when the deadline passed.
static int next_event(XEvent* ev, double deadline) {
    int fd = ConnectionNumber(dpy);
    while (!XPending(dpy)) {
        double left = deadline - now_ms();
        if (left <= 0) return 0;
        if (left > 50) left = 50;  // wake now and then to notice the command's end
        struct timeval tv = {0, (long)(left * 1000)};
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        if (select(fd + 1, &set, NULL, NULL, &tv) < 0 && errno != EINTR) return 0;
        if (!XPending(dpy)) return -1;
    }
    XNextEvent(dpy, ev);
    return 1;
}

static long peak_kb(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    long kb = 0;
    if (!f) return 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmHWM: %ld", &kb) == 1) break;
    fclose(f);
    return kb;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: shown_after TITLE MIN_WIDTH COMMAND [ARG...]\n");
        return 1;
    }
    title = argv[1];
    min_width = atoi(argv[2]);
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "shown_after: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(ignore_x_errors);
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    if (find_shown()) {
        fprintf(stderr, "shown_after: a window \"%s\" is already shown\n", title);
        return 1;
    }

    double t0 = now_ms();
    pid_t pid = fork();
    if (pid < 0) return perror("fork"), 1;
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        perror(argv[3]);
        _exit(127);
    }

    // A window counts once it is viewable, wide enough and titled so; any of the
    // three may come last.
    Window hit = 0;
    double t1 = 0, deadline = t0 + 60000;
    int status;
    while (!hit) {
        XEvent ev;
        int got = next_event(&ev, deadline);
        if (got == 0) {
            fprintf(stderr, "shown_after: no window \"%s\" within 60 s from %s\n", title, argv[3]);
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            return 3;
        }
        if (got < 0) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                fprintf(stderr, "shown_after: %s ended without a window \"%s\"\n", argv[3], title);
                return 2;
            }
            continue;
        }
        Window w = 0;
        switch (ev.type) {
            case CreateNotify:
                XSelectInput(dpy, ev.xcreatewindow.window, PropertyChangeMask | StructureNotifyMask);
                w = ev.xcreatewindow.window;
                break;
            case MapNotify:
                w = ev.xmap.window;
                break;
            case ConfigureNotify:
                w = ev.xconfigure.window;
                break;
            case PropertyNotify:
                w = ev.xproperty.window;
                break;
        }
        if (w && shown(w)) {
            t1 = now_ms();
            hit = w;
        }
    }

    nanosleep(&(struct timespec){0, 500000000},
              NULL);  // let it settle before reading the high-water mark of its memory
    long kb = peak_kb(pid);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    // The next run must not find this window still there.
    deadline = now_ms() + 10000;
    while (now_ms() < deadline && find_shown()) {
        XEvent ev;
        if (next_event(&ev, now_ms() + 50) == 0) continue;
    }
    printf("%.0f %ld\n", t1 - t0, kb);
    XCloseDisplay(dpy);
    return 0;
}
