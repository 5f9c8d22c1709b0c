#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CColor.h"

// The environment entries that preload `library` beneath the real binary. A sanitized
// program does not have the preloaded library first, so ASan is told not to mind.
inline std::vector<std::string> PreloadEnvironment(const char* library) {
    const char* existing = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + library,
            std::string("ASAN_OPTIONS=") + (existing ? std::string(existing) + ":" : "") +
                "verify_asan_link_order=0"};
}

// The environment entries that put the fault injector (support/sdl_fault.cpp) beneath the
// real binary, armed to make the SDL function `function` fail.
inline std::vector<std::string> FaultEnvironment(const char* function) {
    std::vector<std::string> env = PreloadEnvironment(KELVARINE_FAULT_LIB);
    env.push_back(std::string("KELVARINE_FAULT=") + function);
    return env;
}

// The files the SDL probe (support/sdl_probe.cpp) reports into for one run of the real
// binary, removed with the object.
class ProbeReport {
  public:
    ProbeReport() : counts(Scratch()), upload(Scratch()) {}
    ~ProbeReport() {
        std::remove(counts.c_str());
        std::remove(upload.c_str());
    }
    ProbeReport(const ProbeReport&) = delete;
    ProbeReport& operator=(const ProbeReport&) = delete;

    // The environment of a run with the probe beneath it.
    std::vector<std::string> Environment() const {
        std::vector<std::string> env = PreloadEnvironment(KELVARINE_PROBE_LIB);
        env.push_back("KELVARINE_PROBE_LOG=" + counts);
        env.push_back("KELVARINE_PROBE_UPLOAD=" + upload);
        return env;
    }
    // "presents", "uploads", "delays", "delays_of_1ms", "destroy_errors", ... as the probe
    // counted them (support/sdl_probe.cpp names them all); empty when the run left no
    // report.
    std::map<std::string, long> Counts() const {
        std::map<std::string, long> found;
        if (std::FILE* file = std::fopen(counts.c_str(), "r")) {
            char name[64];
            long value = 0;
            while (std::fscanf(file, "%63s %ld", name, &value) == 2) found[name] = value;
            std::fclose(file);
        }
        return found;
    }
    // The first uploaded buffer, pixel by pixel: each pixel's four bytes in memory order,
    // which are blue, green, red and alpha as CColor keeps them, on any machine.
    std::vector<CColor> FirstUpload() const {
        std::vector<CColor> pixels;
        if (std::FILE* file = std::fopen(upload.c_str(), "rb")) {
            CColor pixel;
            while (std::fread(&pixel, sizeof pixel, 1, file) == 1) pixels.push_back(pixel);
            std::fclose(file);
        }
        return pixels;
    }

  private:
    static std::string Scratch() {
        char name[] = "/tmp/kelvarine-probe-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return name;
    }

    std::string counts;
    std::string upload;
};
