// The INI store on a settings file of 2 000 lines (100 sections of 19 keys): opening
// it, reading values through the read cache and by walking the lines, changing a
// value, and changing a value and saving the whole file.
#include "core/ZulIniFiles.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace {

constexpr int kSections = 100;
constexpr int kKeys = 19;

struct Key
{
    QString section;
    QString name;
};

// The settings file, written once per process; its keys in a spread order.
class SettingsFile
{
public:
    SettingsFile()
    {
        QByteArray text;
        for (int s = 0; s < kSections; ++s) {
            text += QStringLiteral("[Urządzenie %1]\r\n").arg(s).toUtf8();
            for (int k = 0; k < kKeys; ++k)
                text += QStringLiteral("Parametr%1=wartość %2 dla sekcji %3\r\n").arg(k).arg(k * 7).arg(s).toUtf8();
        }
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        for (int i = 0; i < kSections * kKeys; ++i) {
            const int at = (i * 7919) % (kSections * kKeys);
            // Callers name sections and keys in their own letter case.
            fKeys.push_back({QStringLiteral("URZĄDZENIE %1").arg(at / kKeys), QStringLiteral("parametr%1").arg(at % kKeys)});
        }
    }

    QString path() const { return fDir.filePath(QStringLiteral("config.ini")); }
    const std::vector<Key> &keys() const { return fKeys; }

private:
    QTemporaryDir fDir;
    std::vector<Key> fKeys;
};

const SettingsFile &settings()
{
    static const SettingsFile file;
    return file;
}

void BM_Open(benchmark::State &state)
{
    for (auto _ : state) {
        TIniFile ini(settings().path());
        benchmark::DoNotOptimize(ini.Text().size());
    }
    state.SetItemsProcessed(state.iterations() * (kSections * (kKeys + 1)));
    state.SetLabel("lines");
}
BENCHMARK(BM_Open);

// Arg 1: through the read cache; 0: walking the lines.
void BM_ReadString(benchmark::State &state)
{
    TIniFile ini(settings().path());
    ini.setFastRead(state.range(0) != 0);
    const auto &keys = settings().keys();
    size_t next = 0;
    for (auto _ : state) {
        const Key &key = keys[next];
        next = (next + 1) % keys.size();
        benchmark::DoNotOptimize(ini.ReadString(key.section, key.name, QString()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadString)->Arg(1)->Arg(0);

void BM_WriteString(benchmark::State &state)
{
    TIniFile ini(settings().path());
    ini.setReadOnly(true);
    const auto &keys = settings().keys();
    size_t next = 0;
    int64_t value = 0;
    for (auto _ : state) {
        const Key &key = keys[next];
        next = (next + 1) % keys.size();
        ini.WriteString(key.section, key.name, QString::number(++value));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteString);

void BM_WriteStringAndSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QFile::copy(settings().path(), path);
    TIniFile ini(path);
    const auto &keys = settings().keys();
    size_t next = 0;
    int64_t value = 0;
    for (auto _ : state) {
        const Key &key = keys[next];
        next = (next + 1) % keys.size();
        ini.WriteString(key.section, key.name, QString::number(++value));
        ini.UpdateFile();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteStringAndSave);

} // namespace
