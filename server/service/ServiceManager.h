#pragma once

// Tells systemd how the service stands, when systemd started it with a
// notification socket; nothing otherwise, nor in a build without libsystemd.
namespace ServiceManager {

// The catalogue is loaded and the port listens.
void Ready();
// A new catalogue is being read; Ready follows when it is served.
void Reloading();
// The service drains and ends.
void Stopping();

} // namespace ServiceManager
