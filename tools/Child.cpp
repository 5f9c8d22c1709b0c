#include "Child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace {

// An unnamed file for a child's output, closed on exec: a child gets it only as the
// descriptor it is made into. It is kept above 2 even when standard descriptors are
// closed, so that making it one of them is always a real copy (without close-on-exec).
int TempFile() {
    char name[] = "/tmp/kelvarine-child-XXXXXX";
    int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0) return fd;
    unlink(name);
    if (fd <= 2) {
        const int above = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        fd = above;
    }
    return fd;
}

std::string ReadAll(int fd) {
    std::string text;
    if (fd < 0) return text;
    lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(got));
    return text;
}

void Decode(int status, ChildResult& result) {
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

std::optional<int> WaitPid(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// This process's environment changed by `changes`, as ChildProcess::Start takes them:
// "NAME=value" sets NAME, a bare "NAME" removes it, and a later change of a name wins.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    for (const std::string& change : changes) {
        const std::string prefix = change.substr(0, change.find('=')) + '=';
        std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
        if (change.find('=') != std::string::npos) entries.push_back(change);
    }
    return entries;
}

// The null-terminated array of the strings' characters that exec takes; the strings must
// outlive it.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Writes `message` and the number `error` on standard error with nothing but write(), as
// a forked child may.
void WriteFailure(const std::string& message, int error) {
    char digits[16];
    std::size_t at = sizeof digits;
    digits[--at] = '\n';
    do {
        digits[--at] = static_cast<char>('0' + error % 10);
        error /= 10;
    } while (error > 0 && at > 0);
    [[maybe_unused]] const ssize_t a = write(2, message.data(), message.size());
    [[maybe_unused]] const ssize_t b = write(2, digits + at, sizeof digits - at);
}

}  // namespace

std::string ChildResult::Describe() const {
    std::string text = exited        ? "exit status " + std::to_string(code)
                       : signal != 0 ? "killed by signal " + std::to_string(signal)
                                     : std::string("still running: it had not ended");
    text += "\n--- stdout ---\n" + out + "\n--- stderr ---\n" + err;
    return text;
}

ChildProcess::~ChildProcess() {
    Release();
}

void ChildProcess::Release() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    outFd = -1;
    errFd = -1;
}

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
    Release();
    outFd = TempFile();
    errFd = TempFile();
    if (outFd < 0 || errFd < 0 || argv.empty()) return false;
    // Everything the child needs is made here, before the fork: a child of a process with
    // threads may only make async-signal-safe calls until it execs, so it neither
    // allocates nor changes its environment (another thread may have held a lock of the
    // allocator or of the environment at the fork).
    const std::vector<std::string> environment = ChildEnvironment(env);
    const std::vector<char*> args = Pointers(argv);
    const std::vector<char*> envp = Pointers(environment);
    const std::string failed = "exec " + argv[0] + " failed, errno ";
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that died
        dup2(outFd, 1);
        dup2(errFd, 2);
        execve(args[0], args.data(), envp.data());
        WriteFailure(failed, errno);
        _exit(127);
    }
    pid = child;
    return true;
}

std::optional<ChildResult> ChildProcess::Wait(std::chrono::milliseconds limit) {
    if (pid <= 0) return std::nullopt;
    const std::optional<int> status = WaitPid(pid, limit);
    if (!status) return std::nullopt;
    pid = -1;
    ChildResult result;
    Decode(*status, result);
    result.out = ReadAll(outFd);
    result.err = ReadAll(errFd);
    return result;
}

void ChildProcess::Signal(int sig) const {
    if (pid > 0) kill(pid, sig);
}

ChildResult RunInChild(const std::function<void()>& body, std::chrono::milliseconds limit) {
    const int outFd = TempFile();
    const int errFd = TempFile();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    ChildResult result;
    if (child > 0) {
        std::optional<int> status = WaitPid(child, limit);
        if (!status) {
            kill(child, SIGKILL);
            int killed = 0;
            waitpid(child, &killed, 0);
            status = killed;
        }
        Decode(*status, result);
    }
    result.out = ReadAll(outFd);
    result.err = ReadAll(errFd);
    close(outFd);
    close(errFd);
    return result;
}
