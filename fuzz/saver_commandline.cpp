// The saver's command line: the input split into arguments at NUL bytes, the first
// being $XSCREENSAVER_WINDOW.
#include "CommandLine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList words;
    for (const QByteArray &word : bytes.split('\0'))
        words.append(QString::fromLocal8Bit(word));
    const QString window = words.takeFirst();
    CommandLine::Parse(words, window);
    CommandLine::PreviewParentOf(CommandLine::ArgumentText(words));
    return 0;
}
