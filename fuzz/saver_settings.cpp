// The saver's start-up read of every setting from whatever bytes Temper.ini holds, in the
// C locale and in a Russian one (decimal comma), as users have it.
#include "FontObject.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "CoreQt.h"
#include "IniSettingsStore.h"
#include "mPublic.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("Temper.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        const IniSettingsStore store(path);
        SaverState state;
        ServerDirectory directory;
        FontObject font;
        mPublic::ReadSettings(store, coreqt::ToLocaleInfo(locale), state, directory, font, 0);
    }
    return 0;
}
