#pragma once

#include "RequestMetrics.h"
#include "service/ServiceStatus.h"

#include <cstdint>
#include <string>
#include <vector>

// What one event loop has counted, as a report reads it.
struct LoopFigures {
    const RequestMetrics* requests = nullptr;
    std::uint64_t cacheHits = 0;
    std::uint64_t cacheMisses = 0;
    std::uint64_t cacheEvictions = 0;
    std::size_t cacheBytes = 0;
    int openConnections = 0;
};

// How the service stands, for the health check: a short JSON object.
//   {"status":"serving","generation":2,"products":7005,
//    "loaded":"2026-12-13T21:30:00Z","load_seconds":0.412,
//    "reloads":1,"reload_failures":0,"last_reload_failure":null}
// status is "serving", or "draining" while the server stops.
std::string HealthJson(const ServiceStatus::Snapshot& status, std::uint64_t generation,
                       bool draining);

// The service's metrics in Prometheus's text exposition format, version
// 0.0.4: requests by operation and status and their latency, the answer
// cache, connections, the catalogue, its loads and reloads, the process.
std::string MetricsText(const std::vector<LoopFigures>& loops,
                        const ServiceStatus::Snapshot& status, std::uint64_t generation);
