// sockcat's command line, split into arguments at NUL bytes.
#include "SockCatOptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    for (const QByteArray &word : bytes.split('\0'))
        arguments.append(QString::fromLocal8Bit(word));
    QString error;
    const auto options = SockCatOptions::Parse(arguments, &error);
    if (options.has_value() == !error.isEmpty())
        __builtin_trap(); // either a command or the reason there is none
    if (options && (options->port < 0 || options->port > 65535))
        __builtin_trap();
    return 0;
}
