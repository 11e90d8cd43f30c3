/*
 * Sends systemd the ready, reload and stop notices, each with a status line; a build without
 * systemd support compiles them to nothing.
 */
#include "ServiceManager.h"

#ifdef VESZTA_HAVE_SYSTEMD
#include <ctime>
#include <string>
#include <systemd/sd-daemon.h>

namespace {

std::string monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Gives microseconds on the monotonic clock, which systemd expects alongside RELOADING=1: 12 s
    // and 500000 ns give 12000500.
    return std::to_string(now.tv_sec * 1'000'000LL + now.tv_nsec / 1000);
}

} // namespace

void ServiceManager::Ready() {
    sd_notify(0, "READY=1\nSTATUS=Serving the catalogue");
}

void ServiceManager::Reloading() {
    sd_notify(
        0, ("RELOADING=1\nSTATUS=Reading the catalogue\nMONOTONIC_USEC=" + monotonicMicroseconds())
               .c_str());
}

void ServiceManager::Stopping() {
    sd_notify(0, "STOPPING=1\nSTATUS=Finishing the answers begun");
}

#else

void ServiceManager::Ready() {}
void ServiceManager::Reloading() {}
void ServiceManager::Stopping() {}

#endif
