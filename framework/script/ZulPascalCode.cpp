#include "framework/script/ZulPascalCode.h"

#include "core/ZulCrypt.h"
#include "core/ZulUtils.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

} // namespace

std::optional<TZulCompiledScript> TZulCompiledScript::read(const QString &lCodeFile)
{
    QFile file(lCodeFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return std::nullopt;
    QByteArray body, digest;
    in >> body >> digest;
    if (in.status() != QDataStream::Ok || !in.atEnd() || TZulCrypt::MD5B(body) != QString::fromLatin1(digest))
        return std::nullopt;

    QDataStream fields(body);
    fields.setVersion(kStreamVersion);
    TZulCompiledScript code;
    quint32 count = 0;
    fields >> code.sourceDigest >> count;
    for (quint32 i = 0; i < count && fields.status() == QDataStream::Ok; ++i) {
        quint8 kind = 0;
        TZulScriptDependency dependency;
        fields >> kind >> dependency.name >> dependency.digest;
        dependency.kind = static_cast<TZulScriptDependency::Kind>(kind);
        code.dependencies.append(dependency);
    }
    fields >> code.libs >> code.text;
    if (fields.status() != QDataStream::Ok || !fields.atEnd())
        return std::nullopt;
    return code;
}

bool TZulCompiledScript::write(const QString &lCodeFile) const
{
    if (!QDir().mkpath(QFileInfo(lCodeFile).path()))
        return false;
    QByteArray body;
    {
        QDataStream fields(&body, QIODevice::WriteOnly);
        fields.setVersion(kStreamVersion);
        fields << sourceDigest << quint32(dependencies.size());
        for (const TZulScriptDependency &dependency : dependencies)
            fields << quint8(dependency.kind) << dependency.name << dependency.digest;
        fields << libs << text;
    }
    QSaveFile file(lCodeFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(kStreamVersion);
    out << kMagic << kVersion << body << TZulCrypt::MD5B(body).toLatin1();
    return out.status() == QDataStream::Ok && file.commit();
}

bool TZulCompiledScript::isFreshFor(const QString &lCodeFile, const QString &lScriptFile, const QString &lCode) const
{
    const QFileInfo code(lCodeFile);
    const QFileInfo script(lScriptFile);
    if (!script.exists() || !(code.lastModified() > script.lastModified()))
        return false;
    if (sourceDigest != TZulCrypt::MD5(lCode))
        return false;
    for (const TZulScriptDependency &dependency : dependencies) {
        if (dependency.kind == TZulScriptDependency::Kind::Registered) {
            if (TZulScriptLibraries::instance().Digest(dependency.name) != dependency.digest)
                return false;
            continue;
        }
        const QFileInfo included(dependency.name);
        if (!included.isFile() || !(code.lastModified() > included.lastModified())
            || TZulCrypt::MD5(TZulUtils::LoadTextFromFile(dependency.name)) != dependency.digest)
            return false;
    }
    return true;
}
