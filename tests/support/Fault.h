#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A file for the fault injector to leave SDL's error text in, removed with the object.
class FaultLog {
  public:
    FaultLog() {
        char name[] = "/tmp/kelvarine-fault-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
    }
    ~FaultLog() { std::remove(path.c_str()); }
    const std::string& Path() const { return path; }
    std::string Text() const {
        std::string text;
        if (std::FILE* file = std::fopen(path.c_str(), "r")) {
            char chunk[256];
            std::size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
            std::fclose(file);
        }
        return text;
    }

  private:
    std::string path;
};
