// A connection's answer to any bytes as one request, lists of designations
// posted among them, against the sample catalogue: the HTTP parsing and the
// service behind it. Every complete request gets one HTTP/1.1 response with
// a status below 500, and nothing crashes.

#include "http/HttpServer.h"
#include "sample/SampleCatalogue.h"
#include "service/CatalogueService.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CatalogueService service(SampleCatalogue::Contents(), {.maxRows = 200});
    const std::string answer =
        AnswerRequest(service, std::string_view(reinterpret_cast<const char*>(data), size));
    if (answer.empty())
        return 0;
    if (answer.compare(0, 9, "HTTP/1.1 ") != 0 || answer.size() < 12 || answer[9] < '2'
        || answer[9] > '4')
        __builtin_trap();
    return 0;
}
