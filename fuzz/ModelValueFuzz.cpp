// The Model Number String a device answers with: any bytes. What is taken must be non-empty, a part of the
// value, and already trimmed (taking it again gives it back unchanged).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ModelValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const varnel::Bytes value(data, data + size);
    const auto model = varnel::modelFromValue(value);
    if (!model) return 0;
    const std::string whole(value.begin(), value.end());
    if (model->empty() || whole.find(*model) == std::string::npos) std::abort();
    if (varnel::modelFromValue(varnel::Bytes(model->begin(), model->end())) != model) std::abort();
    return 0;
}
