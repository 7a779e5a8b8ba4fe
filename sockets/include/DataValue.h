#pragma once

#include "UninitializedAllocator.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// A small tagged value, the unit that SendData, GetData and PeekData exchange.
// Kinds carry the variant type codes that callers also pass as varType, so a
// value and a requested kind speak the same numbers. A value never changes once
// made; texts and byte arrays share their storage between copies, so that a
// stream send can keep what the socket did not take yet without copying it.
class DataValue {
public:
    enum Kind : int32_t {
        Empty = 0,
        Integer = 2,  // 16-bit signed
        Long = 3,     // 32-bit signed
        Single = 4,   // 32-bit float
        Double = 5,   // 64-bit float
        Currency = 6, // 64-bit signed, value times 10000
        Date = 7,     // days since 30 December 1899, time as fraction
        String = 8,   // text, one byte per character as held
        Boolean = 11, // 16-bit, true is -1
        Byte = 17,
        ByteArray = 8209,
    };

    // Byte storage that grows without zeroing what it adds (a receive fills it).
    using Bytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

    DataValue() = default;

    static DataValue FromInteger(int16_t v);
    static DataValue FromLong(int32_t v);
    static DataValue FromSingle(float v);
    static DataValue FromDouble(double v);
    // The raw scaled count: 1.5 is 15000.
    static DataValue FromCurrencyScaled(int64_t scaled);
    static DataValue FromDate(double days);
    static DataValue FromString(std::string text);
    static DataValue FromBoolean(bool v);
    static DataValue FromByte(uint8_t v);
    static DataValue FromBytes(Bytes bytes);
    // A byte array on storage the caller hands over and no longer changes while any
    // value made from it lives.
    static DataValue FromSharedBytes(std::shared_ptr<const Bytes> bytes);

    Kind ValueKind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == Empty; }

    int16_t IntegerValue() const;
    int32_t LongValue() const;
    float SingleValue() const;
    double DoubleValue() const;
    int64_t CurrencyScaled() const;
    double DateValue() const;
    const std::string &StringValue() const;
    bool BooleanValue() const;
    uint8_t ByteValue() const;
    const Bytes &BytesValue() const;

    // Whether the value counts as a number: numeric kinds, Empty and Boolean, and a
    // text that reads wholly as a decimal number (spaces around it allowed).
    bool IsNumeric() const;
    // The numeric value as a double; meaningful only when IsNumeric().
    double ToNumber() const;
    // The numeric value rounded to the nearest integer, ties to even; nullopt when
    // it is not numeric or does not fit in 32 bits.
    std::optional<int64_t> ToInt32Rounded() const;
    // The value's text form: a String as it is, numbers in their usual decimal form.
    std::string ToText() const;

    // The little-endian byte image sent on the wire; nullopt for Empty, which has none.
    std::optional<Bytes> ToBytes() const;
    // The bytes of a String or ByteArray as they are stored, without a copy;
    // nullopt for every other kind.
    std::optional<std::span<const uint8_t>> StoredBytes() const;
    // Reads a value of a fixed-size kind or String/ByteArray from its byte image;
    // nullopt for a kind that has no image or too few bytes for a fixed size.
    static std::optional<DataValue> FromImage(int32_t kind, const uint8_t *data, size_t size);
    // Byte count of a fixed-size kind, 0 for String, ByteArray and unknown kinds.
    static size_t FixedSize(int32_t kind);

    bool operator==(const DataValue &other) const;

private:
    using Storage =
        std::variant<std::monostate, int64_t, double, std::shared_ptr<const std::string>, std::shared_ptr<const Bytes>>;
    DataValue(Kind kind, Storage storage) : m_kind(kind), m_storage(std::move(storage)) {}

    Kind m_kind = Empty;
    Storage m_storage;
};
