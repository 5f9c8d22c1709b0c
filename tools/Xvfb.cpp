#include "Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Exit statuses of the forked child when Xvfb itself never ran.
constexpr int kCannotRedirect = 126;
constexpr int kCannotExec = 127;
// How long Xvfb may take to report its display.
constexpr int kReportLimitMs = 20000;

}  // namespace

// Why the server that was started did not report a display. A server that has ended is
// reaped here.
std::string XvfbServer::Failure(bool timedOut) {
    int status = 0;
    // A server that closed the pipe is on its way out: give it a moment to end.
    for (int i = 0; i < (timedOut ? 1 : 100) && pid > 0; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        else if (!timedOut)
            usleep(10000);
    }
    if (pid > 0) {
        return timedOut ? "Xvfb did not report a display within " +
                              std::to_string(kReportLimitMs / 1000) + " s"
                        : "Xvfb closed its report descriptor without naming a display";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotExec)
        return "cannot run Xvfb (is the xvfb package installed?)";
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotRedirect)
        return "cannot set up the descriptors for Xvfb";
    if (WIFEXITED(status))
        return "Xvfb exited with status " + std::to_string(WEXITSTATUS(status)) +
               " before it reported a display";
    return "Xvfb was killed by signal " + std::to_string(WTERMSIG(status)) +
           " before it reported a display";
}

bool XvfbServer::Start(std::string& error, int depth, int width, int height) {
    const std::string geometry =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with its test
        // Xvfb writes the display number it chose to fd 3 once it accepts clients. With
        // descriptors 0 to 2 closed the pipe itself may already be fd 3: dup2 then does
        // nothing, so close-on-exec has to be cleared by hand.
        if (ready[1] == 3) {
            fcntl(3, F_SETFD, 0);
        } else if (dup2(ready[1], 3) != 3) {
            _exit(kCannotRedirect);
        }
        // Not close-on-exec either: it may itself land on one of 0 to 2.
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull < 0 || dup2(devnull, 0) != 0 || dup2(devnull, 1) != 1 || dup2(devnull, 2) != 2)
            _exit(kCannotRedirect);
        if (devnull > 2) close(devnull);
        setpgid(0, 0);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", geometry.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(kCannotExec);
    }
    close(ready[1]);
    pid = child;
    std::string number;
    pollfd waiter{ready[0], POLLIN, 0};
    bool timedOut = false;
    while (number.find('\n') == std::string::npos) {
        const int events = poll(&waiter, 1, kReportLimitMs);
        if (events <= 0) {
            timedOut = events == 0;
            break;
        }
        char chunk[16];
        const ssize_t got = read(ready[0], chunk, sizeof chunk);
        if (got <= 0) break;
        number.append(chunk, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        error = Failure(timedOut);
        Stop();
        return false;
    }
    number.erase(number.find('\n'));
    display = ":" + number;
    return true;
}

bool XvfbServer::StartAsProcessDisplay(int width, int height) {
    std::string error;
    if (!Start(error, 24, width, height)) {
        std::fprintf(stderr, "cannot start a virtual display: %s\n", error.c_str());
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    return true;
}

void XvfbServer::Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {  // up to 2 s, then force it
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
}
