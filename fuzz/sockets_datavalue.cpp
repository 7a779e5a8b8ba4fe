// DataValue conversions: a value of any kind read from any byte image (the first byte
// picks the kind), and any text as a String, through every conversion callers use.
#include "DataValue.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void Convert(const DataValue &value)
{
    if (value.IsNumeric()) {
        value.ToNumber();
        value.ToInt32Rounded();
    }
    value.ToText();
    value.ToBytes();
    value.StoredBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::int32_t kKinds[] = {DataValue::Empty,  DataValue::Integer,   DataValue::Long,
                                          DataValue::Single, DataValue::Double,    DataValue::Currency,
                                          DataValue::Date,   DataValue::String,    DataValue::Boolean,
                                          DataValue::Byte,   DataValue::ByteArray, 9999};
    const std::int32_t kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    if (const auto value = DataValue::FromImage(kind, data + 1, size - 1)) {
        Convert(*value);
        // A fixed-size value sends the very bytes it was read from (a Boolean is sent as
        // its canonical -1 or 0, and a signalling NaN comes back quiet, as floating-point
        // values are held as doubles).
        const std::size_t fixed = DataValue::FixedSize(kind);
        const auto image = value->ToBytes();
        const bool nan = (kind == DataValue::Single || kind == DataValue::Double || kind == DataValue::Date)
                         && std::isnan(value->ToNumber());
        if (fixed != 0 && kind != DataValue::Boolean && !nan
            && (!image || image->size() != fixed || !std::equal(image->begin(), image->end(), data + 1)))
            __builtin_trap();
    }
    Convert(DataValue::FromString(std::string(reinterpret_cast<const char *>(data + 1), size - 1)));
    return 0;
}
