// The catalogue service on any request target, against the sample catalogue:
// every answer has a status and a body, and nothing crashes.

#include "CatalogueDatabase.h"
#include "CatalogueService.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<CatalogueDatabase> database = CatalogueDatabase::InMemory();
    static const CatalogueService service(*database, 200);
    const ServiceResponse answer =
        service.Handle(std::string_view(reinterpret_cast<const char*>(data), size));
    if (answer.status < 200 || answer.status > 499 || answer.body.isEmpty())
        __builtin_trap();
    return 0;
}
