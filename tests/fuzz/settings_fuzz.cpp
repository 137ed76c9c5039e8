// ReadSetting over arbitrary settings files, and a WriteSetting into each: the value
// written reads back, and every other key of the program reads as it did before.

#include "fuzzfile.h"

#include "base/datapaths.h"
#include "base/settings.h"

#include <QFile>

#include <array>

namespace {

const std::array<QString, 5> Keys = {QStringLiteral("Mp3Path"), QStringLiteral("Volume"),
                                     QStringLiteral("ShortCut"), QStringLiteral("ToolTipData"),
                                     QStringLiteral("Browse4Dialog")};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = zel::fuzz::ScratchFolder() + QStringLiteral("/Settings.Zel");
    const QString section = QString::fromLatin1(zel::SettingsSection);
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                static_cast<qint64>(size))
            zel::fuzz::Broken("writing the settings file", __FILE__, __LINE__);
    }

    std::array<QString, Keys.size()> before;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        before[i] = zel::ReadSetting(section, Keys[i], path);
        FUZZ_CHECK(before[i].size() <= zel::SettingReadLimit);
        FUZZ_CHECK(before[i] == zel::ReadSetting(section, Keys[i].toUpper(), path));
    }

    // The exit writes the volume into whatever file it finds.
    zel::WriteSetting(section, QStringLiteral("Volume"), QStringLiteral("-500"), path);
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        const QString now = zel::ReadSetting(section, Keys[i], path);
        if (Keys[i] == QStringLiteral("Volume"))
            FUZZ_CHECK(now == QStringLiteral("-500"));
        else
            FUZZ_CHECK(now == before[i]);
    }
    return 0;
}
