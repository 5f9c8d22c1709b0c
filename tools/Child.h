#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// How a child process ended.
struct ChildResult {
    bool exited = false;  // ended through exit(); `code` is valid
    int code = -1;        // exit status
    int signal = 0;       // the signal that killed it, when !exited
    std::string out;      // everything it wrote to standard output
    std::string err;      // everything it wrote to standard error

    std::string Describe() const;  // for failure messages
};

// A program started with fork and exec; standard output and standard error are kept
// in files, so a child that writes a lot never blocks on a pipe.
class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts argv[0] with the current environment changed by `env`: "NAME=value" sets NAME,
    // a bare "NAME" removes it. A child started before and still running is killed first,
    // and its output dropped.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    pid_t Pid() const { return pid; }
    // Waits up to `limit` for the child to end; std::nullopt when it is still running.
    std::optional<ChildResult> Wait(std::chrono::milliseconds limit);
    void Signal(int sig) const;

  private:
    // Kills and reaps a child still running and closes its output files.
    void Release();

    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
};

// Runs `body` in a forked copy of this process with its standard output (and error)
// captured; a body that returns ends the child with status 0.
ChildResult RunInChild(const std::function<void()>& body,
                       std::chrono::milliseconds limit = std::chrono::seconds(30));
