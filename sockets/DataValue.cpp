#include "DataValue.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "the byte images are little-endian and copied as they lie in memory");

namespace {

template <typename T> void AppendRaw(DataValue::Bytes &out, T v)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

template <typename T> T ReadRaw(const uint8_t *data)
{
    T v;
    std::memcpy(&v, data, sizeof(T));
    return v;
}

bool ParseDecimal(const std::string &text, double &out)
{
    std::string_view rest(text);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!rest.empty() && blank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && blank(rest.back()))
        rest.remove_suffix(1);
    // from_chars, unlike strtod, ignores the process's locale (a comma locale would stop
    // strtod at the point). It would still take "inf" and "nan", which nobody means as a
    // port; nor does it take a leading "+", which a user may well write.
    for (const char c : rest) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
            return false;
    }
    if (rest.size() > 1 && rest.front() == '+' && rest[1] != '-' && rest[1] != '+')
        rest.remove_prefix(1);
    double v = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    if (rest.empty() || error != std::errc() || end != rest.data() + rest.size())
        return false;
    out = v;
    return true;
}

} // namespace

DataValue DataValue::FromInteger(int16_t v) { return {Integer, int64_t{v}}; }
DataValue DataValue::FromLong(int32_t v) { return {Long, int64_t{v}}; }
DataValue DataValue::FromSingle(float v) { return {Single, double{v}}; }
DataValue DataValue::FromDouble(double v) { return {Double, v}; }
DataValue DataValue::FromCurrencyScaled(int64_t scaled) { return {Currency, scaled}; }
DataValue DataValue::FromDate(double days) { return {Date, days}; }
DataValue DataValue::FromString(std::string text)
{
    return {String, std::make_shared<const std::string>(std::move(text))};
}
DataValue DataValue::FromBoolean(bool v) { return {Boolean, int64_t{v ? -1 : 0}}; }
DataValue DataValue::FromByte(uint8_t v) { return {Byte, int64_t{v}}; }
DataValue DataValue::FromBytes(Bytes bytes) { return {ByteArray, std::make_shared<const Bytes>(std::move(bytes))}; }
DataValue DataValue::FromSharedBytes(std::shared_ptr<const Bytes> bytes) { return {ByteArray, std::move(bytes)}; }

int16_t DataValue::IntegerValue() const { return static_cast<int16_t>(std::get<int64_t>(m_storage)); }
int32_t DataValue::LongValue() const { return static_cast<int32_t>(std::get<int64_t>(m_storage)); }
float DataValue::SingleValue() const { return static_cast<float>(std::get<double>(m_storage)); }
double DataValue::DoubleValue() const { return std::get<double>(m_storage); }
int64_t DataValue::CurrencyScaled() const { return std::get<int64_t>(m_storage); }
double DataValue::DateValue() const { return std::get<double>(m_storage); }
const std::string &DataValue::StringValue() const { return *std::get<std::shared_ptr<const std::string>>(m_storage); }
bool DataValue::BooleanValue() const { return std::get<int64_t>(m_storage) != 0; }
uint8_t DataValue::ByteValue() const { return static_cast<uint8_t>(std::get<int64_t>(m_storage)); }
const DataValue::Bytes &DataValue::BytesValue() const { return *std::get<std::shared_ptr<const Bytes>>(m_storage); }

bool DataValue::operator==(const DataValue &other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Empty: return true;
    case String: return StringValue() == other.StringValue();
    case ByteArray: return BytesValue() == other.BytesValue();
    default: return m_storage == other.m_storage;
    }
}

bool DataValue::IsNumeric() const
{
    switch (m_kind) {
    case Empty:
    case Integer:
    case Long:
    case Single:
    case Double:
    case Currency:
    case Boolean:
    case Byte: return true;
    case String: {
        double ignored;
        return ParseDecimal(StringValue(), ignored);
    }
    default: return false;
    }
}

double DataValue::ToNumber() const
{
    switch (m_kind) {
    case Integer:
    case Long:
    case Boolean:
    case Byte: return static_cast<double>(std::get<int64_t>(m_storage));
    case Currency: return static_cast<double>(CurrencyScaled()) / 10000.0;
    case Single:
    case Double:
    case Date: return std::get<double>(m_storage);
    case String: {
        double v = 0;
        ParseDecimal(StringValue(), v);
        return v;
    }
    default: return 0;
    }
}

std::optional<int64_t> DataValue::ToInt32Rounded() const
{
    if (!IsNumeric())
        return std::nullopt;
    const double v = std::nearbyint(ToNumber()); // default rounding mode: ties to even
    if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(v);
}

std::string DataValue::ToText() const
{
    switch (m_kind) {
    case Empty: return {};
    case String: return StringValue();
    case Boolean: return BooleanValue() ? "True" : "False";
    case ByteArray: return {BytesValue().begin(), BytesValue().end()};
    case Integer:
    case Long:
    case Byte: return std::to_string(std::get<int64_t>(m_storage));
    default: {
        // As "%.15g" writes it, but with a point whatever the process's locale.
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, ToNumber(), std::chars_format::general, 15);
        return std::string(text, written.ptr);
    }
    }
}

std::optional<DataValue::Bytes> DataValue::ToBytes() const
{
    Bytes out;
    switch (m_kind) {
    case Integer:
    case Boolean: AppendRaw(out, IntegerValue()); break;
    case Long: AppendRaw(out, LongValue()); break;
    case Single: AppendRaw(out, SingleValue()); break;
    case Double: AppendRaw(out, DoubleValue()); break;
    case Date: AppendRaw(out, DateValue()); break;
    case Currency: AppendRaw(out, CurrencyScaled()); break;
    case Byte: out.push_back(ByteValue()); break;
    case String: out.assign(StringValue().begin(), StringValue().end()); break;
    case ByteArray: out = BytesValue(); break;
    default: return std::nullopt;
    }
    return out;
}

std::optional<std::span<const uint8_t>> DataValue::StoredBytes() const
{
    if (m_kind == String) {
        const std::string &text = StringValue();
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    }
    if (m_kind == ByteArray)
        return std::span<const uint8_t>(BytesValue());
    return std::nullopt;
}

size_t DataValue::FixedSize(int32_t kind)
{
    switch (kind) {
    case Byte: return 1;
    case Integer:
    case Boolean: return 2;
    case Long:
    case Single: return 4;
    case Double:
    case Date:
    case Currency: return 8;
    default: return 0;
    }
}

std::optional<DataValue> DataValue::FromImage(int32_t kind, const uint8_t *data, size_t size)
{
    if (kind == String)
        return FromString(std::string(reinterpret_cast<const char *>(data), size));
    if (kind == ByteArray)
        return FromBytes(Bytes(data, data + size));
    const size_t need = FixedSize(kind);
    if (need == 0 || size < need)
        return std::nullopt;
    switch (kind) {
    case Byte: return FromByte(data[0]);
    case Integer: return FromInteger(ReadRaw<int16_t>(data));
    case Boolean: return FromBoolean(ReadRaw<int16_t>(data) != 0);
    case Long: return FromLong(ReadRaw<int32_t>(data));
    case Single: return FromSingle(ReadRaw<float>(data));
    case Double: return FromDouble(ReadRaw<double>(data));
    case Date: return FromDate(ReadRaw<double>(data));
    default: return FromCurrencyScaled(ReadRaw<int64_t>(data));
    }
}
