#include "platform/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

#include "platform/user_folders.h"

namespace platform {
namespace {

QString KeyPath(std::string_view section, std::string_view key) {
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/') +
           QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

std::unique_ptr<QSettings> OpenIni(const QString& path) {
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// Qt's INI reader takes almost anything and would rewrite it on the next write. A file that is not text
// (NUL bytes, not UTF-8) is kept aside before we write, so nothing the user had is lost.
bool LooksDamaged(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The first MiB tells; reading only what is there keeps a small file from costing a MiB of buffer.
    const QByteArray bytes = file.read(std::min<qint64>(file.size(), 1 << 20));
    if (bytes.contains('\0')) return true;
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    (void)decoder.decode(bytes);
    return decoder.hasError();
}

}  // namespace

SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() = default;

void SettingsStore::SetRegistryKey(const QString& maker) {
    SetMakerName(maker);
    const QString fileName = maker + QLatin1Char('/') + ApplicationName() + QStringLiteral(".ini");
    std::lock_guard lock(mutex_);
    cache_.clear();
    const QString userPath = ConfigHome() + QLatin1Char('/') + fileName;
    damaged_ = LooksDamaged(userPath);
    user_ = OpenIni(userPath);
    system_.clear();
    for (const QString& dir : ConfigDirs()) {
        const QString path = dir + QLatin1Char('/') + fileName;
        if (QFileInfo::exists(path)) system_.push_back(OpenIni(path));
    }
}

QString SettingsStore::Lookup(std::string_view section, std::string_view key) const {
    const QString path = KeyPath(section, key);
    std::lock_guard lock(mutex_);
    if (const auto it = cache_.constFind(path); it != cache_.constEnd()) return *it;
    QString value = LookupUncached(path);
    cache_.insert(path, value);
    return value;
}

namespace {
// Qt reads an unquoted value with commas in a hand-written file ("a,b") as a list; it is one text to us.
QString AsText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}
}  // namespace

QString SettingsStore::LookupUncached(const QString& path) const {
    if (user_ && user_->status() == QSettings::NoError) {
        const QVariant value = user_->value(path);
        if (value.isValid()) return AsText(value);
    }
    for (const auto& system : system_) {
        if (system->status() != QSettings::NoError) continue;
        const QVariant value = system->value(path);
        if (value.isValid()) return AsText(value);
    }
    return {};
}

int SettingsStore::GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const {
    const QString text = Lookup(section, key);
    if (text.isNull()) return defaultValue;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

std::string SettingsStore::GetProfileString(std::string_view section, std::string_view key,
                                            std::string_view defaultValue) const {
    const QString text = Lookup(section, key);
    if (text.isNull()) return std::string(defaultValue);
    return text.toStdString();
}

bool SettingsStore::WriteValue(std::string_view section, std::string_view key, const QString& value) {
    std::lock_guard lock(mutex_);
    if (!user_) return false;
    // A file Qt could not parse is left alone rather than replaced by what little we would write.
    if (user_->status() == QSettings::FormatError) return false;
    const QFileInfo info(user_->fileName());
    if (!MakePrivateFolder(info.absolutePath(), 0700)) return false;
    if (damaged_) {
        const QString path = user_->fileName();
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::rename(path, aside)) return false;
        damaged_ = false;
        cache_.clear();
        user_ = OpenIni(path);
    }
    const QString path = KeyPath(section, key);
    cache_.remove(path);
    user_->setValue(path, value);
    user_->sync();
    return user_->status() == QSettings::NoError;
}

bool SettingsStore::WriteProfileInt(std::string_view section, std::string_view key, int value) {
    return WriteValue(section, key, QString::number(value));
}

bool SettingsStore::WriteProfileString(std::string_view section, std::string_view key,
                                       std::string_view value) {
    return WriteValue(section, key, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

QString SettingsStore::UserFilePath() const {
    std::lock_guard lock(mutex_);
    return user_ ? user_->fileName() : QString();
}

SettingsStore& Settings() {
    static SettingsStore store;
    return store;
}

}  // namespace platform
